/*
 * Decides whether the held access token is still usable and otherwise fetches a new one, writing
 * the config row and the session only after the ERP has accepted.
 */
#include "core/api/native_app_auth_service.h"

namespace valtora {

QCoro::Task<void> NativeAppAuthService::ensureAccessToken()
{
    const auto token = session_.currentAccessToken();
    const auto expiry = session_.accessTokenExpiry();
    // At 12:00:00 the limit is 12:00:30: a token expiring at 12:00:31 is kept, one expiring at
    // 12:00:30 is refreshed.
    const QDateTime limit = clock_.nowUtc().addSecs(expiryMargin.count());
    if (token && !token->isEmpty() && expiry && *expiry > limit) co_return;
    co_await refreshAccessToken();
}

QCoro::Task<void> NativeAppAuthService::refreshAccessToken()
{
    const auto config = co_await config_.load();
    if (!config) throw InvalidNativeAppSessionException();
    const auto response = co_await api_.refresh(NativeAppRefreshRequest{config->refreshToken});
    if (!response.success) throw InvalidNativeAppSessionException();
    // The row is updated before the session, so if this throws the session still holds its former
    // token and expiry.
    co_await config_.updateAfterRefresh(clock_.nowUtc());
    session_.replace(response.accessToken, response.accessTokenExpiresUtc);
}

} // namespace valtora
