#pragma once

// The failures of a return. Each is a value: its fields say what failed and its text (what()) is
// fixed English for the log; the catch that handles one turns it into a ReturnFailure, which
// returnErrorMessage turns into what the cashier is shown. A failure that wraps another carries that
// one's ReturnFailureCause. A supervisor code never enters any of them.

#include "till/local_transaction_exception.h"
#include "features/transactions/domain/return_failure_value.h"
#include "features/transactions/domain/return_types.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace valtora {

// A failed data check: the dotted name of the checked value, what was expected and what was found.
class InvalidReturnException final : public LocalTransactionException {
public:
    InvalidReturnException(QString failedField, QString expected, QString actual);

    const QString& failedField() const { return failedField_; }
    const QString& expected() const { return expected_; }
    const QString& actual() const { return actual_; }
    // "<failedField>: expected=<expected>; actual=<actual>"
    QString text() const;

private:
    QString failedField_;
    QString expected_;
    QString actual_;
};

// An SQLite failure while reserving a number or recording a return.
class ReturnStorageException final : public LocalTransactionException {
public:
    ReturnStorageException(int code, QString message);

    int code() const { return code_; }
    const QString& message() const { return message_; }

private:
    int code_;
    QString message_;
};

// The base of the failures of a normal return's ERP side; no text of its own.
class NormalReturnException : public std::runtime_error {
protected:
    explicit NormalReturnException(const std::string& text) : std::runtime_error(text) {}
};

// The ERP refused the request, or an answer or a request failed a data check (then invalidData
// holds the check and the other fields are empty).
class OnlineReturnRejectedException final : public NormalReturnException {
public:
    OnlineReturnRejectedException(std::optional<InvalidReturnException> invalidData, QString message,
                                  std::optional<int> statusCode, QString path);
    // A failed data check, wrapped as a refusal.
    static OnlineReturnRejectedException invalid(InvalidReturnException check);

    const std::optional<InvalidReturnException>& invalidData() const { return invalidData_; }
    const QString& message() const { return message_; }
    std::optional<int> statusCode() const { return statusCode_; }
    const QString& path() const { return path_; }

private:
    std::optional<InvalidReturnException> invalidData_;
    QString message_;
    std::optional<int> statusCode_;
    QString path_;
};

// The ERP could not be reached; errorKind names the transport failure ("connectionTimeout", ...).
class OnlineReturnUnavailableException final : public NormalReturnException {
public:
    OnlineReturnUnavailableException(QString path, QString errorKind);

    const QString& path() const { return path_; }
    const QString& errorKind() const { return errorKind_; }

private:
    QString path_;
    QString errorKind_;
};

// A normal return's request may have reached the ERP but no acceptance was read: nothing may be
// posted again for that transaction.
class OnlineReturnOutcomeUnknownException final : public NormalReturnException {
public:
    OnlineReturnOutcomeUnknownException(ReturnFailureCause cause, QString returnInvoiceNo);

    const ReturnFailureCause& cause() const { return cause_; }
    const QString& returnInvoiceNo() const { return returnInvoiceNo_; }

private:
    ReturnFailureCause cause_;
    QString returnInvoiceNo_;
};

// The ERP accepted the return and a later stage (postedSnapshot, localSave or refresh) failed.
class OnlineReturnPersistenceException final : public NormalReturnException {
public:
    OnlineReturnPersistenceException(ReturnResult result, ReturnFailureCause cause, ReturnFailureStage stage);

    const ReturnResult& result() const { return result_; }
    const ReturnFailureCause& cause() const { return cause_; }
    ReturnFailureStage stage() const { return stage_; }

private:
    ReturnResult result_;
    ReturnFailureCause cause_;
    ReturnFailureStage stage_;
};

// A stage before acceptance (reserveNumber, onlinePost) failed.
class ReturnOperationException final : public NormalReturnException {
public:
    ReturnOperationException(ReturnFailureStage stage, ReturnFailureCause cause,
                             std::optional<QString> returnInvoiceNo);

    ReturnFailureStage stage() const { return stage_; }
    const ReturnFailureCause& cause() const { return cause_; }
    const std::optional<QString>& returnInvoiceNo() const { return returnInvoiceNo_; }

private:
    ReturnFailureStage stage_;
    ReturnFailureCause cause_;
    std::optional<QString> returnInvoiceNo_;
};

// The debtor counterpart of the unknown outcome. A failed check for the posted return keeps what
// failed as its cause (none when the post itself was left unanswered).
class DebtorReturnOutcomeUnknownException final : public std::runtime_error {
public:
    explicit DebtorReturnOutcomeUnknownException(QString returnInvoiceNo, ReturnFailureCause cause = {});

    const QString& returnInvoiceNo() const { return returnInvoiceNo_; }
    const ReturnFailureCause& cause() const { return cause_; }

private:
    QString returnInvoiceNo_;
    ReturnFailureCause cause_;
};

// A debtor return was tried while the ERP is not reported online.
class DebtorReturnRequiresOnlineException final : public std::runtime_error {
public:
    DebtorReturnRequiresOnlineException() : std::runtime_error("DebtorReturnRequiresOnlineException") {}
};

} // namespace valtora
