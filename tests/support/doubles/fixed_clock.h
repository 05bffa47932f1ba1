#pragma once

// A clock that stands still until it is set or advanced, in place of the system clock where a test,
// capture or benchmark needs the time fixed.

#include "core/support/clock.h"

#include <QDateTime>

#include <chrono>

namespace valtora {

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now) : now_(now.toUTC()) {}

    QDateTime nowUtc() const override { return now_; }
    void set(const QDateTime& now) { now_ = now.toUTC(); }
    void advance(std::chrono::milliseconds by) { now_ = now_.addMSecs(by.count()); }

private:
    QDateTime now_;
};

} // namespace valtora
