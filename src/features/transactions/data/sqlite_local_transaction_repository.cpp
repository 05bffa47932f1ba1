/*
 * Checks in the terminal's database whether a return may go ahead, and reserves the number of the
 * return invoice. The checks throw when the shift, the terminal setup or unsynchronised rows stand
 * in the way. A reservation runs the shift and terminal checks inside one transaction, finds a
 * free number and moves the terminal's counter past it. The number is then remembered by
 * transaction UUID, so that a repeated request gets the same one. The coroutines only forward to
 * their Now counterparts.
 */
#include "features/transactions/data/sqlite_local_transaction_repository.h"

#include "core/database/sqlite.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sync/data/sync_outbox_stamp.h"
#include "features/transactions/data/transaction_row_values.h"
#include "features/transactions/domain/return_failures.h"

namespace valtora {

using transactionvalues::integerOf;
using transactionvalues::switchOf;
using transactionvalues::textOf;

SqliteLocalTransactionRepository::SqliteLocalTransactionRepository(OperationalDatabase& database, const Clock& clock)
    : database_(database), clock_(clock)
{
}

sqlite::Connection& SqliteLocalTransactionRepository::connection()
{
    return database_.connection();
}

QString SqliteLocalTransactionRepository::returnInvoiceNumber(const QString& branchCode, qint64 terminalNo,
                                                              qint64 counter)
{
    // Branch code B1, terminal 2 and counter 37 give "INVB12Z-000037". The counter is padded to
    // six digits but not cut, so a seven-digit one makes the number longer.
    return QStringLiteral("INV%1%2Z-%3").arg(branchCode).arg(terminalNo).arg(counter, 6, 10, QLatin1Char('0'));
}

void SqliteLocalTransactionRepository::requireOpenShift(const LocalShift& shift, const TerminalRegistration& terminal)
{
    // The shift is looked up again because the object passed in may be out of date: the row must
    // still be open, not deleted, and belong to this branch and terminal.
    const auto rows = connection().query(
        "SELECT 1 FROM shift WHERE id = ?1 AND shift_no = ?2 AND branch_id = ?3 AND terminal_no = ?4 "
        "AND en_date IS NULL AND deleted_at IS NULL LIMIT 1",
        {static_cast<long long>(shift.id), shift.shiftNo.toStdString(), static_cast<long long>(terminal.branchId),
         static_cast<long long>(terminal.terminalNo)});
    if (rows.empty()) throw InvalidCheckoutException();
}

sqlite::Row SqliteLocalTransactionRepository::terminalRow(const TerminalRegistration& terminal)
{
    // The join with config admits only the terminal this database is set up as. A terminal without
    // its own currency gets the lowest id not deleted: with 3 and 5 left, resolved_currency_id is
    // 3.
    auto rows = connection().query(
        R"sql(
SELECT bt.*, b.branch_code AS branch_code,
       CASE WHEN bt.curr_code_id > 0 THEN bt.curr_code_id
            ELSE (SELECT MIN(c.id) FROM curr_code c WHERE c.deleted_at IS NULL) END AS resolved_currency_id
  FROM branch_terminal bt
  JOIN config ON config.id = 1 AND config.branch_id = bt.branch_id AND config.terminal_no = bt.terminal_no
  JOIN branch b ON b.id = bt.branch_id AND b.deleted_at IS NULL
 WHERE bt.id = ?1 AND bt.branch_id = ?2 AND bt.terminal_no = ?3 AND bt.activated = 1 AND bt.deleted_at IS NULL
 LIMIT 1)sql",
        {static_cast<long long>(terminal.id), static_cast<long long>(terminal.branchId),
         static_cast<long long>(terminal.terminalNo)});
    if (rows.empty()) throw SalesConfigurationException();
    sqlite::Row row = std::move(rows.front());
    // The branch code becomes part of each return number, so an empty one is refused here rather
    // than producing a number without it.
    if (textOf(row["branch_code"]).isEmpty() || integerOf(row["resolved_currency_id"]) <= 0) {
        throw SalesConfigurationException();
    }
    return row;
}

// Only reads, and opens no transaction of its own. The shift and terminal come first, then the
// debtor switch, then work not yet synchronised. A customer or invoice the terminal does not hold
// passes, because the queries look for pending rows and not for existing ones.
void SqliteLocalTransactionRepository::requireDebtorReturnReady(const ReturnInvoice& invoice,
                                                                const ReturnCommand& command)
{
    requireOpenShift(command.shift, command.terminal);
    const sqlite::Row terminal = terminalRow(command.terminal);
    if (!switchOf(terminal["use_debtor"])) {
        throw InvalidReturnException(QStringLiteral("branch_terminal.use_debtor"), QStringLiteral("true"),
                                     QStringLiteral("false"));
    }
    // A NULL sync_status is not work in hand: the comparison with 'SYNCED' is not true for it.
    if (!connection()
             .query("SELECT 1 FROM customer WHERE id = ?1 AND sync_status <> 'SYNCED' LIMIT 1",
                    {static_cast<long long>(invoice.customerId)})
             .empty()) {
        throw InvalidReturnException(QStringLiteral("customer.sync_status"), QStringLiteral("SYNCED"),
                                     QStringLiteral("pending work"));
    }
    // A table name cannot be bound as a parameter, so it is joined into the text from this fixed
    // list, while the invoice number is bound. The failure names the first table with pending
    // rows, for example "invoice_detail.sync_status".
    for (const char* table : {"invoice_header", "invoice_detail", "invoice_payment"}) {
        const std::string sql =
            std::string("SELECT 1 FROM ") + table + " WHERE invoice_no = ?1 AND sync_status <> 'SYNCED' LIMIT 1";
        if (!connection().query(sql, {invoice.originalInvoiceNo.toStdString()}).empty()) {
            throw InvalidReturnException(QString::fromLatin1(table) + QStringLiteral(".sync_status"),
                                         QStringLiteral("SYNCED"), QStringLiteral("pending work"));
        }
    }
}

