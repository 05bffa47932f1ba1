#pragma once

#include "features/transactions/domain/debtor_payment_local_store.h"

#include <QDateTime>

namespace valtora {

namespace sqlite {
class Connection;
} // namespace sqlite

// The terminal's record of a payment on account the ERP posted: one invoice_payment row per
// allocation of the receipt, written as already synchronised (the mirror rows, never uploaded), and
// the balances the receipt reports for the paid invoices and the debtor, so that the terminal's own
// lists, totals and reprints show the payment before the ERP's rows arrive. The invoice history
// download later takes the mirror rows over as the ERP's own.
//
// The whole recording is one BEGIN IMMEDIATE transaction with nothing awaited inside it; a failure
// leaves the database as it was, and recording a payment already recorded writes nothing.
class SqliteDebtorPaymentStore final : public DebtorPaymentLocalStore {
public:
    // The connection is borrowed.
    explicit SqliteDebtorPaymentStore(sqlite::Connection& connection) : connection_(connection) {}

    QCoro::Task<void> recordPostedPayment(DebtorPaymentCommand command, DebtorPaymentReceipt receipt) override;

    // The body of the task above; `now` is the recording time.
    void recordNow(const DebtorPaymentCommand& command, const DebtorPaymentReceipt& receipt, const QDateTime& now);

    // The GUID of the mirror row of an allocation: "debtor-receipt:<number>:<line>:<allocation>".
    static QString mirrorGuid(const QString& paymentNumber, int line, int allocation);

private:
    sqlite::Connection& connection_;
};

} // namespace valtora
