#pragma once

// What a catch block learns of the error it handles, kept as a plain value: the code after the
// catch branches on it (and may await) instead of keeping the exception itself to raise or read
// again later.

#include <QString>

namespace valtora {

struct CaughtError {
    // The error's dynamic type, demangled ("valtora::SyncApiException"), so that a log tells a
    // network failure from a refused answer; "unknown" for an error that is no std::exception.
    QString type;
    // Its text (what()); "Unknown error." for an error that is no std::exception.
    QString text;

    // The error being handled; only inside a catch block.
    static CaughtError current();

    bool operator==(const CaughtError&) const = default;
};

} // namespace valtora
