// Payouts: petty cash taken from the till during the open shift, authorised by a supervisor and
// numbered from the terminal's payout counter.

#include "features/shift/data/shift_row_values.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/shift/domain/local_shift_exceptions.h"
#include "features/sync/data/sync_outbox_stamp.h"
#include "till/data/sqlite_supervisor_authoriser.h"
#include "till/pos_functions.h"
#include "till/terminal_document_number.h"

namespace valtora {

namespace {

QString textOf(const sqlite::Value& value)
{
    return QString::fromStdString(value.toText().value_or(std::string()));
}

} // namespace

// Translates a supervisor refusal into the shift domain's exception; other errors, such as a
// closed database, pass through unchanged.
QString SqliteLocalShiftRepository::authoriserLogin(const QString& code, int posFunction)
{
    try {
        // Uses the repository's own connection, so within recordPayout the lookup runs inside the
        // transaction already begun.
        return SqliteSupervisorAuthoriser(connection()).authorise(code, posFunction).loginName;
    } catch (const SupervisorRefusedException&) {
        // Two employees sharing a code cannot tell who authorised: neither is accepted.
        throw InvalidShiftAuthoriserException();
    }
}

// Asks the database, because the caller's copy of the shift may be out of date. The number, branch
// and terminal must match along with the id. The answer holds until commit only if the call is
// made inside the write transaction.
bool SqliteLocalShiftRepository::isStillOpen(const LocalShift& shift)
{
    return !connection()
                .query(R"sql(
SELECT 1 FROM shift
 WHERE id = ? AND shift_no = ? AND branch_id = ? AND terminal_no = ? AND en_date IS NULL AND deleted_at IS NULL
 LIMIT 1)sql",
                       {shift.id, shift.shiftNo.toStdString(), shift.branchId, shift.terminalNo})
                .empty();
}

QCoro::Task<LocalPayout> SqliteLocalShiftRepository::createPayout(TerminalRegistration terminal,
                                                                  LocalEmployee employee, LocalShift shift,
                                                                  PayoutType type, Decimal amount, QString reference,
                                                                  QString supplier, QString authoriserCode)
{
    // The strings belong to the coroutine and can be moved; the other arguments go by reference,
    // which is sound because recordPayout finishes before the coroutine ends.
    co_return recordPayout(terminal, employee, shift, type, amount, std::move(reference), std::move(supplier),
                           std::move(authoriserCode));
}

LocalPayout SqliteLocalShiftRepository::recordPayout(const TerminalRegistration& terminal,
                                                     const LocalEmployee& employee, const LocalShift& shift,
                                                     PayoutType type, const Decimal& amount, QString reference,
                                                     QString supplier, QString authoriserCode)
{
    // The trimmed text is what gets checked and stored, so a reference of blanks alone is refused
    // below.
    reference = reference.trimmed();
    supplier = supplier.trimmed();
    authoriserCode = authoriserCode.trimmed();
    // Checked before the transaction so that bad input never takes the write lock. An amount of
    // 0.00 or -5 is refused, 0.01 passes.
    if (amount.signum() <= 0 || reference.isEmpty() || supplier.isEmpty() || authoriserCode.isEmpty()) {
        throw InvalidPayoutException();
    }

    sqlite::Connection& db = connection();
    return db.immediateTransaction([&]() -> LocalPayout {
        // Tested under the write lock, so a close on another connection cannot slip in between
        // this check and the insert. It also precedes the authoriser check: a closed shift is
        // reported as such even when the code is wrong.
        if (!isStillOpen(shift)) throw ShiftNotOpenException();
        const QString verifiedBy = authoriserLogin(authoriserCode, PosFunction::payout);

        // Unlike the shift opening, the terminal row need not be activated.
        const auto terminals = db.query(R"sql(
SELECT bt.id, bt.next_pay_out, b.branch_code
  FROM branch_terminal bt
  JOIN branch b ON b.id = bt.branch_id AND b.deleted_at IS NULL
 WHERE bt.id = ? AND bt.branch_id = ? AND bt.terminal_no = ? AND bt.deleted_at IS NULL
 LIMIT 1)sql",
                                        {terminal.id, terminal.branchId, terminal.terminalNo});
        // The branch is inner-joined, so a missing or deleted branch gives no row, just like a
        // missing terminal.
        if (terminals.empty()) throw ShiftConfigurationException();
        const QString branchCode = textOf(terminals.front()["branch_code"]).trimmed();
        if (branchCode.isEmpty()) throw ShiftConfigurationException();

        // The payout counter is separate from the shift counter. With a sequence of 41, this
        // payout is numbered from 41 and 42 is stored below.
        const qint64 sequence = shift_row::positiveSequence(terminals.front()["next_pay_out"]);
        const QString payoutNo =
            terminalDocumentNumber(TerminalDocumentKinds::payout, branchCode, terminal.terminalNo, sequence);
        const std::string now = shift_row::localTimestamp(clock_.nowUtc()).toStdString();
        const std::string login = employee.loginName.toStdString();
        const std::string guid = newUuid_().toString(QUuid::WithoutBraces).toStdString();

        // The literal 1 marks the payout verified, since authoriserLogin has succeeded by now;
        // verified_by takes the supervisor's login, created_by the cashier's. The payout is tied
        // to its shift by shift_no, which payoutSummary searches on.
        db.execute(R"sql(
INSERT INTO pay_out (pay_out_no, type, amount, shift_no, branch_id, terminal, date, supplier, reference,
                     guid_pay_out, verified, verified_by, created_at, created_by, updated_at, updated_by,
                     )sql" + syncstamp::insertColumns + R"sql()
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, )sql" + syncstamp::insertValues + ")",
                   {payoutNo.toStdString(), type == PayoutType::purchase ? "PURCHASE" : "EXPENSE", amount.toDouble(),
                    shift.shiftNo.toStdString(), terminal.branchId, terminal.terminalNo, now, supplier.toStdString(),
                    reference.toStdString(), guid, verifiedBy.toStdString(), now, login, now, login});

        // Committed together with the payout row, so the counter cannot stay on a number already
        // used.
        db.execute(R"sql(
UPDATE branch_terminal
   SET next_pay_out = ?, updated_at = ?, updated_by = ?, )sql" + syncstamp::pendingUpdate + R"sql(
 WHERE id = ?)sql",
                   {sequence + 1, now, login, terminals.front()["id"].integer()});

        // Returns the caller's decimal amount, not the double written to the row.
        return LocalPayout{.payoutNo = payoutNo, .amount = amount, .type = type};
    });
}

QCoro::Task<PayoutSummary> SqliteLocalShiftRepository::loadPayoutSummary(QString shiftNo)
{
    co_return payoutSummary(shiftNo);
}

PayoutSummary SqliteLocalShiftRepository::payoutSummary(const QString& shiftNo)
{
    // Summed row by row so that the total is exact.
    PayoutSummary summary;
    // Deleted payouts drop out of both the count and the total.
    for (const auto& row : connection().query("SELECT amount FROM pay_out WHERE shift_no = ? AND deleted_at IS NULL",
                                              {shiftNo.toStdString()})) {
        ++summary.payoutCount;
        // A SUM over the stored doubles could drift: 0.1 plus 0.2 gives 0.30000000000000004.
        summary.total = summary.total + shift_row::amount(row["amount"]);
    }
    return summary;
}

} // namespace valtora
