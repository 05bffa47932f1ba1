#pragma once

// The current time comes through this seam so that code which compares or records times can be
// driven by a fixed clock in tests (tests/support/doubles/fixed_clock.h).

#include <QDateTime>

namespace valtora {

class Clock {
public:
    virtual ~Clock() = default;
    // The current time in UTC.
    virtual QDateTime nowUtc() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace valtora
