#pragma once

// What both crash children of the money ledger need besides their till: the ERP client they talk
// to erp-sim through, and a slip printer that prints nothing (the ledger looks at money, not paper).

#include "core/api/http_client.h"
#include "features/reprints/domain/reprints.h"
#include "support/fixed_session_client.h"

#include <chrono>
#include <memory>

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
    HttpTimeouts timeouts;
    // Waits long enough that only the kills leave anything open.
    timeouts.receive = std::chrono::seconds(10);
    return crashChildApiClient(baseUrl, caPemFile, accessToken, timeouts);
}

} // namespace valtora::test::ledgercrash
