/*
 * Words the lay-by failures for the log and fills the exceptions that carry them. A refusal by the
 * terminal goes through laybyRefusalText, which supplies both what() and message(), while a
 * rejection built from a message uses that message for both. Which constructor ran shows later in
 * refusal(): set for the first, empty for the second. The other exceptions have a fixed text,
 * except the format one, which takes its caller's.
 */
#include "features/transactions/domain/layby_failures.h"

namespace valtora {

// Returns string literals, so the pointer stays valid for the whole run and the caller must not
// free it.
const char* laybyRefusalText(LaybyRefusal refusal)
{
    switch (refusal) {
    case LaybyRefusal::shiftRequired:
        return "An open terminal shift is required.";
    case LaybyRefusal::invalidPayment:
        return "Invalid layby payment.";
    case LaybyRefusal::cardPaymentNotApproved:
        return "The card payment was not approved.";
    case LaybyRefusal::manualCardReference:
        return "Manual card reference must have four characters.";
    case LaybyRefusal::refundType:
        return "Select a valid cash or card refund.";
    case LaybyRefusal::authoriserCodeRequired:
        return "An authoriser code is required.";
    case LaybyRefusal::authoriserUnnamed:
        return "Authoriser identity is missing.";
    case LaybyRefusal::invalidInvoiceId:
        return "Invalid ERP invoice ID.";
    case LaybyRefusal::differentLayby:
        return "The ERP returned a different layby.";
    case LaybyRefusal::oneTender:
        return "Use one tender per layby payment.";
    case LaybyRefusal::exceedsBalance:
        return "Payment exceeds the current layby balance.";
    case LaybyRefusal::nothingRefundable:
        return "This layby has no valid refundable payment balance.";
    case LaybyRefusal::unavailableForRefund:
        return "Layby is unavailable for refund.";
    case LaybyRefusal::cardRefundNotApproved:
        return "The card refund was not approved.";
    case LaybyRefusal::refundableChanged:
        return "The refundable layby payment balance has changed.";
    case LaybyRefusal::receiptMismatch:
        return "Receipt identity does not match.";
    case LaybyRefusal::unexpectedPrintJob:
        return "Unexpected final invoice print job.";
    case LaybyRefusal::finalInvoiceMismatch:
        return "Final invoice identity does not match.";
    case LaybyRefusal::noFinalInvoiceJob:
        return "No final invoice print job returned.";
    case LaybyRefusal::unavailableForPayment:
        return "Layby is unavailable for payment.";
    case LaybyRefusal::operationRunning:
        return "A layby operation is already running.";
    case LaybyRefusal::identityChanged:
        return "The layby identity has changed.";
    }
    // With no default label above, a compiler can warn about an enumerator left out; a value
    // outside the enumeration still gets a usable text.
    return "The lay-by operation was refused.";
}

// The base is initialised first, so what() copies the message as UTF-8 before it is moved into
// message_.
LaybyRejectedException::LaybyRejectedException(QString message, std::optional<int> statusCode)
    : std::runtime_error(message.toStdString()), message_(std::move(message)), statusCode_(statusCode)
{
}

// Latin-1 decoding is enough because the refusal texts are plain ASCII. The status stays empty, as
// no HTTP answer is involved.
LaybyRejectedException::LaybyRejectedException(LaybyRefusal refusal)
    : std::runtime_error(laybyRefusalText(refusal)), message_(QString::fromLatin1(laybyRefusalText(refusal))),
      refusal_(refusal)
{
}

LaybyOutcomeUnknownException::LaybyOutcomeUnknownException()
    : std::runtime_error("The outcome of the lay-by request is unknown.")
{
}

LaybyRequiresOnlineException::LaybyRequiresOnlineException()
    : std::runtime_error("The ERP is not online for lay-by operations.")
{
}

// Unlike the other lay-by failures here, this one is caught by a handler for
// LocalTransactionException.
InvalidLaybyException::InvalidLaybyException() : LocalTransactionException("The lay-by is not eligible.") {}

// The text is held only in what(), as UTF-8, and message() decodes it from there.
LaybyFormatException::LaybyFormatException(const QString& message) : std::runtime_error(message.toStdString()) {}

} // namespace valtora
