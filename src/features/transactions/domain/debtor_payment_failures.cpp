/*
 * Gives each debtor payment failure its what() text, fixed English that callers cannot alter; only
 * the rejection also carries data from outside, kept apart from that text.
 */
#include "features/transactions/domain/debtor_payment_failures.h"

namespace valtora {

InvalidDebtorPaymentException::InvalidDebtorPaymentException()
    : LocalTransactionException("The debtor payment request is invalid.")
{
}

DebtorPaymentRequiresOnlineException::DebtorPaymentRequiresOnlineException()
    : LocalTransactionException("The debtor payment needs the ERP online.")
{
}

// The passed message and status stay out of what(), so a log of what() alone shows neither; read
// them through message() and statusCode().
DebtorPaymentRejectedException::DebtorPaymentRejectedException(QString message, std::optional<int> statusCode)
    : std::runtime_error("The ERP refused the debtor payment request."), message_(std::move(message)),
      statusCode_(statusCode)
{
}

DebtorPaymentOutcomeUnknownException::DebtorPaymentOutcomeUnknownException()
    : std::runtime_error("The ERP may or may not have posted the debtor payment.")
{
}

} // namespace valtora
