/*
 * Walks the calling thread's stack with backtrace() and formats the frames as numbered lines, with
 * bare hex addresses when the symbol lookup fails.
 */
#include "core/support/stack_trace.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace valtora {

QString captureStackTrace(int skip)
{
    constexpr int maxFrames = 48;
    void* frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);
    // Frame 0 is this function; skip = 2 starts at frame 3, which is printed as #0.
    const int first = 1 + (skip > 0 ? skip : 0);
    if (count <= first) return {};
    // The strings share one malloc block with the array, so a single free releases both.
    const std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    QString trace;
    for (int i = first; i < count; ++i) {
        if (!trace.isEmpty()) trace += QLatin1Char('\n');
        trace += QStringLiteral("#%1 ").arg(i - first);
        trace += symbols ? QString::fromLocal8Bit(symbols.get()[i])
                         : QStringLiteral("[0x%1]").arg(reinterpret_cast<quintptr>(frames[i]), 0, 16);
    }
    return trace;
}

} // namespace valtora
