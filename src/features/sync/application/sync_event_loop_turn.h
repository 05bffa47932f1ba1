#pragma once

// A run works on the application's one thread, step after step (a reconcile, a batch's claim, its
// acknowledgements, a change page). Between two steps it hands the thread back: awaiting
// `nextEventLoopTurn()` goes on from the event loop once the events already waiting there have
// been delivered: keys a scanner typed meanwhile, and the lookup and line they set going, come
// before the next step. A scan waits behind one step at most, and no step is longer than a change
// page. There is no pause after input: a run held back while the cashier types drains its upload
// at a fraction of its pace, and a step is short enough to come between two keys.

#include <coroutine>

namespace valtora {

class SyncEventLoopTurn {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const;
    void await_resume() const noexcept {}
};

inline SyncEventLoopTurn nextEventLoopTurn()
{
    return {};
}

} // namespace valtora
