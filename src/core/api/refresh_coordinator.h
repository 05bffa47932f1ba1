#pragma once

// Holds at most one access-token refresh in flight. Requests refused with 401 while a refresh
// runs wait for that same refresh and read its result.

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace valtora {

enum class AccessTokenRefreshResult {
    refreshed,      // a new access token is held
    invalidSession, // the ERP refused the device session
    unavailable,    // the refresh could not be done now
};

using AccessTokenRefresher = std::function<QCoro::Task<AccessTokenRefreshResult>()>;

class RefreshCoordinator {
public:
    RefreshCoordinator();

    // Joins the pending refresh, or starts `refresh` at once and holds it as the pending one until
    // it ends. A failure of the refresh reaches every waiter.
    QCoro::Task<AccessTokenRefreshResult> run(AccessTokenRefresher refresh);

    bool isRefreshing() const noexcept;

    struct Pending;
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace valtora
