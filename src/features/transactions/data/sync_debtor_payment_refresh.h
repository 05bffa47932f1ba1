#pragma once

#include "features/transactions/domain/debtor_payment_local_store.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace valtora {

namespace sqlite {
class Connection;
} // namespace sqlite

class HttpCreditNoteService;
class HttpDebtorPaymentGateway;
class TillSync;
struct DebtorInvoiceBalance;

// Brings the operational database in line with the ERP after a payment on account and proves it:
// synchronisation downloads the debtor and the paid invoices' history (which takes the mirror rows
// over as the ERP's rows), then, still exclusively with synchronisation, the ERP's balances of the
// paid invoices are written, the ERP's payment rows are checked against the receipt, and the
// balances of the credit notes tendered are written. Each write phase is one immediate transaction.
class SyncDebtorPaymentRefresh final : public DebtorPaymentRefreshPort {
public:
    // All borrowed; they must outlive the refresh.
    SyncDebtorPaymentRefresh(sqlite::Connection& connection, TillSync& sync, HttpCreditNoteService& creditNotes,
                             HttpDebtorPaymentGateway& gateway);

    QCoro::Task<void> refreshAfterPayment(DebtorPaymentCommand command, DebtorPaymentReceipt receipt) override;

    // The paid invoices' numbers: the receipt's, then the command's, each once in the order of
    // first appearance.
    static QStringList invoiceNumbers(const DebtorPaymentCommand& command, const DebtorPaymentReceipt& receipt);
    // Checks, reading only, that the ERP's payment rows of the receipt replaced its mirror rows and
    // add up to what the receipt allocated to each invoice of the terminal's branch.
    void verifyPayments(const DebtorPaymentCommand& command, const DebtorPaymentReceipt& receipt,
                        const QList<DebtorInvoiceBalance>& balances);

private:
    QCoro::Task<void> afterRefresh(DebtorPaymentCommand command, DebtorPaymentReceipt receipt);
    QCoro::Task<QList<DebtorInvoiceBalance>> refreshInvoiceBalances(DebtorPaymentCommand command);
    QCoro::Task<void> refreshCreditNotes(DebtorPaymentReceipt receipt);

    sqlite::Connection& connection_;
    TillSync& sync_;
    HttpCreditNoteService& creditNotes_;
    HttpDebtorPaymentGateway& gateway_;
};

} // namespace valtora
