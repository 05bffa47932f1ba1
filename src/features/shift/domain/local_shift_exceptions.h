#pragma once

#include <stdexcept>

namespace valtora {

class LocalShiftException : public std::runtime_error {
protected:
    using std::runtime_error::runtime_error;
};

// A shift cannot be opened: the terminal's branch is missing or deleted or has a blank code, or the
// terminal row is missing, deleted or not activated. Nothing was written.
class ShiftConfigurationException final : public LocalShiftException {
public:
    ShiftConfigurationException() : LocalShiftException("The terminal's shift configuration is missing or incomplete.")
    {
    }
};

// A stored shift row cannot be read (its start time is not a date and time).
class ShiftRecordException final : public LocalShiftException {
public:
    ShiftRecordException() : LocalShiftException("A stored shift row could not be read.") {}
};

} // namespace valtora