QCoro::Task<QString> SqliteLocalTransactionRepository::reserveReturnInvoiceNumber(ReturnCommand command)
{
    co_return reserveReturnInvoiceNumberNow(command);
}

QCoro::Task<ReturnResult> SqliteLocalTransactionRepository::recordOnlineReturn(ReturnCommand command,
                                                                               ReturnInvoice invoice,
                                                                               ReturnResult result)
{
    co_return recordOnlineReturnNow(command, invoice, result);
}

QString SqliteLocalTransactionRepository::reserveReturnInvoiceNumberNow(const ReturnCommand& command)
{
    const QString& uuid = command.transactionUuid;
    // The UUID is the key both in the map and in invoice_header; with a blank one, unrelated
    // returns would share a number.
    if (uuid.trimmed().isEmpty()) {
        throw InvalidReturnException(QStringLiteral("transaction_uuid.length"), QStringLiteral("> 0"),
                                     QString::number(uuid.size()));
    }
    // A repeated request is answered from memory, so it does not move the counter a second time.
    if (const auto reserved = reservedReturnNumbers_.constFind(uuid); reserved != reservedReturnNumbers_.cend()) {
        return *reserved;
    }
    try {
        struct Reservation {
            QString number;
            bool recordedBefore = false;
        };
        // Reading the counter, testing numbers and storing the next counter must stay in one write
        // transaction; otherwise another writer could pick the same number in between.
        const Reservation reservation = connection().immediateTransaction([&] {
            const auto recorded = connection().query("SELECT invoice_no FROM invoice_header WHERE transaction_uuid = ?1",
                                                     {uuid.toStdString()});
            // One UUID stands for one return, so with several headers there is no telling which
            // number is meant.
            if (recorded.size() > 1) {
                throw InvalidReturnException(QStringLiteral("invoice_header.transaction_uuid"), QStringLiteral("<= 1"),
                                             QString::number(recorded.size()));
            }
            // This comes before the shift check on purpose of order: a return already recorded
            // gets its number back even after its shift was closed, and the counter stays put.
            if (recorded.size() == 1) return Reservation{textOf(recorded.front()["invoice_no"]), true};

            requireOpenShift(command.shift, command.terminal);
            const sqlite::Row terminal = terminalRow(command.terminal);
            const QString branchCode = textOf(terminal["branch_code"]);
            // A counter of zero or below starts at 1.
            qint64 counter = std::max<qint64>(integerOf(terminal["next_invoice"]), 1);
            auto taken = connection().prepare("SELECT 1 FROM invoice_header WHERE invoice_no = ?1 LIMIT 1");
            QString number;
            bool used = true;
            // The counter may lag behind the invoices present, so used numbers are skipped. With
            // next_invoice 37 and numbers 37 and 38 taken, 39 is chosen and the counter ends at
            // 40, the value stored below.
            while (used) {
                number = returnInvoiceNumber(branchCode, command.terminal.terminalNo, counter);
                used = !taken.query({number.toStdString()}).empty();
                ++counter;
            }
            const QString stamp =
                clock_.nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
            // The conditions of terminalRow are repeated on the row being changed. The assignments
            // of syncstamp::pendingUpdate are joined in directly after the trailing comma, so that
            // comma has to stay.
            const auto changed = connection().execute(
                R"sql(
UPDATE branch_terminal
   SET next_invoice = ?1, updated_at = ?2, updated_by = ?3, )sql" + syncstamp::pendingUpdate + R"sql(
 WHERE id = ?4 AND branch_id = ?5 AND terminal_no = ?6 AND activated = 1 AND deleted_at IS NULL
   AND EXISTS (SELECT 1 FROM config WHERE config.id = 1 AND config.branch_id = branch_terminal.branch_id
                                      AND config.terminal_no = branch_terminal.terminal_no))sql",
                {static_cast<long long>(counter), stamp.toStdString(), command.employee.loginName.toStdString(),
                 static_cast<long long>(command.terminal.id), static_cast<long long>(command.terminal.branchId),
                 static_cast<long long>(command.terminal.terminalNo)});
            // Throwing here rolls the transaction back, so no number is given out unless the
            // counter has really moved.
            if (changed != 1) throw SalesConfigurationException();
            return Reservation{number, false};
        });
        // The number is remembered only after the transaction has succeeded; a failed one leaves
        // no entry that a retry would pick up. Numbers of recorded returns are not kept, as the
        // database supplies them each time.
        if (!reservation.recordedBefore) reservedReturnNumbers_.insert(uuid, reservation.number);
        return reservation.number;
    } catch (const sqlite::Error& error) {
        // Only database errors are translated. The shift, configuration and invalid-return
        // exceptions thrown inside the transaction pass through unchanged.
        throw ReturnStorageException(error.code(), QString::fromUtf8(error.what()));
    }
}

} // namespace valtora
