/*
 * Finds or opens a terminal's shift and reads shifts back from the operational database. Opening
 * is one immediate transaction: it returns a shift that is already open, or else checks the branch
 * and terminal rows, numbers a new shift from the terminal's counter, inserts it, advances the
 * counter and reads the row back. The shift reads here share queryShifts, which adds the branch
 * and employee names and maps rows through shiftFrom. A shift counts as open while its en_date is
 * NULL.
 */
#include "features/shift/data/sqlite_local_shift_repository.h"

#include "core/database/schema_fingerprint.h"
#include "features/shift/data/shift_row_values.h"
#include "features/shift/domain/local_shift_exceptions.h"
#include "features/sync/data/sync_outbox_stamp.h"
#include "till/terminal_document_number.h"

#include <QStringList>

namespace valtora {

namespace {

// The static is built on the first call and lives until the program ends, so the reference the
// one-argument constructor passes on does not dangle.
const SystemClock& systemClock()
{
    static const SystemClock clock;
    return clock;
}

// A value that yields no text becomes an empty string, not an error, so callers that need a value
// must test for emptiness, as the branch code check does.
QString textOf(const sqlite::Value& value)
{
    return QString::fromStdString(value.toText().value_or(std::string()));
}

// The opening employee's first name and surname (the middle name is left out), else the login name.
// A name column holding anything but text is skipped.
QString cashierNameOf(const sqlite::Row& row)
{
    QStringList parts;
    for (const char* column : {"first_name", "surname"}) {
        const sqlite::Value& value = row[column];
        if (value.type() != sqlite::Value::Type::text) continue;
        const QString part = QString::fromStdString(value.text()).trimmed();
        // Trimming before the test makes a blank name count as missing: " Ann " with a blank
        // surname gives "Ann", with no trailing space.
        if (!part.isEmpty()) parts << part;
    }
    if (!parts.isEmpty()) return parts.join(u' ');
    return textOf(row["login_name"]).trimmed();
}

LocalShift shiftFrom(const sqlite::Row& row)
{
    const std::optional<QDateTime> startTime = shift_row::time(row["st_date"]);
    // A start time that cannot be read fails the whole read, so one such row makes queryShifts
    // throw instead of returning the other shifts.
    if (!startTime) throw ShiftRecordException();
    // An employee id that is not an integer, NULL included, leaves the shift without an employee;
    // the read still succeeds.
    const sqlite::Value& employeeId = row["employee_id"];
    return LocalShift{.id = row["id"].integer(),
                      .shiftNo = textOf(row["shift_no"]),
                      .startTime = *startTime,
                      .endTime = shift_row::time(row["en_date"]),
                      .branchId = row["branch_id"].integer(),
                      .branchName = textOf(row["branch_name"]).trimmed(),
                      .terminalNo = shift_row::integer(row["terminal_no"]),
                      .employeeId = employeeId.isInteger() ? std::optional<qint64>(employeeId.integer()) : std::nullopt,
                      .cashierName = cashierNameOf(row)};
}

} // namespace

SqliteLocalShiftRepository::SqliteLocalShiftRepository(OperationalDatabase& database)
    : SqliteLocalShiftRepository(database, systemClock(), &SqliteLocalShiftRepository::randomUuid)
{
}

// The database is kept by reference like the clock, so it must outlive the repository too.
SqliteLocalShiftRepository::SqliteLocalShiftRepository(OperationalDatabase& database, const Clock& clock,
                                                       UuidSource newUuid)
    : database_(database), clock_(clock), newUuid_(std::move(newUuid))
{
}

QUuid SqliteLocalShiftRepository::randomUuid()
{
    return QUuid::createUuid();
}

sqlite::Connection& SqliteLocalShiftRepository::connection()
{
    // Throws once the start-up gate has closed the database.
    return database_.connection();
}

QCoro::Task<LocalShift> SqliteLocalShiftRepository::ensureOpenShift(LocalEmployee employee,
                                                                    TerminalRegistration terminal)
{
    co_return openOrReuseShift(employee, terminal);
}

LocalShift SqliteLocalShiftRepository::openOrReuseShift(const LocalEmployee& employee,
                                                        const TerminalRegistration& terminal)
{
    sqlite::Connection& db = connection();
    // BEGIN IMMEDIATE takes the write lock before the counter is read, so a second connection to
    // the file cannot number a shift from the same counter value.
    return db.immediateTransaction([&]() -> LocalShift {
        // This comes before the configuration checks, so an open shift is reused even when the
        // terminal is no longer activated. The employee is not compared: a second cashier gets the
        // shift the first one opened, and the counter stays as it was.
        if (auto open = readOpenShift(terminal)) return *open;

        const auto branches =
            db.query("SELECT branch_code, branch_name FROM branch WHERE id = ? AND deleted_at IS NULL LIMIT 1",
                     {terminal.branchId});
        const auto terminals = db.query(R"sql(
SELECT id, current_shift FROM branch_terminal
 WHERE id = ? AND branch_id = ? AND terminal_no = ? AND activated = 1 AND deleted_at IS NULL
 LIMIT 1)sql",
                                        {terminal.id, terminal.branchId, terminal.terminalNo});
        if (branches.empty() || terminals.empty()) throw ShiftConfigurationException();
        const QString branchCode = textOf(branches.front()["branch_code"]).trimmed();
        if (branchCode.isEmpty()) throw ShiftConfigurationException();

        // The counter holds the next number to use: with a sequence of 7 the shift is numbered
        // from 7 and 8 is stored below.
        const qint64 sequence = shift_row::positiveSequence(terminals.front()["current_shift"]);
        const QString shiftNo =
            terminalDocumentNumber(TerminalDocumentKinds::shift, branchCode, terminal.terminalNo, sequence);
        // Taken once, so the start time, the audit times and the terminal's update time are
        // identical.
        const std::string now = shift_row::localTimestamp(clock_.nowUtc()).toStdString();
        const std::string login = employee.loginName.toStdString();
        const std::string guid = newUuid_().toString(QUuid::WithoutBraces).toStdString();

        db.execute(R"sql(
INSERT INTO shift (shift_no, st_date, branch_id, terminal_no, employee_id, guid_shift, created_at, created_by,
                   updated_at, updated_by, )sql" + syncstamp::insertColumns + R"sql()
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, )sql" + syncstamp::insertValues + ")",
                   {shiftNo.toStdString(), now, terminal.branchId, terminal.terminalNo, employee.id, guid, now, login,
                    now, login});
        // Must be read before any other insert on this connection, which would replace the value.
        const qint64 shiftId = db.lastInsertRowId();

