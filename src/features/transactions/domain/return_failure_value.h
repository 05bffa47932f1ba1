#pragma once

// A failure of a return kept as a value. The catch block that handles a failure turns it into one
// of these at once; the state holders branch on it and the screens turn it into the cashier's text,
// so no exception is kept to be raised or read again later.

#include "features/transactions/domain/return_types.h"

#include <QString>

#include <exception>
#include <optional>
#include <variant>

namespace valtora {

// What a failure inside a return came from: what the cashier's text and the log need of it.
struct ReturnFailureCause {
    // The ERP could not be reached; errorKind names the transport failure ("connectionTimeout", ...).
    struct Unavailable {
        QString path;
        QString errorKind;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    // A failed data check: the dotted name of the checked value, what was expected and what was found.
    struct InvalidData {
        QString failedField;
        QString expected;
        QString actual;
        friend bool operator==(const InvalidData&, const InvalidData&) = default;
    };
    // The ERP refused the request, or an answer or a request failed a data check (then invalidData
    // holds the check and the other fields are empty).
    struct Rejected {
        std::optional<InvalidData> invalidData;
        QString message;
        std::optional<int> statusCode;
        QString path;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    // An SQLite failure while reserving a number or recording a return.
    struct Storage {
        int code = 0;
        QString message;
        friend bool operator==(const Storage&, const Storage&) = default;
    };
    // A failure of the sale's rules that has a fixed text of its own.
    enum class SaleRule { manualCardReference, cardTerminal, checkout, authoriser, configuration };
    // Any other failure: the unqualified name of its type ("NotAReturnFailure").
    struct Other {
        QString typeName;
        friend bool operator==(const Other&, const Other&) = default;
    };
    // A failure that is no std::exception.
    struct Unknown {
        friend bool operator==(const Unknown&, const Unknown&) = default;
    };

    // Nothing (std::monostate) when there is no cause.
    std::variant<std::monostate, Unavailable, Rejected, InvalidData, Storage, SaleRule, Other, Unknown> detail;
    // The failure's own fixed English text (its what()), for the log; "unknown failure" for a
    // failure that is no std::exception, empty without a cause.
    QString text;

    bool isNone() const { return std::holds_alternative<std::monostate>(detail); }
    template <typename Detail>
    const Detail* as() const
    {
        return std::get_if<Detail>(&detail);
    }

    friend bool operator==(const ReturnFailureCause&, const ReturnFailureCause&) = default;
};

// A failure of a return operation as a whole: which of the return's own failures it is, what it
// says of the stage and the return invoice, and its cause.
struct ReturnFailure {
    enum class Kind {
        // A failure the workflow passed on as it came: `cause` is the failure itself.
        plain,
        // OnlineReturnOutcomeUnknownException: the post may have reached the ERP; returnInvoiceNo
        // is the reserved number (possibly empty).
        outcomeUnknown,
        // OnlineReturnPersistenceException: the ERP accepted returnInvoiceNo and `stage` failed.
        persistence,
        // ReturnOperationException: `stage` failed before acceptance; returnInvoiceNo once reserved.
        operation,
        // DebtorReturnRequiresOnlineException: a debtor return while the ERP is not reported online.
        requiresOnline,
    };

    Kind kind = Kind::plain;
    ReturnFailureStage stage = ReturnFailureStage::lookup;
    std::optional<QString> returnInvoiceNo;
    ReturnFailureCause cause;
    // The failure's own fixed English text (its what()), for the log.
    QString text;

    // No failure at all: nothing was caught.
    bool isNone() const { return kind == Kind::plain && cause.isNone(); }

    friend bool operator==(const ReturnFailure&, const ReturnFailure&) = default;
};

// The cause a failure stands for.
ReturnFailureCause returnFailureCause(const std::exception& failure);
// The cause the failure being handled stands for; only inside a catch block.
ReturnFailureCause currentReturnFailureCause();

// The value of a failure of a return operation.
ReturnFailure returnFailure(const std::exception& failure);
// The value of the failure being handled; only inside a catch block.
ReturnFailure currentReturnFailure();

} // namespace valtora
