#pragma once

// A run works on the application's one thread, step after step (a reconcile, a batch's claim, its
// acknowledgements, a change page). Between two steps it hands the thread back: awaiting
// `nextEventLoopTurn()` goes on from the event loop once the events already waiting there have
// been delivered: keys a scanner typed meanwhile, and the lookup and line they set going, come
// before the next step.
//
// A scanner types its code key by key and ends it with Enter, and the event loop turns after each
// key; a step that started between two keys would keep the rest of the code, its lookup and its
// line waiting, and a code's keys span several turns. So while a code is being typed (keys coming
// at most syncScanKeyGap apart, until its Enter), no step starts: the code waits behind the one
// step under way when its first key came, never behind another. The hold ends at the Enter, not
// after a pause: the run loses the code's typing and nothing more. A cashier typing by hand is
// slower than the gap, and steady input holds a step back for syncLongestScanHold at most.

#include <chrono>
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

// The longest time between two keys of one scanned code, and the longest a code holds a step back.
inline constexpr std::chrono::milliseconds syncScanKeyGap{30};
inline constexpr std::chrono::milliseconds syncLongestScanHold{300};

} // namespace valtora
