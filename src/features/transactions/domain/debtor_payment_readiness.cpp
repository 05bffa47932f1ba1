/*
 * Turns a readiness failure into its log text and builds the exception whose what() is that text.
 */
#include "features/transactions/domain/debtor_payment_readiness.h"

namespace valtora {

QString toText(DebtorPaymentReadinessFailure failure)
{
    switch (failure) {
    case DebtorPaymentReadinessFailure::shiftClosed:
        return QStringLiteral("DebtorPaymentReadinessFailure.shiftClosed");
    case DebtorPaymentReadinessFailure::terminalDisabled:
        return QStringLiteral("DebtorPaymentReadinessFailure.terminalDisabled");
    case DebtorPaymentReadinessFailure::unsyncedWork:
        return QStringLiteral("DebtorPaymentReadinessFailure.unsyncedWork");
    }
    // Reached only by a value outside the enumeration, which gives an empty text.
    return {};
}

// The base is built before failure_, so the text has to come from the parameter and not from the
// member.
DebtorPaymentNotReadyException::DebtorPaymentNotReadyException(DebtorPaymentReadinessFailure failure)
    : LocalTransactionException(toText(failure).toStdString()), failure_(failure)
{
}

} // namespace valtora
