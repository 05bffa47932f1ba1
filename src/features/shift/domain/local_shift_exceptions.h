#pragma once

#include <stdexcept>
#include <string>

namespace valtora {

// The failures of the shift operations. None carries a text meant for anyone but the log: the
// screens show fixed texts of their own.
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

// A payout without an amount above zero, a reference, a supplier or reason, or an authoriser code.
class InvalidPayoutException final : public LocalShiftException {
public:
    InvalidPayoutException() : LocalShiftException("The payout is incomplete.") {}
};

// The shift is not open (any more) on this terminal, or an entered amount cannot be accepted.
class ShiftNotOpenException final : public LocalShiftException {
public:
    ShiftNotOpenException() : LocalShiftException("The shift is not open.") {}
};

// The authoriser code matches no employee, or more than one, holding the required function.
class InvalidShiftAuthoriserException final : public LocalShiftException {
public:
    InvalidShiftAuthoriserException() : LocalShiftException("The authoriser code was not accepted.") {}
};

// The shift cannot close now: no connection, the upload failed, or the shift's documents are not
// all synchronised, or the ERP could not be reached. Nothing changed.
class ShiftCloseOnlineRequiredException final : public LocalShiftException {
public:
    ShiftCloseOnlineRequiredException() : LocalShiftException("The shift close needs the ERP.") {}
};

// The ERP refused the close or did not confirm it.
class OnlineShiftCloseException final : public LocalShiftException {
public:
    explicit OnlineShiftCloseException(
        const std::string& detail = "The server did not confirm that the shift was closed.")
        : LocalShiftException(detail)
    {
    }
};

} // namespace valtora
