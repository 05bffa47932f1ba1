#pragma once

// The failures of the back-office operations. None carries a text meant for anyone but the log:
// the screens choose the words, and test for the family as a whole where one text serves all.

#include "features/operations/domain/rfid_tag.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>
#include <string>

namespace valtora {

class LocalOperationsException : public std::runtime_error {
protected:
    using std::runtime_error::runtime_error;
};

// A blank or invalid input (a tag id, a supervisor code, a branch below 1).
class InvalidOperationsInputException final : public LocalOperationsException {
public:
    InvalidOperationsInputException() : LocalOperationsException("The operation's input is blank or invalid.") {}
};

// The supervisor code matches no single employee holding the required function, or the ERP
// refused the authoriser.
class InvalidOperationsAuthoriserException final : public LocalOperationsException {
public:
    InvalidOperationsAuthoriserException() : LocalOperationsException("The authoriser code was not accepted.") {}
};

class RfidTagNotFoundException final : public LocalOperationsException {
public:
    RfidTagNotFoundException() : LocalOperationsException("The RFID tag was not found.") {}
};

// The tag belongs to the in-transit branch (code TRN) and cannot be rehabilitated.
class RfidTransitBranchException final : public LocalOperationsException {
public:
    RfidTransitBranchException() : LocalOperationsException("The RFID tag is on the in-transit branch.") {}
};

// No live invoice header of that number for the branch.
class InvoiceNotFoundException final : public LocalOperationsException {
public:
    InvoiceNotFoundException() : LocalOperationsException("The invoice was not found for the branch.") {}
};

// A report asked for a start date after its end date.
class InvalidReportDateRangeException final : public LocalOperationsException {
public:
    InvalidReportDateRangeException() : LocalOperationsException("The report's date range is invalid.") {}
};

enum class OnlineRfidRehabFailure {
    unavailable,     // no answer from the ERP
    rejected,        // the ERP refused for another reason
    invalidResponse, // the answer broke the rules of the rehabilitation answer
};

QString toText(OnlineRfidRehabFailure failure);

class OnlineRfidRehabException final : public std::runtime_error {
public:
    explicit OnlineRfidRehabException(OnlineRfidRehabFailure failure);
    OnlineRfidRehabFailure failure() const noexcept { return failure_; }

private:
    OnlineRfidRehabFailure failure_;
};

// The ERP rehabilitated the tag, but the terminal has not yet made it usable locally: the refresh
// failed, or the refreshed row is not ready. `retry` repeats the refresh and check (never the
// online rehabilitation) with the same ERP result.
class RfidRehabRefreshException final : public std::runtime_error {
public:
    using Retry = std::function<QCoro::Task<RfidMutationResult>()>;

    RfidRehabRefreshException(RfidMutationResult result, std::string cause, Retry retry);

    const RfidMutationResult& result() const noexcept { return result_; }
    // The text of the failure met while refreshing or checking.
    const std::string& cause() const noexcept { return cause_; }
    QCoro::Task<RfidMutationResult> retry() const { return retry_(); }

private:
    RfidMutationResult result_;
    std::string cause_;
    Retry retry_;
};

} // namespace valtora
