#pragma once

// The current time comes through this seam so that code which compares or records times can be
// driven by a fixed clock in tests.

#include <QDateTime>

#include <chrono>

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

// A clock that stands still until it is set or advanced.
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
