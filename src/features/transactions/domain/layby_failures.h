#pragma once

// The failures of lay-by operations. What the ERP did is told by the kind: a refusal and a want of
// an online ERP mean nothing was applied; an unknown outcome means a money request was sent and may
// have been applied. A supervisor code never enters any of them.

#include "till/local_transaction_exception.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace valtora {

// What a check of the terminal's own refuses, before a lay-by request is sent or in an answer that
// does not match what was asked. The lay-by screen words each; laybyRefusalText is its fixed
// English for the log.
enum class LaybyRefusal {
    shiftRequired,          // no open shift of this terminal
    invalidPayment,         // a tender without a pay type, a positive amount or cents only
    cardPaymentNotApproved, // a card tender whose evidence is not an approval
    manualCardReference,    // a manual card tender without its four characters
    refundType,             // no cash or card pay type for the refund, or no valid card reference
    authoriserCodeRequired, // a blank supervisor code
    authoriserUnnamed,      // the ERP named no supervisor for the code
    invalidInvoiceId,       // an invoice id below one
    differentLayby,         // the ERP answered with another lay-by than asked for
    oneTender,              // an instalment with more than one tender
    exceedsBalance,         // an instalment above the balance, or the lay-by is no longer active
    nothingRefundable,      // the lay-by's history holds no refundable payment balance
    unavailableForRefund,   // the lay-by is no longer active
    cardRefundNotApproved,  // a card refund on the terminal without its approval
    refundableChanged,      // the card refund no longer matches the refundable balance
    receiptMismatch,        // the receipt's print data is not the instalment's
    unexpectedPrintJob,     // the final invoice's print jobs hold another kind of job
    finalInvoiceMismatch,   // the final invoice's print data is not the lay-by's
    noFinalInvoiceJob,      // the final invoice came without a print job
    unavailableForPayment,  // the lay-by is not active, has no balance, or an operation on it runs
    operationRunning,       // another operation on the same lay-by is under way
    identityChanged,        // the lay-by read back is not the one the operation began with
};

// The refusal's fixed English text, for the log and what().
const char* laybyRefusalText(LaybyRefusal refusal);

// The ERP refused (its own message, with the HTTP status when it sent one), or a check on the
// terminal refused (`refusal`, no status).
class LaybyRejectedException final : public std::runtime_error {
public:
    explicit LaybyRejectedException(QString message, std::optional<int> statusCode = std::nullopt);
    explicit LaybyRejectedException(LaybyRefusal refusal);

    const QString& message() const { return message_; }
    const std::optional<int>& statusCode() const { return statusCode_; }
    const std::optional<LaybyRefusal>& refusal() const { return refusal_; }

private:
    QString message_;
    std::optional<int> statusCode_;
    std::optional<LaybyRefusal> refusal_;
};

// A money request was sent and the terminal cannot tell whether the ERP applied it.
class LaybyOutcomeUnknownException final : public std::runtime_error {
public:
    LaybyOutcomeUnknownException();
};

// The ERP cannot be reached, or external synchronisation is not online; nothing was applied.
class LaybyRequiresOnlineException final : public std::runtime_error {
public:
    LaybyRequiresOnlineException();
};

// The terminal or the lay-by may not take lay-by operations.
class InvalidLaybyException final : public LocalTransactionException {
public:
    InvalidLaybyException();
};

// An ERP answer that cannot be read. Reads let it pass; money requests turn it into an unknown
// outcome.
class LaybyFormatException final : public std::runtime_error {
public:
    explicit LaybyFormatException(const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace valtora
