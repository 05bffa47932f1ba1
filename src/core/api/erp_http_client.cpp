#include "core/api/erp_http_client.h"

#include "core/api/network_http_client.h"
#include "core/config/erp_api_base_url.h"
#include "core/support/logging.h"

#include <stdexcept>

namespace valtora {

struct ErpHttpClient::Shared {
    std::unique_ptr<HttpClient> transport;
    AccessTokenGetter accessToken;
    AccessTokenRefresher refresh;
    SessionInvalidator invalidate;
    TenantProfileSource tenant;
    RefreshCoordinator coordinator;
    ApiErrorParser parser;
};

namespace {

using Shared = ErpHttpClient::Shared;

QCoro::Task<HttpResponse> sendThrough(std::shared_ptr<Shared> shared, HttpRequest request);

QCoro::Task<AccessTokenRefreshResult> unavailableNow()
{
    co_return AccessTokenRefreshResult::unavailable;
}

// The refresh as the coordinator runs it: a refused session is invalidated here, once per refused
// refresh, however many requests were waiting for it.
QCoro::Task<AccessTokenRefreshResult> refreshAndInvalidate(std::shared_ptr<Shared> shared)
{
    const auto result = co_await shared->refresh();
    if (result == AccessTokenRefreshResult::invalidSession) {
        qCInfo(logging::api) << "the ERP refused the device session; the session is invalidated";
        shared->invalidate();
    }
    co_return result;
}

QCoro::Task<AccessTokenRefreshResult> refreshOnce(std::shared_ptr<Shared> shared)
{
    try {
        // A weak reference: the pending refresh must not keep the client alive by itself.
        std::weak_ptr<Shared> weak = shared;
        co_return co_await shared->coordinator.run([weak]() -> QCoro::Task<AccessTokenRefreshResult> {
            auto strong = weak.lock();
            if (!strong) return unavailableNow();
            return refreshAndInvalidate(std::move(strong));
        });
    } catch (const std::exception& e) {
        qCWarning(logging::api) << "access token refresh failed:" << e.what();
    } catch (...) {
        qCWarning(logging::api) << "access token refresh failed";
    }
    co_return AccessTokenRefreshResult::unavailable;
}

QCoro::Task<HttpResponse> recover(std::shared_ptr<Shared> shared, HttpRequest request, HttpFailure failure)
{
    if (failure.statusCode() == 401 && !request.flags.skipBearerToken &&
        !request.flags.retriedAfterAccessTokenRefresh) {
        const AccessTokenRefreshResult result = co_await refreshOnce(shared);
        if (result == AccessTokenRefreshResult::refreshed) {
            // Through every hook again, so that the new token is added; the resend's own failure
            // is already normalised and its 401 is not refreshed again.
            request.flags.retriedAfterAccessTokenRefresh = true;
            request.headers.remove("Authorization");
            co_return co_await sendThrough(shared, std::move(request));
        }
        // invalidSession (the session was invalidated with the refresh) and unavailable fail the
        // call with the normalised 401.
    }
    ApiError error = shared->parser.parseHttpException(failure);
    if (error.recoverability() == Recoverability::success && failure.response()) {
        // The ERP already holds the result (a duplicate success): the call counts as done.
        co_return *failure.response();
    }
    throw failure.withError(NormalizedApiException(std::move(error)));
}

QCoro::Task<HttpResponse> sendThrough(std::shared_ptr<Shared> shared, HttpRequest request)
{
    // The config row is read for every request, so a change of the row applies to the next one.
    if (const auto profile = co_await shared->tenant()) {
        request.headers.set("X-Tenant-Database-Name", profile->databaseName.toUtf8());
        request.headers.set("X-Tenant-Database-Host", profile->host.toUtf8());
        request.headers.set("X-Tenant-Database-Port", QByteArray::number(static_cast<qint64>(profile->port)));
    } else {
        for (const char* name : {"X-Tenant-Database-Name", "X-Tenant-Database-Host", "X-Tenant-Database-Port"}) {
            request.headers.remove(name);
        }
    }
    if (!request.flags.skipBearerToken) {
        // No refresh ahead of time: without a token the ERP's 401 starts the refresh below.
        const auto token = co_await shared->accessToken();
        if (token && !token->isEmpty()) request.headers.set("Authorization", "Bearer " + token->toUtf8());
    }
    std::optional<HttpFailure> failure;
    try {
        co_return co_await shared->transport->send(request);
    } catch (const HttpFailure& e) {
        failure = e;
    }
    co_return co_await recover(std::move(shared), std::move(request), std::move(*failure));
}

} // namespace

ErpHttpClient::ErpHttpClient(std::unique_ptr<HttpClient> transport, AccessTokenGetter accessToken,
                             AccessTokenRefresher refresh, SessionInvalidator invalidate, TenantProfileSource tenant)
    : shared_(std::make_shared<Shared>())
{
    if (!transport || !accessToken || !refresh || !invalidate || !tenant) {
        throw std::invalid_argument("The ERP client needs a transport and all four session hooks.");
    }
    shared_->transport = std::move(transport);
    shared_->accessToken = std::move(accessToken);
    shared_->refresh = std::move(refresh);
    shared_->invalidate = std::move(invalidate);
    shared_->tenant = std::move(tenant);
}

ErpHttpClient::~ErpHttpClient()
{
    close();
}

QCoro::Task<HttpResponse> ErpHttpClient::send(HttpRequest request)
{
    return sendThrough(shared_, std::move(request));
}

void ErpHttpClient::close()
{
    shared_->transport->close();
}

std::unique_ptr<ErpHttpClient> createApiClient(AccessTokenGetter accessToken, AccessTokenRefresher refresh,
                                               const QUrl& baseUrl, SessionInvalidator invalidate,
                                               TenantProfileSource tenant, HttpTimeouts timeouts,
                                               QList<QSslCertificate> trustedCaCertificates)
{
    return std::make_unique<ErpHttpClient>(createPlainApiClient(baseUrl, timeouts, std::move(trustedCaCertificates)),
                                           std::move(accessToken), std::move(refresh), std::move(invalidate),
                                           std::move(tenant));
}

std::unique_ptr<HttpClient> createPlainApiClient(const QUrl& baseUrl, HttpTimeouts timeouts,
                                                 QList<QSslCertificate> trustedCaCertificates)
{
    requireHttpsBaseUrl(baseUrl);
    return std::make_unique<NetworkHttpClient>(HttpClientOptions{baseUrl, timeouts, std::move(trustedCaCertificates)});
}

} // namespace valtora