        // Shares the transaction with the insert, so the number and the counter are committed
        // together; apart, a failure between them could leave the counter on a used number.
        db.execute(R"sql(
UPDATE branch_terminal
   SET current_shift = ?, updated_at = ?, updated_by = ?, )sql" + syncstamp::pendingUpdate + R"sql(
 WHERE id = ?)sql",
                   {sequence + 1, now, login, terminals.front()["id"].integer()});

        // Read back because the branch and cashier names come from the joins, not from the
        // inserted values.
        return readShift(shiftId);
    });
}

// The condition and order are pasted into the SQL, so they must be fixed text with values passed
// in params. A condition with OR needs its own brackets, since the deleted_at test joined by AND
// would otherwise cover its last part alone.
QList<LocalShift> SqliteLocalShiftRepository::queryShifts(const std::string& condition,
                                                          const std::string& orderAndLimit,
                                                          const sqlite::Params& params)
{
    // The left joins keep a shift whose branch or employee row is gone, and neither join tests
    // deleted_at, so names from deleted rows still appear.
    const std::string sql = R"sql(
SELECT s.id, s.shift_no, s.st_date, s.en_date, s.branch_id, s.terminal_no, s.employee_id,
       b.branch_name, e.login_name, e.first_name, e.surname
  FROM shift s
  LEFT JOIN branch b ON b.id = s.branch_id
  LEFT JOIN employee e ON e.id = s.employee_id
 WHERE )sql" + condition + " AND s.deleted_at IS NULL\n ORDER BY " +
                            orderAndLimit;
    QList<LocalShift> shifts;
    for (const auto& row : connection().query(sql, params))
        shifts.append(shiftFrom(row));
    return shifts;
}

std::optional<LocalShift> SqliteLocalShiftRepository::readOpenShift(const TerminalRegistration& terminal)
{
    const auto shifts = queryShifts("s.branch_id = ? AND s.terminal_no = ? AND s.en_date IS NULL",
                                    "s.st_date DESC, s.id DESC LIMIT 1", {terminal.branchId, terminal.terminalNo});
    if (shifts.isEmpty()) return std::nullopt;
    return shifts.front();
}

LocalShift SqliteLocalShiftRepository::readShift(qint64 id)
{
    const auto shifts = queryShifts("s.id = ?", "s.id", {id});
    // The deleted_at test in queryShifts applies here too, so a deleted shift ends in this error
    // just like an unknown id.
    if (shifts.size() != 1) throw StateError("The shift row could not be read back.");
    return shifts.front();
}

QList<LocalShift> SqliteLocalShiftRepository::readClosedShiftsNumbered(const QString& shiftNo,
                                                                       const TerminalRegistration& terminal)
{
    return queryShifts("s.shift_no = ? AND s.branch_id = ? AND s.terminal_no = ? AND s.en_date IS NOT NULL", "s.id",
                       {shiftNo.toStdString(), terminal.branchId, terminal.terminalNo});
}

QList<LocalShift> SqliteLocalShiftRepository::readClosedShifts(const TerminalRegistration& terminal)
{
    return queryShifts("s.branch_id = ? AND s.terminal_no = ? AND s.en_date IS NOT NULL", "s.en_date DESC, s.id DESC",
                       {terminal.branchId, terminal.terminalNo});
}

std::optional<QString> SqliteLocalShiftRepository::loadSlipPrinter(const TerminalRegistration& terminal)
{
    // Neither activated nor deleted_at is tested, so the printer name is also found on a
    // deactivated or deleted terminal row.
    const auto rows = connection().query(
        "SELECT slip_printer FROM branch_terminal WHERE id = ? AND branch_id = ? AND terminal_no = ?",
        {terminal.id, terminal.branchId, terminal.terminalNo});
    if (rows.empty() || rows.front()["slip_printer"].isNull()) return std::nullopt;
    return textOf(rows.front()["slip_printer"]);
}

} // namespace valtora
