/*
 * Refreshes the cached data around a debtor return and sets the original invoice's balance to the
 * one the ERP reports. refreshAfterReturn checks the identities and gives synchronisation an
 * action to run after its download. That action, reconcileOriginalInvoice, awaits the balance from
 * the gateway, checks that it belongs to the invoice, and passes it to writeBalance, which checks
 * the cached rows and updates the header. The factory at the end builds the refresh on the
 * repository's own connection.
 */
#include "features/transactions/data/sync_debtor_return_refresh.h"

#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/till_sync.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "features/transactions/domain/debtor_payment_gateway.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <memory>

namespace valtora {

namespace {

// Needs sync_status and deleted_at among the selected columns. A null status becomes an empty text
// and so does not count as synced.
bool isSyncedAndLive(const sqlite::Row& row)
{
    return row["sync_status"].toText().value_or(std::string()) == "SYNCED" && row["deleted_at"].isNull();
}

// The counterpart of upper(trim(...)) in the queries below, so numbers and types compare alike in
// code and in SQL.
QString upperTrimmed(const QString& text)
{
    return text.trimmed().toUpper();
}

// Writes the ERP's balance of the original invoice into its cached header, still exclusively with
// synchronisation (after the terminal row, the customer and the history were downloaded).
QCoro::Task<> reconcileOriginalInvoice(sqlite::Connection* connection, DebtorPaymentGateway* gateway,
                                       ReturnCommand command, ReturnInvoice invoice, QString originalNo)
{
    // The server is asked before writeBalance opens its transaction, so the database is not locked
    // during the request.
    const DebtorInvoiceBalance balance = co_await gateway->readInvoiceBalance(originalNo);
    const QString wanted = originalNo.toUpper();
    // The customer and branch must match as well as the number, because the balance is about to
    // replace the cached one. Zero is allowed, as for a settled invoice; a negative balance is
    // refused.
    if (upperTrimmed(balance.invoiceNo) != wanted || balance.customerId != invoice.customerId ||
        balance.branchId != invoice.branchId || balance.balance.signum() < 0) {
        throw SyncStateError("The refreshed debtor invoice has a different identity.");
    }

    SyncDebtorReturnRefresh::writeBalance(*connection, command, invoice, balance, originalNo);
}

} // namespace

SyncDebtorReturnRefresh::SyncDebtorReturnRefresh(sqlite::Connection& connection, TillSync& sync,
                                                 DebtorPaymentGateway& gateway)
    : connection_(connection), sync_(sync), gateway_(gateway)
{
}

QCoro::Task<> SyncDebtorReturnRefresh::refreshAfterReturn(ReturnCommand command, ReturnInvoice invoice,
                                                          ReturnResult result)
{
    const QString originalNo = invoice.originalInvoiceNo.trimmed();
    const QString returnNo = result.invoiceNo.trimmed();
    // These checks come before the download is requested. The type is compared without case or
    // outer blanks, so " drs " passes. The command must refer to the same invoice that was passed
    // in, or the balance of a different invoice would be refreshed.
    if (upperTrimmed(invoice.invoiceType) != QLatin1String("DRS") || invoice.customerId <= 0 ||
        command.originalInvoiceId != invoice.invoiceId || originalNo.isEmpty() || returnNo.isEmpty()) {
        throw SyncStateError("The debtor return is missing its invoice identity.");
    }
    // Plain pointers are copied into the action so that it does not capture this. It then depends
    // on the connection and the gateway, not on this object.
    sqlite::Connection* connection = &connection_;
    DebtorPaymentGateway* gateway = &gateway_;
    // The action is a plain callable that starts a free coroutine taking everything by value.
    auto reconcile = [connection, gateway, command, invoice, originalNo]() {
        return reconcileOriginalInvoice(connection, gateway, command, invoice, originalNo);
    };
    // Both numbers are downloaded, but only the original invoice gets a balance written
    // afterwards. The terminal snapshot is requested because writeBalance insists on a synced
    // branch_terminal row.
    co_await sync_.refreshDebtorInvoices(SyncTerminal{command.terminal.branchId, command.terminal.id},
                                         SyncDebtorRefresh{.invoiceNumbers = {originalNo.toStdString(), returnNo.toStdString()},
                                                           .customerIds = {invoice.customerId},
                                                           .afterRefresh = std::move(reconcile),
                                                           .refreshTerminalSnapshot = true});
}

void SyncDebtorReturnRefresh::writeBalance(sqlite::Connection& connection, const ReturnCommand& command,
                                           const ReturnInvoice& invoice, const DebtorInvoiceBalance& balance,
                                           const QString& originalNo)
{
    const QString wanted = originalNo.toUpper();
    // Nothing is awaited from here on: the checks and the update are one immediate transaction.
    connection.immediateTransaction([&] {
        const TerminalRegistration& terminal = command.terminal;
        // Id, branch and terminal number must all agree. If the cached terminal has a different
        // number, no row is found and the write is refused.
        const auto terminalRows = connection.query(
            "SELECT sync_status, deleted_at FROM branch_terminal WHERE id = ?1 AND branch_id = ?2 AND terminal_no = ?3",
            {static_cast<long long>(terminal.id), static_cast<long long>(terminal.branchId),
             static_cast<long long>(terminal.terminalNo)});
        if (terminalRows.size() != 1 || !isSyncedAndLive(terminalRows.front()))
            throw SyncStateError("The terminal counter has not finished refreshing.");

        // The customer row must have arrived before the header takes its balance, so a partly
        // finished download ends here with an error.
        const auto customerRows = connection.query("SELECT sync_status, deleted_at FROM customer WHERE id = ?1",
                                                   {static_cast<long long>(invoice.customerId)});
        if (customerRows.size() != 1 || !isSyncedAndLive(customerRows.front()))
            throw SyncStateError("The debtor customer has not finished refreshing.");

        const std::string number = wanted.toStdString();
        const auto headers =
            connection.query("SELECT type, customer_id, branch_id, sync_status, deleted_at FROM invoice_header "
                             "WHERE upper(trim(invoice_no)) = ?1",
                             {number});
        // Trimming and upper case can make two cached spellings equal, such as "a1" and "A1 ". Two
        // matches are refused, so the update below changes at most one header.
        if (headers.size() > 1) throw SyncStateError("The cached debtor invoice cannot accept the balance.");
        for (const sqlite::Row& row : headers) {
            const QString type = QString::fromStdString(row["type"].toText().value_or(std::string()));
            // toInt64 gives an optional, and an empty one differs from every number, so a header
            // without a readable customer or branch is refused too.
            if (!isSyncedAndLive(row) || upperTrimmed(type) != QLatin1String("DRS") ||
                row["customer_id"].toInt64() != balance.customerId || row["branch_id"].toInt64() != balance.branchId) {
                throw SyncStateError("The cached debtor invoice cannot accept the balance.");
            }
        }
        // For an invoice of another branch the method returns with nothing written, and the
        // refresh still succeeds. For the terminal's own branch the same gap is an error.
        if (headers.empty()) {
            // An invoice of another branch need not be in this terminal's history.
            if (balance.branchId == terminal.branchId)
                throw SyncStateError("The original debtor invoice is missing from history.");
            return;
        }
        const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
        // The balance is bound as a double made from its decimal text, so 120.50 is stored as
        // 120.5. The WHERE clause uses the same form of the number as the query that checked the
        // header.
        connection.execute(
            "UPDATE invoice_header SET balance = ?1, paid = ?2, last_modified_source = 'SERVER', "
            "last_synced_at = ?3 WHERE upper(trim(invoice_no)) = ?4 AND sync_status = 'SYNCED'",
            {std::strtod(balance.balance.toString().c_str(), nullptr), balance.paid ? 1 : 0, now, number});
    });
}

// The refresh borrows this repository's connection, so it must not be used after the repository's
// connection is gone.
std::unique_ptr<DebtorReturnRefreshPort>
SqliteLocalTransactionRepository::createDebtorReturnRefresh(TillSync& sync, DebtorPaymentGateway& gateway)
{
    return std::make_unique<SyncDebtorReturnRefresh>(connection(), sync, gateway);
}

} // namespace valtora
