#pragma once

// Keeps the device session's access token usable. It does not merge concurrent refreshes: the ERP
// client's coordinator does that for 401 answers, and the access flow runs one step at a time.

#include "core/api/native_app_auth_api.h"
#include "core/api/native_app_session.h"
#include "core/config/config_repository.h"
#include "core/support/clock.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace valtora {

class NativeAppAuthService {
public:
    // A held token is refreshed when it expires within this margin.
    static constexpr std::chrono::seconds expiryMargin{30};

    // Borrows all four; they live as long as the start-up gate's resources.
    NativeAppAuthService(NativeAppAuthApi& api, ConfigRepository& config, NativeAppSession& session, const Clock& clock)
        : api_(api), config_(config), session_(session), clock_(clock)
    {
    }

    // Refreshes unless a non-empty token is held whose expiry lies more than 30 seconds ahead.
    QCoro::Task<void> ensureAccessToken();

    // Always asks the ERP for a new token with the config row's refresh token. Throws
    // InvalidNativeAppSessionException (no config row, 401, success false),
    // NativeAppServiceUnavailableException, NativeAppResponseFormatException, or the row's state
    // error; in every failure the session is left as it was. The refresh token is never replaced.
    QCoro::Task<void> refreshAccessToken();

private:
    NativeAppAuthApi& api_;
    ConfigRepository& config_;
    NativeAppSession& session_;
    const Clock& clock_;
};

} // namespace valtora
