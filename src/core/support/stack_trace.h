#pragma once

#include <QString>

namespace valtora {

// The calling thread's stack as text, one frame per line ("#0 module(function+offset) [address]"),
// innermost first, without this function's own frame and `skip` more. For the developer log: C++
// exceptions carry no trace of their own, so framework errors and state-holder errors are logged
// with the stack of the place that reports them.
QString captureStackTrace(int skip = 0);

} // namespace valtora
