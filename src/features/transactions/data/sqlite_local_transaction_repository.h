#pragma once

#include "core/database/operational/operational_database.h"
#include "core/support/clock.h"
#include "features/transactions/domain/debtor_payment_local_store.h"
#include "features/transactions/domain/local_transaction_repository.h"

#include <QHash>
#include <QString>

#include <memory>

namespace valtora {

namespace sqlite {
class Connection;
class Row;
} // namespace sqlite

class HttpCreditNoteService;
class HttpDebtorPaymentGateway;
class SyncDebtorPaymentRefresh;
class TillSync;

// The local transaction repository on the one operational connection. Readiness checks only read;
// return numbering and recording each run in one BEGIN IMMEDIATE transaction with nothing awaited
// inside it. Reserved return numbers live in memory only: a reservation whose return was never
// recorded is forgotten at restart.
class SqliteLocalTransactionRepository final : public LocalTransactionRepository, public DebtorPaymentLocalStore {
public:
    // Both borrowed for the life of the repository; the clock stamps recorded rows (local time).
    SqliteLocalTransactionRepository(OperationalDatabase& database, const Clock& clock);

    void requireDebtorReturnReady(const ReturnInvoice& invoice, const ReturnCommand& command) override;
    void requireDebtorPaymentReady(const TerminalRegistration& terminal, const LocalShift& shift,
                                   qint64 customerId) override;
    void requireLaybyPaymentReady(const TerminalRegistration& terminal, const LocalShift& shift) override;
    QCoro::Task<QString> reserveReturnInvoiceNumber(ReturnCommand command) override;
    QCoro::Task<ReturnResult> recordOnlineReturn(ReturnCommand command, ReturnInvoice invoice,
                                                 ReturnResult result) override;
    std::unique_ptr<DebtorReturnRefreshPort> createDebtorReturnRefresh(TillSync& sync,
                                                                       DebtorPaymentGateway& gateway) override;

    // Records a payment on account the ERP posted, through a SqliteDebtorPaymentStore made on the
    // repository's connection for the call.
    QCoro::Task<void> recordPostedPayment(DebtorPaymentCommand command, DebtorPaymentReceipt receipt) override;
    // The refresh after a payment on account over the repository's connection and the given parts,
    // which must outlive it.
    std::unique_ptr<SyncDebtorPaymentRefresh> createDebtorPaymentRefresh(TillSync& sync,
                                                                         HttpCreditNoteService& creditNotes,
                                                                         HttpDebtorPaymentGateway& gateway);

    // The synchronous bodies of the two tasks above.
    QString reserveReturnInvoiceNumberNow(const ReturnCommand& command);
    ReturnResult recordOnlineReturnNow(const ReturnCommand& command, const ReturnInvoice& invoice,
                                       const ReturnResult& result);

    // The return invoice number: "INV", the branch code, the terminal number, "Z-" and the counter
    // in at least six digits (INVJHB2Z-000057).
    static QString returnInvoiceNumber(const QString& branchCode, qint64 terminalNo, qint64 counter);

private:
    sqlite::Connection& connection();
    // InvalidCheckoutException unless the shift is the terminal's open shift.
    void requireOpenShift(const LocalShift& shift, const TerminalRegistration& terminal);
    // The terminal's branch_terminal row with branch_code and resolved_currency_id;
    // SalesConfigurationException when missing or incomplete.
    sqlite::Row terminalRow(const TerminalRegistration& terminal);

    OperationalDatabase& database_;
    const Clock& clock_;
    QHash<QString, QString> reservedReturnNumbers_;
};

} // namespace valtora
