#pragma once

// A run works on the application's one thread, step after step (a reconcile, a batch's claim, its
// acknowledgements, a change page). Between two steps it hands the thread back: awaiting
// `nextEventLoopTurn()` goes on from the event loop once the events already waiting there have
// been delivered, and once the cashier has paused: while keys or clicks keep coming (a scanner
// types a code key by key, the event loop turning after each), no step starts, so the code's
// lookup and its line wait behind the one step that was under way when the first key came, never
// behind one started between two of its keys. The pause is short (a scanner's keys come a few
// milliseconds apart), and a run held back that long by steady input takes its step all the same.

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

// How long after the last key or click a step waits, and the longest that input holds one back.
inline constexpr std::chrono::milliseconds syncInputPause{15};
inline constexpr std::chrono::milliseconds syncLongestInputHold{500};

} // namespace valtora
