/*
 * Adapts the device session, its refresh service and the config row to the callables the ERP
 * client runs around each request. The session hooks check a guarded pointer at each call, while
 * the refresh and tenant hooks hold plain pointers. Refresh exceptions become result values here,
 * so the client can branch on them.
 */
#include "core/api/erp_session_hooks.h"

#include "core/support/logging.h"

#include <QPointer>

namespace valtora {

namespace {

QCoro::Task<std::optional<QString>> noAccessToken()
{
    co_return std::nullopt;
}

QCoro::Task<AccessTokenRefreshResult> refreshThrough(NativeAppAuthService* service)
{
    try {
        co_await service->refreshAccessToken();
        co_return AccessTokenRefreshResult::refreshed;
    } catch (const InvalidNativeAppSessionException&) {
        // This handler must stand before the std::exception one, which would also catch this type
        // and report a refused session as merely unavailable, so nothing would be invalidated.
        co_return AccessTokenRefreshResult::invalidSession;
    } catch (const std::exception& e) {
        qCWarning(logging::api) << "device session refresh unavailable:" << e.what();
        co_return AccessTokenRefreshResult::unavailable;
    }
}

QCoro::Task<std::optional<TenantDatabaseProfile>> tenantOf(ConfigRepository* repository)
{
    const auto config = co_await repository->load();
    if (!config) co_return std::nullopt;
    co_return TenantDatabaseProfile{config->dbName, config->dbHost, config->dbPort};
}

} // namespace

AccessTokenGetter sessionAccessTokenGetter(NativeAppSession& session)
{
    // Both branches yield a task, so a vanished session looks to the caller like one without a
    // token.
    return [guard = QPointer<NativeAppSession>(&session)]() { return guard ? guard->accessToken() : noAccessToken(); };
}

SessionInvalidator sessionInvalidator(NativeAppSession& session)
{
    return [guard = QPointer<NativeAppSession>(&session)]() {
        if (guard) guard->invalidate();
    };
}

AccessTokenRefresher sessionRefresher(NativeAppAuthService& service)
{
    // The service is not guarded as the session is: it must outlive every copy of this hook and
    // every refresh still running.
    return [service = &service]() { return refreshThrough(service); };
}

TenantProfileSource configTenantSource(ConfigRepository& repository)
{
    return [repository = &repository]() { return tenantOf(repository); };
}

} // namespace valtora
