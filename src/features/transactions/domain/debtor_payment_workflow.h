#pragma once

// The debtor payments page's one way to everything online about payments on account: the reads it
// shows, the supervisor check and the post, which also records the payment on the terminal and
// refreshes the balances.

#include "features/sales/domain/local_customer.h"
#include "features/transactions/domain/debtor_payment_command.h"
#include "features/transactions/domain/debtor_payment_gateway.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace valtora {

class DebtorPaymentWorkflow {
public:
    virtual ~DebtorPaymentWorkflow() = default;

    virtual QCoro::Task<void> authorise(QString supervisorCode) = 0;
    virtual QCoro::Task<QList<LocalCustomer>> searchDebtors(QString query) = 0;
    virtual QCoro::Task<DebtorPaymentCurrency> loadDefaultCurrency() = 0;
    virtual QCoro::Task<QList<DebtorInvoiceSummary>> loadDebtorInvoices(qint64 customerId) = 0;
    virtual QCoro::Task<QList<DebtorPaymentHistoryItem>> loadPaymentHistory(qint64 customerId) = 0;
    virtual QCoro::Task<DebtorPaymentReceipt> loadReceipt(qint64 customerId, QString paymentNumber) = 0;
    // Sends the payment to the ERP at most once per transaction UUID, however often it is called.
    // Once the ERP has accepted it, no failure of the local work is thrown: the outcome's flags say
    // what is still to be done, and calling again with the same command does only that.
    virtual QCoro::Task<DebtorPaymentOutcome> postPayment(DebtorPaymentCommand command) = 0;
    // A payment whose answer was lost, asked about again: sent once more under its transaction
    // UUID, the key the ERP keeps a payment under once, so that one it booked is answered with its
    // receipt. postPayment alone never sends a payment whose answer was lost again.
    virtual QCoro::Task<DebtorPaymentOutcome> askAgain(DebtorPaymentCommand command) = 0;
};

} // namespace valtora
