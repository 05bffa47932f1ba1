#pragma once

// The ERP client of a device whose session never changes: a fixed access token that erp-sim has
// already issued, no refresh, one tenant. Tests and benchmarks that talk to erp-sim over loopback
// TLS use it where the session itself is not what they exercise.

#include "core/api/erp_http_client.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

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

} // namespace valtora::test
