#pragma once

// What the terminal does with a payment on account once the ERP has posted it: it records the
// receipt in the operational database (the mirror rows and the new balances), and later brings the
// database in line with the ERP and proves it is.

#include "features/reprints/domain/debtor_payment_receipt.h"
#include "features/transactions/domain/debtor_payment_command.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace valtora {

class DebtorPaymentLocalStore {
public:
    virtual ~DebtorPaymentLocalStore() = default;

    // Records the posted payment, or finds it recorded already and writes nothing. Fails with
    // InvalidDebtorPaymentException or a database error, and then leaves nothing of the call.
    virtual QCoro::Task<void> recordPostedPayment(DebtorPaymentCommand command, DebtorPaymentReceipt receipt) = 0;
};

class DebtorPaymentRefreshPort {
public:
    virtual ~DebtorPaymentRefreshPort() = default;

    // Downloads the debtor and the paid invoices' history, writes the ERP's balances of the paid
    // invoices and of the credit notes tendered, and checks that the ERP's payment rows replaced
    // the terminal's mirror rows. Fails with the first failure; a later call starts afresh.
    virtual QCoro::Task<void> refreshAfterPayment(DebtorPaymentCommand command, DebtorPaymentReceipt receipt) = 0;
};

// The refreshed database does not yet show the payment as the ERP holds it; the message says what
// is missing (fixed English, for the log).
class DebtorPaymentRefreshError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace valtora
