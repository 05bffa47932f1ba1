#pragma once

// What both crash children of the money ledger need besides their till: the ERP client they talk
// to erp-sim through, and a slip printer that prints nothing (the ledger looks at money, not paper).

#include "core/api/http_client.h"
#include "features/reprints/domain/reprints.h"
#include "support/fixed_session_client.h"

#include <QFile>
#include <QSslCertificate>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace valtora::test::ledgercrash {

class NoSlipPrinter final : public ReprintSlipPrinter {
public:
    QCoro::Task<void> printJobs(QList<ReprintJob>, ReprintLabels, std::optional<QString>) override { co_return; }
};

// The arguments are the child's own command-line words: erp-sim's base URL, the file of the CA that
// signed its certificate, and the access token it issued.
inline std::shared_ptr<HttpClient> ledgerChildClient(const char* baseUrl, const char* caPemFile,
                                                     const char* accessToken)
{
    QFile caFile(QString::fromLocal8Bit(caPemFile));
    if (!caFile.open(QIODevice::ReadOnly)) throw std::runtime_error("no CA file");
    HttpTimeouts timeouts;
    // Waits long enough that only the kills leave anything open.
    timeouts.receive = std::chrono::seconds(10);
    return fixedSessionApiClient(
        QUrl(QString::fromLocal8Bit(baseUrl)), QString::fromLocal8Bit(accessToken),
        TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432}, timeouts,
        QSslCertificate::fromData(caFile.readAll()));
}

} // namespace valtora::test::ledgercrash
