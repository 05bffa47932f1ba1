#pragma once

// The clock's "now" in the two forms the synchronisation tables store: the database clock text of
// CURRENT_TIMESTAMP and ISO-8601 journal times.

#include "core/support/clock.h"

#include <QtGlobal>

#include <limits>
#include <string>

namespace valtora {

class SyncClockText {
public:
    explicit SyncClockText(const Clock& clock) : clock_(clock) {}

    const Clock& clock() const { return clock_; }
    // "YYYY-MM-DD HH:MM:SS" in UTC, the form of the database's CURRENT_TIMESTAMP.
    std::string databaseNow() const;
    // ISO-8601 UTC with milliseconds and "Z".
    std::string isoNow() const;

private:
    const Clock& clock_;
    // The last database clock text and its second: asked for on every row a step touches, while
    // the text changes once a second.
    mutable qint64 second_ = std::numeric_limits<qint64>::min();
    mutable std::string text_;
};

// The system clock, for the parts of the store that are not given one.
const Clock& syncSystemClock();

} // namespace valtora
