#pragma once

// The shared, authenticated ERP HTTP client. Before every request it adds the tenant database
// headers of the config row (read afresh each time) and the device session's bearer token. A 401
// answer starts one token refresh, shared by every request refused meanwhile, and the request is
// sent once more through this same client. Every failure leaves as an HttpFailure whose error
// object is a NormalizedApiException, except an answer the ERP marks as a duplicate success, which
// is handed to the caller as a successful answer.

#include "core/api/api_error_parser.h"
#include "core/api/http_client.h"
#include "core/api/refresh_coordinator.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace valtora {

// The tenant database the ERP routes a request to, from the config row.
struct TenantDatabaseProfile {
    QString databaseName;
    QString host;
    std::int64_t port = 0;

    friend bool operator==(const TenantDatabaseProfile&, const TenantDatabaseProfile&) = default;
};

// Answers the device session's access token, or none.
using AccessTokenGetter = std::function<QCoro::Task<std::optional<QString>>()>;
// Clears the device session and tells its listeners.
using SessionInvalidator = std::function<void()>;
// Answers the tenant profile of the config row, or none when there is no row.
using TenantProfileSource = std::function<QCoro::Task<std::optional<TenantDatabaseProfile>>()>;

class ErpHttpClient final : public HttpClient {
public:
    ErpHttpClient(std::unique_ptr<HttpClient> transport, AccessTokenGetter accessToken, AccessTokenRefresher refresh,
                  SessionInvalidator invalidate, TenantProfileSource tenant);
    ~ErpHttpClient() override;

    ErpHttpClient(const ErpHttpClient&) = delete;
    ErpHttpClient& operator=(const ErpHttpClient&) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override;

    struct Shared;

private:
    // Shared with the requests in flight and their resends.
    std::shared_ptr<Shared> shared_;
};

// Builds the shared client over a NetworkHttpClient with the given base URL, which must be
// absolute https with a host (InvalidErpApiBaseUrlException otherwise).
std::unique_ptr<ErpHttpClient> createApiClient(AccessTokenGetter accessToken, AccessTokenRefresher refresh,
                                               const QUrl& baseUrl, SessionInvalidator invalidate,
                                               TenantProfileSource tenant, HttpTimeouts timeouts = {},
                                               QList<QSslCertificate> trustedCaCertificates = {});

// The plain client of the session endpoint: the same base URL check, time-outs and JSON decoding,
// and none of the hooks (no tenant headers, no bearer token, no refresh, no normalisation).
std::unique_ptr<HttpClient> createPlainApiClient(const QUrl& baseUrl, HttpTimeouts timeouts = {},
                                                 QList<QSslCertificate> trustedCaCertificates = {});

} // namespace valtora
