#pragma once

// The ERP client of a device whose session never changes: a fixed access token that erp-sim has
// already issued, no refresh, one tenant. Tests and benchmarks that talk to erp-sim over loopback
// TLS use it where the session itself is not what they exercise.

#include "core/api/erp_http_client.h"

#include <QFile>
#include <QSslCertificate>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace valtora::test {

inline QCoro::Task<std::optional<QString>> fixedAccessToken(QString token)
{
    co_return token;
}

inline QCoro::Task<AccessTokenRefreshResult> noTokenRefresh()
{
    co_return AccessTokenRefreshResult::unavailable;
}

inline QCoro::Task<std::optional<TenantDatabaseProfile>> fixedTenantProfile(TenantDatabaseProfile tenant)
{
    co_return tenant;
}

inline std::unique_ptr<ErpHttpClient> fixedSessionApiClient(const QUrl& baseUrl, const QString& accessToken,
                                                            const TenantDatabaseProfile& tenant,
                                                            HttpTimeouts timeouts = {},
                                                            QList<QSslCertificate> trustedCaCertificates = {})
{
    return createApiClient([accessToken] { return fixedAccessToken(accessToken); }, [] { return noTokenRefresh(); },
                           baseUrl, [] {}, [tenant] { return fixedTenantProfile(tenant); }, timeouts,
                           std::move(trustedCaCertificates));
}

// The client of a kill test's child, from the words on its command line: erp-sim's base URL, the
// file of the CA that signed its certificate (which the parent wrote) and the token it issued.
inline std::unique_ptr<ErpHttpClient> crashChildApiClient(const char* baseUrl, const char* caPemFile,
                                                          const char* accessToken, HttpTimeouts timeouts)
{
    QFile caFile(QString::fromLocal8Bit(caPemFile));
    if (!caFile.open(QIODevice::ReadOnly)) throw std::runtime_error("no CA file");
    return fixedSessionApiClient(
        QUrl(QString::fromLocal8Bit(baseUrl)), QString::fromLocal8Bit(accessToken),
        TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.tenant.internal"), 5432}, timeouts,
        QSslCertificate::fromData(caFile.readAll()));
}

} // namespace valtora::test
