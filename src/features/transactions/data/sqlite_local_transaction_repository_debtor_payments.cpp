/*
 * Decides whether a payment on account may start, records one that was posted, and builds the
 * refresh that follows it. The readiness check runs from shift to terminal switch to the
 * customer's rows and stops at the first refusal, so a caller learns one reason at a time. Writing
 * is left to a store and refreshing to a separate object, both working on the repository's own
 * connection.
 */
#include "features/transactions/data/sqlite_local_transaction_repository.h"

#include "core/database/sqlite.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/transactions/data/sqlite_debtor_payment_store.h"
#include "features/transactions/data/sync_debtor_payment_refresh.h"
#include "features/transactions/data/transaction_row_values.h"
#include "features/transactions/domain/debtor_payment_readiness.h"

namespace valtora {

using transactionvalues::switchOf;

namespace {

// Where a customer's work may still wait for upload: the customer's own row, then the invoice
// headers and payments that name the customer, then the lines of those headers. A NULL sync_status
// is not work in hand: the comparison with 'SYNCED' is not true for it.
constexpr const char* unsyncedWorkQueries[] = {
    "SELECT 1 FROM customer WHERE id = ?1 AND sync_status <> 'SYNCED' LIMIT 1",
    "SELECT 1 FROM invoice_header WHERE customer_id = ?1 AND sync_status <> 'SYNCED' LIMIT 1",
    "SELECT 1 FROM invoice_payment WHERE customer_id = ?1 AND sync_status <> 'SYNCED' LIMIT 1",
    R"sql(SELECT 1 FROM invoice_detail d JOIN invoice_header h ON h.invoice_no = d.invoice_no
          WHERE h.customer_id = ?1 AND d.sync_status <> 'SYNCED' LIMIT 1)sql",
};

} // namespace

void SqliteLocalTransactionRepository::requireDebtorPaymentReady(const TerminalRegistration& terminal,
                                                                 const LocalShift& shift, qint64 customerId)
{
    // The shift check is shared with other operations and throws a checkout exception; it is
    // turned into the payment's own failure here. What terminalRow throws for a missing or
    // incomplete terminal passes through unchanged.
    try {
        requireOpenShift(shift, terminal);
    } catch (const InvalidCheckoutException&) {
        throw DebtorPaymentNotReadyException(DebtorPaymentReadinessFailure::shiftClosed);
    }
    const sqlite::Row row = terminalRow(terminal);
    if (!switchOf(row["use_debtor"])) {
        throw DebtorPaymentNotReadyException(DebtorPaymentReadinessFailure::terminalDisabled);
    }
    // One row from any query is enough to refuse; the customer id is bound as ?1 in all four.
    for (const char* sql : unsyncedWorkQueries) {
        if (!connection().query(sql, {static_cast<long long>(customerId)}).empty()) {
            throw DebtorPaymentNotReadyException(DebtorPaymentReadinessFailure::unsyncedWork);
        }
    }
}

QCoro::Task<void> SqliteLocalTransactionRepository::recordPostedPayment(DebtorPaymentCommand command,
                                                                        DebtorPaymentReceipt receipt)
{
    // The store lives in the coroutine frame, so it stays alive until the awaited recording has
    // finished.
    SqliteDebtorPaymentStore store(connection());
    co_await store.recordPostedPayment(std::move(command), std::move(receipt));
}

std::unique_ptr<SyncDebtorPaymentRefresh>
SqliteLocalTransactionRepository::createDebtorPaymentRefresh(TillSync& sync, HttpCreditNoteService& creditNotes,
                                                             HttpDebtorPaymentGateway& gateway)
{
    return std::make_unique<SyncDebtorPaymentRefresh>(connection(), sync, creditNotes, gateway);
}

} // namespace valtora
