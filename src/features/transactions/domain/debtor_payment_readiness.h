#pragma once

// Why the terminal may not take a payment on account now. The readiness check of the local
// transaction repository is the only one that raises DebtorPaymentNotReadyException; the debtor
// payments page turns its failure into what the cashier is shown.

#include "till/local_transaction_exception.h"

#include <QString>

namespace valtora {

enum class DebtorPaymentReadinessFailure {
    shiftClosed,      // the payment's shift is not the terminal's open shift
    terminalDisabled, // the terminal's use_debtor switch is off
    unsyncedWork,     // the customer or one of its invoice rows has changes not yet synchronised
};

// "DebtorPaymentReadinessFailure.shiftClosed" and so on: the enumeration's name, a point and the
// value's name.
QString toText(DebtorPaymentReadinessFailure failure);

// The terminal is not ready for the payment. No text of its own for the cashier: what() is the
// failure's text form, for the log.
class DebtorPaymentNotReadyException final : public LocalTransactionException {
public:
    explicit DebtorPaymentNotReadyException(DebtorPaymentReadinessFailure failure);

    DebtorPaymentReadinessFailure failure() const { return failure_; }

private:
    DebtorPaymentReadinessFailure failure_;
};

} // namespace valtora
