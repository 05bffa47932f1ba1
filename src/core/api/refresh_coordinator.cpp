/*
 * Lets concurrent callers share one refresh: the first run() creates a Pending and starts drive(),
 * and calls made before it settles join that same Pending. drive() stores the result or the
 * exception, empties the state's slot and then resumes the waiters in the order they joined. State
 * and Pending are held by shared pointers, so a running refresh can still settle after the
 * coordinator is gone.
 */
#include "core/api/refresh_coordinator.h"

#include <coroutine>
#include <exception>
#include <vector>

namespace valtora {

struct RefreshCoordinator::Pending {
    bool done = false;
    AccessTokenRefreshResult result = AccessTokenRefreshResult::unavailable;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

struct RefreshCoordinator::State {
    std::shared_ptr<Pending> pending;
};

namespace {

using Pending = RefreshCoordinator::Pending;
using State = RefreshCoordinator::State;

class PendingAwaiter {
public:
    explicit PendingAwaiter(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}

    bool await_ready() const noexcept { return pending_->done; }
    void await_suspend(std::coroutine_handle<> waiter) { pending_->waiters.push_back(waiter); }
    AccessTokenRefreshResult await_resume() const
    {
        if (pending_->error) std::rethrow_exception(pending_->error);
        return pending_->result;
    }

private:
    std::shared_ptr<Pending> pending_;
};

// Takes `refresh` by value: the callable, with whatever it captured, stays in this frame while its
// task is suspended.
QCoro::Task<void> drive(std::shared_ptr<State> state, std::shared_ptr<Pending> pending, AccessTokenRefresher refresh)
{
    // Stays empty when refresh() throws; the waiters then get the exception, which await_resume()
    // checks before the result.
    std::optional<AccessTokenRefreshResult> result;
    try {
        result = co_await refresh();
    } catch (...) {
        pending->error = std::current_exception();
    }
    if (result) pending->result = *result;
    pending->done = true;
    // Cleared before the waiters go on, so that a 401 they meet afterwards starts a new refresh.
    if (state->pending == pending) state->pending.reset();
    // With `done` set, await_ready() answers true, so no further waiter can join this list.
    const auto waiters = std::move(pending->waiters);
    pending->waiters.clear();
    for (const auto waiter : waiters)
        waiter.resume();
}

QCoro::Task<AccessTokenRefreshResult> awaitPending(std::shared_ptr<Pending> pending)
{
    co_return co_await PendingAwaiter(std::move(pending));
}

} // namespace

RefreshCoordinator::RefreshCoordinator() : state_(std::make_shared<State>()) {}

QCoro::Task<AccessTokenRefreshResult> RefreshCoordinator::run(AccessTokenRefresher refresh)
{
    auto pending = state_->pending;
    if (!pending) {
        pending = std::make_shared<Pending>();
        state_->pending = pending;
        // Runs detached (dropping the task does not stop it): it settles the pending refresh for
        // whoever still waits on it.
        [[maybe_unused]] auto detached = drive(state_, pending, std::move(refresh));
    }
    // A refresh that ended without suspending has already emptied the slot; the local pointer
    // still holds its result, and the wait completes at once.
    return awaitPending(std::move(pending));
}

bool RefreshCoordinator::isRefreshing() const noexcept
{
    return state_->pending != nullptr;
}

} // namespace valtora
