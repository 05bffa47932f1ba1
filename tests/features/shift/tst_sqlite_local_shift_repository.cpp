// Shift opening and numbering against the real schema. The tests run in Africa/Johannesburg (two
// hours ahead of UTC, no daylight saving), so the local times written into rows are known texts.

#include "support/terminal_database.h"

#include "features/shift/data/shift_row_values.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/shift/domain/local_shift_exceptions.h"
#include "support/await.h"
#include "support/doubles/fixed_clock.h"

#include <QtTest>

#include <memory>

using namespace valtora;
using valtora::test::TerminalDatabase;
using valtora::test::await;

namespace {

// Stands in for a random identity so that the stored guid_shift can be compared with a known text.
const QUuid fixedGuid(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}"));

// Builds a time marked as UTC, unlike the two-argument QDateTime used for expected values in the
// tests, which means local time.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

// The employee who signs in. Id and login name match employee row 5 inserted by ShiftFixture.
LocalEmployee cashier()
{
    return LocalEmployee{
        .id = 5, .loginName = QStringLiteral("thandi.n"), .displayName = QStringLiteral("Thandi Nkosi")};
}

// The repository with a clock at 2024-03-01 08:15:30.123 UTC (10:15:30.123 local) and a UUID
// source that counts how often it was asked.
struct ShiftFixture {
    // Members are initialised in the order they are declared. The database, the clock and the
    // counter must stay above the repository, whose initialiser uses them.
    TerminalDatabase db;
    FixedClock clock{utc(2024, 3, 1, 8, 15, 30, 123)};
    // Shared with the lambda given to the repository. Copies of that lambda still increase the
    // same number, so the tests can read it from here.
    std::shared_ptr<int> uuidsTaken = std::make_shared<int>(0);
    SqliteLocalShiftRepository repository;

    // Adds employee 5, who signs in, and employee 6, used as the one who opened an earlier shift.
    // Branch 10 and terminal row 20 are not inserted here; the tests rely on TerminalDatabase to
    // provide them, with the counter at 41.
    ShiftFixture()
        : repository(db.database(), clock, [taken = uuidsTaken] {
              ++*taken;
              return fixedGuid;
          })
    {
        db.exec(R"sql(
INSERT INTO employee (id, login_name, first_name, middle_name, surname, branch_id, enabled)
VALUES (5, 'thandi.n', 'Thandi', 'Zodwa', 'Nkosi', 10, 1),
       (6, 'pieter', 'Pieter', NULL, 'Botha', 10, 1);
)sql");
    }

    // Signs the cashier in and waits for the answer. Depending on the rows present this reuses an
    // open shift, creates one, or throws what the repository threw.
    LocalShift open() { return await(repository.ensureOpenShift(cashier(), TerminalDatabase::registration())); }
    qint64 shiftCount() { return db.value("SELECT count(*) FROM shift").integer(); }
    // Returns the raw stored value of terminal row 20. A test that deletes this row has to check
    // the counter in another way.
    sqlite::Value counter() { return db.value("SELECT current_shift FROM branch_terminal WHERE id = 20"); }
};

} // namespace

// Lets std::optional<QString> be a column of a test table and be fetched again. It has to stand at
// global scope, before the first use in readsTheSlipPrinter_data.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSqliteLocalShiftRepository : public QObject {
    Q_OBJECT

private slots:
    void opensAndNumbersANewShift()
    {
        ShiftFixture f;
        // Gives the terminal row a synced state with an old error, so that the reset to PENDING,
        // the step from version 4 to 5 and the cleared error can be seen below.
        f.db.exec("UPDATE branch_terminal SET sync_version = 4, sync_status = 'SYNCED', sync_error = 'old'");

        const LocalShift shift = f.open();

        // The counter holds the next number to hand out: 41 is used for this shift, padded to six
        // digits, and 42 is stored afterwards.
        QCOMPARE(shift.shiftNo, QStringLiteral("SFTJHB2Z-000041"));
        // The clock reads 08:15:30.123 UTC, which is 10:15:30.123 local time.
        QCOMPARE(shift.startTime, QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30, 123)));
        // Checked separately because QDateTime compares instants: 08:15:30.123 in UTC would equal
        // the expected local time as well.
        QCOMPARE(shift.startTime.timeSpec(), Qt::LocalTime);
        QVERIFY(!shift.endTime.has_value());
        QCOMPARE(shift.branchId, 10);
        QCOMPARE(shift.branchName, QStringLiteral("Main Street"));
        QCOMPARE(shift.terminalNo, 2);
        QCOMPARE(shift.employeeId, std::optional<qint64>(5));
        QCOMPARE(shift.cashierName, QStringLiteral("Thandi Nkosi")); // the middle name is left out

        // Reads the row back with plain SQL, so that a mistake in the repository's own reading
        // cannot hide one in its writing.
        const auto row = f.db.connection().query("SELECT * FROM shift").front();
        QCOMPARE(row["id"].integer(), shift.id);
        QCOMPARE(row["shift_no"].text(), std::string("SFTJHB2Z-000041"));
        // Times are written as local time with milliseconds and without a zone suffix.
        QCOMPARE(row["st_date"].text(), std::string("2024-03-01T10:15:30.123"));
        QVERIFY(row["en_date"].isNull());
        QCOMPARE(row["branch_id"].integer(), 10);
        QCOMPARE(row["terminal_no"].integer(), 2);
        QCOMPARE(row["employee_id"].integer(), 5);
        // The identity is stored in lower case without the braces QUuid prints by default.
        QCOMPARE(row["guid_shift"].text(), std::string("3f2504e0-4f89-41d3-9a0c-0305e82c3301"));
        QCOMPARE(row["created_at"].text(), std::string("2024-03-01T10:15:30.123"));
        QCOMPARE(row["created_by"].text(), std::string("thandi.n"));
        QCOMPARE(row["updated_at"].text(), std::string("2024-03-01T10:15:30.123"));
        QCOMPARE(row["updated_by"].text(), std::string("thandi.n"));
        QCOMPARE(row["sync_status"].text(), std::string("PENDING"));
        QCOMPARE(row["sync_version"].integer(), 1);
        QCOMPARE(row["last_modified_source"].text(), std::string("TERMINAL"));

        const auto terminal = f.db.connection().query("SELECT * FROM branch_terminal WHERE id = 20").front();
        // The counter moves on in the same call, and the terminal row is marked as changed just
        // like the new shift, so both are due for synchronisation.
        QCOMPARE(terminal["current_shift"].integer(), 42);
        QCOMPARE(terminal["updated_at"].text(), std::string("2024-03-01T10:15:30.123"));
        QCOMPARE(terminal["updated_by"].text(), std::string("thandi.n"));
        QCOMPARE(terminal["sync_status"].text(), std::string("PENDING"));
        QCOMPARE(terminal["sync_version"].integer(), 5);
        QCOMPARE(terminal["last_modified_source"].text(), std::string("TERMINAL"));
        QVERIFY(terminal["sync_error"].isNull());
        QCOMPARE(*f.uuidsTaken, 1);
    }

    // Values that give no number of at least 1 start again at 1 and store 2. Fractions are cut off
    // first: 7.9 gives shift 7 and stores 8, while 0.5 becomes 0 and so counts as 1. Six digits is
    // a minimum width, not a limit: 999999 is followed by 1000000, and 1234567 is used in full.
    void numbersFromTheStoredCounter_data()
    {
        QTest::addColumn<QString>("stored"); // SQL literal for current_shift
        QTest::addColumn<QString>("shiftNo");
        QTest::addColumn<qint64>("next");

        QTest::newRow("41") << QStringLiteral("41") << QStringLiteral("SFTJHB2Z-000041") << qint64(42);
        QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("SFTJHB2Z-000001") << qint64(2);
        QTest::newRow("negative") << QStringLiteral("-7") << QStringLiteral("SFTJHB2Z-000001") << qint64(2);
        QTest::newRow("NULL") << QStringLiteral("NULL") << QStringLiteral("SFTJHB2Z-000001") << qint64(2);
        QTest::newRow("non-numeric text") << QStringLiteral("'abc'") << QStringLiteral("SFTJHB2Z-000001") << qint64(2);
        QTest::newRow("empty text") << QStringLiteral("''") << QStringLiteral("SFTJHB2Z-000001") << qint64(2);
        QTest::newRow("real 7.9") << QStringLiteral("7.9") << QStringLiteral("SFTJHB2Z-000007") << qint64(8);
        QTest::newRow("real 0.5") << QStringLiteral("0.5") << QStringLiteral("SFTJHB2Z-000001") << qint64(2);
        QTest::newRow("six digits") << QStringLiteral("999999") << QStringLiteral("SFTJHB2Z-999999") << qint64(1000000);
        QTest::newRow("seven digits") << QStringLiteral("1234567") << QStringLiteral("SFTJHB2Z-1234567")
                                      << qint64(1234568);
        QTest::newRow("blob") << QStringLiteral("x'3132'") << QStringLiteral("SFTJHB2Z-000001") << qint64(2);
    }

    void numbersFromTheStoredCounter()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shiftNo);
        QFETCH(qint64, next);
        ShiftFixture f;
        // The literal is put into the SQL text so that SQLite sees a number, a NULL, a text or a
        // blob as written. Binding the string would make each of them text.
        f.db.exec("UPDATE branch_terminal SET current_shift = " + stored.toStdString());

        QCOMPARE(f.open().shiftNo, shiftNo);
        // Read after the call above, which is what moves the counter.
        QCOMPARE(f.counter().integer(), next);
    }

    // The whole text has to be a number once outer blanks are removed, so 12a gives 0 and not 12.
    // Fractions are cut towards zero: -7.9 becomes -7, not -8.
    void readsCountersStoredAsText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("whole") << QStringLiteral("12") << qint64(12);
        QTest::newRow("blanks") << QStringLiteral(" 12 ") << qint64(12);
        QTest::newRow("decimal") << QStringLiteral("7.9") << qint64(7);
        QTest::newRow("negative decimal") << QStringLiteral("-7.9") << qint64(-7);
        QTest::newRow("not a number") << QStringLiteral("12a") << qint64(0);
        QTest::newRow("empty") << QString() << qint64(0);
    }

    void readsCountersStoredAsText()
    {
        // The NUMERIC column turns most numeric text into numbers on the way in, so the text path
        // is checked on the value itself.
        QFETCH(QString, stored);
        QFETCH(qint64, expected);
        QCOMPARE(shift_row::integer(sqlite::Value(stored.toStdString())), expected);
    }

    // The open shift belongs to the terminal, not to the person signing in. Employee 5 signs in,
    // yet the shift comes back with employee 6 and that employee's name.
    void reusesTheOpenShiftWhoeverOpenedIt()
    {
        ShiftFixture f;
        f.db.exec(R"sql(
INSERT INTO shift (id, shift_no, st_date, branch_id, terminal_no, employee_id, sync_status)
VALUES (70, 'SFTJHB2Z-000040', '2024-02-29 18:00:00', 10, 2, 6, 'SYNCED');
)sql");

        const LocalShift shift = f.open();

        QCOMPARE(shift.id, 70);
        QCOMPARE(shift.shiftNo, QStringLiteral("SFTJHB2Z-000040"));
        QCOMPARE(shift.startTime, QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
        QCOMPARE(shift.employeeId, std::optional<qint64>(6));
        QCOMPARE(shift.cashierName, QStringLiteral("Pieter Botha"));
        QCOMPARE(f.shiftCount(), 1);
        // Reuse takes no number, so the counter stays at 41. The checks below show that neither
        // row was marked for synchronisation and that no UUID was requested.
        QCOMPARE(f.counter().integer(), 41);
        QCOMPARE(f.db.value("SELECT sync_status FROM shift WHERE id = 70").text(), std::string("SYNCED"));
        QCOMPARE(f.db.value("SELECT sync_version FROM branch_terminal WHERE id = 20").integer(), 4);
        QCOMPARE(*f.uuidsTaken, 0);
    }

    // The latest start wins, and the higher id decides a tie. B and C both start on 29 February,
    // so C with id 73 is taken. D has the highest id but starts earlier, which shows that the id
    // alone does not decide.
    void choosesTheLatestOfSeveralOpenShifts()
    {
        ShiftFixture f;
        f.db.exec(R"sql(
INSERT INTO shift (id, shift_no, st_date, branch_id, terminal_no) VALUES
  (71, 'A', '2024-02-28T08:00:00.000', 10, 2),
  (72, 'B', '2024-02-29T08:00:00.000', 10, 2),
  (73, 'C', '2024-02-29T08:00:00.000', 10, 2),
  (74, 'D', '2024-02-27T08:00:00.000', 10, 2);
)sql");
        QCOMPARE(f.open().shiftNo, QStringLiteral("C"));
    }

    // Each row looks like a candidate but misses one condition: it must have no end, not be
    // deleted, and match both the terminal number and the branch of the registration.
    void opensANewShiftWhenNoneOpenIsUsable_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::newRow("closed shift") << QStringLiteral(
            "INSERT INTO shift (id, shift_no, st_date, en_date, branch_id, terminal_no) "
            "VALUES (70, 'OLD', '2024-02-29 08:00', '2024-02-29 18:00', 10, 2)");
        QTest::newRow("deleted open shift")
            << QStringLiteral("INSERT INTO shift (id, shift_no, st_date, branch_id, terminal_no, deleted_at) "
                              "VALUES (70, 'OLD', '2024-02-29 08:00', 10, 2, '2024-02-29')");
        QTest::newRow("open on another terminal number")
            << QStringLiteral("INSERT INTO shift (id, shift_no, st_date, branch_id, terminal_no) VALUES (70, 'OLD', "
                              "'2024-02-29 08:00', 10, 3)");
        QTest::newRow("open at another branch")
            << QStringLiteral("INSERT INTO shift (id, shift_no, st_date, branch_id, terminal_no) VALUES (70, 'OLD', "
                              "'2024-02-29 08:00', 11, 2)");
    }

    void opensANewShiftWhenNoneOpenIsUsable()
    {
        QFETCH(QString, existing);
        ShiftFixture f;
        f.db.exec(existing.toStdString());

        const LocalShift shift = f.open();
        // Both the id and the count are checked: the old shift must be neither returned nor
        // replaced, but left beside the new one.
        QVERIFY(shift.id != 70);
        QCOMPARE(shift.shiftNo, QStringLiteral("SFTJHB2Z-000041"));
        QCOMPARE(f.shiftCount(), 2);
        QCOMPARE(f.counter().integer(), 42);
    }

    // Opening needs a live, activated terminal row with the registered number, and a live branch
    // whose code is more than blanks. An activation of NULL counts as not activated. Each change
    // breaks just one of these conditions.
    void refusesAnIncompleteConfiguration_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("terminal not activated") << QStringLiteral("UPDATE branch_terminal SET activated = 0");
        QTest::newRow("terminal activation NULL") << QStringLiteral("UPDATE branch_terminal SET activated = NULL");
        QTest::newRow("terminal row deleted") << QStringLiteral("UPDATE branch_terminal SET deleted_at = '2024-01-01'");
        QTest::newRow("terminal row missing") << QStringLiteral("DELETE FROM branch_terminal");
        QTest::newRow("terminal row of another number") << QStringLiteral("UPDATE branch_terminal SET terminal_no = 3");
        QTest::newRow("branch deleted") << QStringLiteral("UPDATE branch SET deleted_at = '2024-01-01'");
        QTest::newRow("branch missing") << QStringLiteral("DELETE FROM branch");
        QTest::newRow("branch code blanks") << QStringLiteral("UPDATE branch SET branch_code = '   '");
        QTest::newRow("branch code NULL") << QStringLiteral("UPDATE branch SET branch_code = NULL");
    }

    void refusesAnIncompleteConfiguration()
    {
        QFETCH(QString, change);
        ShiftFixture f;
        f.db.exec(change.toStdString());

        QVERIFY_THROWS_EXCEPTION(ShiftConfigurationException, f.open());
        QCOMPARE(f.shiftCount(), 0);
        // Counts rows that differ from 41 and does not call counter(), because one of the cases
        // deletes the terminal row and leaves no value to read.
        QCOMPARE(f.db.value("SELECT count(*) FROM branch_terminal WHERE current_shift <> 41").integer(), 0);
        // A refusal must also end any transaction it began, otherwise later work on this
        // connection would run inside it.
        QVERIFY(!f.db.connection().inTransaction());
    }

    // A shift without a moved counter would let the next shift take the same number, so the two
    // writes must succeed or fail together.
    void aFailedCounterUpdateLeavesNoShift()
    {
        ShiftFixture f;
        // RAISE(ABORT) undoes only the failing statement and leaves the transaction active. If the
        // shift was inserted before it, only a rollback by the repository removes that row again.
        f.db.exec(R"sql(
CREATE TRIGGER refuse_counter BEFORE UPDATE OF current_shift ON branch_terminal
BEGIN SELECT RAISE(ABORT, 'counter locked'); END;
)sql");

        QVERIFY_THROWS_EXCEPTION(sqlite::Error, f.open());
        QCOMPARE(f.shiftCount(), 0);
        QCOMPARE(f.counter().integer(), 41);
        QVERIFY(!f.db.connection().inTransaction());
    }

    // A start time that cannot be read must raise an error. Skipping the row would open a second
    // shift beside one that is still running, which the unchanged count of 1 and counter of 41
    // rule out.
    void anUnreadableOpenShiftStopsTheSignIn()
    {
        ShiftFixture f;
        f.db.exec(
            "INSERT INTO shift (id, shift_no, st_date, branch_id, terminal_no) VALUES (70, 'X', 'yesterday', 10, 2)");

        QVERIFY_THROWS_EXCEPTION(ShiftRecordException, f.open());
        QCOMPARE(f.shiftCount(), 1);
        QCOMPARE(f.counter().integer(), 41);
    }

    // The name is built from the trimmed first name and surname, joined by one blank, with an
    // empty part left out. The login name is used only when both are missing. The middle name J is
    // filled in wherever there are names to test and must not appear in a result.
    void namesTheCashier_data()
    {
        QTest::addColumn<QString>("employee"); // an employee row 6 as SQL values, or empty for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("first and surname")
            << QStringLiteral("'pieter', ' Pieter ', 'J', ' Botha '") << QStringLiteral("Pieter Botha");
        QTest::newRow("first only") << QStringLiteral("'pieter', 'Pieter', 'J', NULL") << QStringLiteral("Pieter");
        QTest::newRow("surname only") << QStringLiteral("'pieter', '  ', 'J', 'Botha'") << QStringLiteral("Botha");
        QTest::newRow("no names: login trimmed")
            << QStringLiteral("' pieter ', NULL, 'J', ''") << QStringLiteral("pieter");
        QTest::newRow("non-text names skipped")
            << QStringLiteral("'pieter', x'4142', 'J', 'Botha'") << QStringLiteral("Botha");
        QTest::newRow("nothing at all") << QStringLiteral("NULL, NULL, NULL, NULL") << QString();
        QTest::newRow("employee row gone") << QString() << QString();
    }

    void namesTheCashier()
    {
        QFETCH(QString, employee);
        QFETCH(QString, expected);
        ShiftFixture f;
        // Removes the fixture's row 6 so that the case can insert its own version, or leave the
        // shift pointing at an employee who no longer exists.
        f.db.exec("DELETE FROM employee WHERE id = 6");
        if (!employee.isEmpty()) {
            f.db.exec("INSERT INTO employee (id, login_name, first_name, middle_name, surname) VALUES (6, " +
                      employee.toStdString() + ")");
        }
        f.db.exec("INSERT INTO shift (id, shift_no, st_date, branch_id, terminal_no, employee_id) "
                  "VALUES (70, 'S', '2024-02-29 08:00', 10, 2, 6)");
        // A missing employee must not hide the open shift. If it did, a new shift would be opened
        // and carry the name of the cashier signing in, Thandi Nkosi.
        QCOMPARE(f.open().cashierName, expected);
    }

    void theJoinsIgnoreSoftDeletes()
    {
        // A soft-deleted employee and branch still name the shift they opened.
        ShiftFixture f;
        f.db.exec(R"sql(
INSERT INTO shift (id, shift_no, st_date, branch_id, terminal_no, employee_id)
VALUES (70, 'S', '2024-02-29 08:00', 10, 2, 6);
UPDATE employee SET deleted_at = '2024-03-01' WHERE id = 6;
UPDATE branch SET deleted_at = '2024-03-01';
)sql");
        // Reads by id and does not sign in, because ensureOpenShift refuses to work with a deleted
        // branch.
        const LocalShift shift = f.repository.readShift(70);
        QCOMPARE(shift.cashierName, QStringLiteral("Pieter Botha"));
        QCOMPARE(shift.branchName, QStringLiteral("Main Street"));
    }

    // Text without a zone is taken as local time, and outer blanks are dropped. A trailing Z keeps
    // the value in UTC, so 08:00Z is not turned into 10:00 local. Fractions are kept to the
    // millisecond: .123456 gives 123. An end that cannot be read counts as no end, whereas an
    // unreadable start is an error when a shift is opened.
    void readsStoredTimes_data()
    {
        QTest::addColumn<QString>("stDate");
        QTest::addColumn<QString>("enDate");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end"); // invalid: none
        const QDateTime none;
        QTest::newRow("blank separated, local")
            << QStringLiteral("2024-02-29 08:00:00") << QStringLiteral("2024-02-29 18:30:15")
            << QDateTime(QDate(2024, 2, 29), QTime(8, 0)) << QDateTime(QDate(2024, 2, 29), QTime(18, 30, 15));
        QTest::newRow("milliseconds and microseconds")
            << QStringLiteral(" 2024-02-29T08:00:00.250 ") << QStringLiteral("2024-02-29T18:00:00.123456")
            << QDateTime(QDate(2024, 2, 29), QTime(8, 0, 0, 250))
            << QDateTime(QDate(2024, 2, 29), QTime(18, 0, 0, 123));
        QTest::newRow("zone kept, not converted")
            << QStringLiteral("2024-02-29T08:00:00Z") << QStringLiteral("2024-02-29T16:00:00Z")
            << utc(2024, 2, 29, 8, 0) << utc(2024, 2, 29, 16, 0);
        QTest::newRow("unreadable end is none") << QStringLiteral("2024-02-29 08:00") << QStringLiteral("later")
                                                << QDateTime(QDate(2024, 2, 29), QTime(8, 0)) << none;
        QTest::newRow("blank end is none") << QStringLiteral("2024-02-29 08:00") << QStringLiteral("   ")
                                           << QDateTime(QDate(2024, 2, 29), QTime(8, 0)) << none;
    }

    void readsStoredTimes()
    {
        QFETCH(QString, stDate);
        QFETCH(QString, enDate);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        ShiftFixture f;
        // Bound as parameters, so blanks and odd texts reach the row exactly as the table gives
        // them.
        f.db.execute(
            "INSERT INTO shift (id, shift_no, st_date, en_date, branch_id, terminal_no) VALUES (70, 'S', ?, ?, 10, 2)",
            {stDate.toStdString(), enDate.toStdString()});

        const LocalShift shift = f.repository.readShift(70);
        QCOMPARE(shift.startTime, start);
        // Needed beside the comparison above, which would also accept the same instant expressed
        // in another time zone.
        QCOMPARE(shift.startTime.timeSpec(), start.timeSpec());
        QCOMPARE(shift.endTime.has_value(), end.isValid());
        // A failed QCOMPARE leaves the test function, so after the check above a valid expected
        // end means the optional holds a value and may be dereferenced.
        if (end.isValid()) QCOMPARE(*shift.endTime, end);
    }

    // Of the six rows, 83 is deleted, 84 has no end and 85 belongs to terminal 3, which leaves 80,
    // 81 and 82. The two rows numbered S2 show that duplicates are returned and not merged, so a
    // caller can notice them.
    void readsClosedShiftsOfTheTerminal()
    {
        ShiftFixture f;
        f.db.exec(R"sql(
INSERT INTO shift (id, shift_no, st_date, en_date, branch_id, terminal_no, deleted_at) VALUES
  (80, 'S1', '2024-02-01 08:00', '2024-02-01 18:00', 10, 2, NULL),
  (81, 'S2', '2024-02-02 08:00', '2024-02-02 18:00', 10, 2, NULL),
  (82, 'S2', '2024-02-02 08:00', '2024-02-02 18:00', 10, 2, NULL),
  (83, 'S3', '2024-02-03 08:00', '2024-02-03 18:00', 10, 2, '2024-02-04'),
  (84, 'S4', '2024-02-04 08:00', NULL, 10, 2, NULL),
  (85, 'S5', '2024-02-05 08:00', '2024-02-05 18:00', 10, 3, NULL);
)sql");
        QStringList closed;
        for (const auto& shift : f.repository.readClosedShifts(TerminalDatabase::registration()))
            closed << shift.shiftNo;
        // Newest first, although the rows were inserted oldest first.
        QCOMPARE(closed, (QStringList{"S2", "S2", "S1"}));
        const auto numbered =
            f.repository.readClosedShiftsNumbered(QStringLiteral("S2"), TerminalDatabase::registration());
        QCOMPARE(numbered.size(), 2);
        // Both S2 rows have the same times, and the lower id comes first.
        QCOMPARE(numbered.front().id, 81);
        // S4 exists but is still open, so the result is an empty list and not an exception.
        QVERIFY(f.repository.readClosedShiftsNumbered(QStringLiteral("S4"), TerminalDatabase::registration()).isEmpty());
    }

    // The stored text comes back unchanged, blanks included. A blank name is still a value and
    // differs from NULL or a missing row, which both give an empty optional. Deletion and
    // activation are not looked at, unlike when a shift is opened.
    void readsTheSlipPrinter_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("named, untrimmed") << QStringLiteral("UPDATE branch_terminal SET slip_printer = ' Slip 80 '")
                                          << std::optional<QString>(QStringLiteral(" Slip 80 "));
        QTest::newRow("blank kept") << QStringLiteral("UPDATE branch_terminal SET slip_printer = ''")
                                    << std::optional<QString>(QString());
        QTest::newRow("NULL") << QStringLiteral("UPDATE branch_terminal SET slip_printer = NULL")
                              << std::optional<QString>();
        QTest::newRow("deleted and inactive row still read")
            << QStringLiteral("UPDATE branch_terminal SET slip_printer = 'P', deleted_at = 'x', activated = 0")
            << std::optional<QString>(QStringLiteral("P"));
        QTest::newRow("no row") << QStringLiteral("DELETE FROM branch_terminal") << std::optional<QString>();
    }

    void readsTheSlipPrinter()
    {
        QFETCH(QString, change);
        QFETCH(std::optional<QString>, expected);
        ShiftFixture f;
        f.db.exec(change.toStdString());
        QCOMPARE(f.repository.loadSlipPrinter(TerminalDatabase::registration()), expected);
    }

    // Uses the constructor without a clock or a UUID source, so the repository's own defaults are
    // exercised, which the fixture replaces elsewhere. Without the fixture, employee 5 has to be
    // inserted here.
    void theApplicationsRepositoryWritesVersion4Identities()
    {
        TerminalDatabase db;
        db.exec("INSERT INTO employee (id, login_name, branch_id, enabled) VALUES (5, 'thandi.n', 10, 1)");
        SqliteLocalShiftRepository repository(db.database());
        await(repository.ensureOpenShift(cashier(), TerminalDatabase::registration()));

        const QUuid guid(QString::fromStdString(db.value("SELECT guid_shift FROM shift").text()));
        // QUuid turns malformed text into a null value, so this also proves that the stored text
        // can be read back as a UUID.
        QVERIFY(!guid.isNull());
        // QUuid::Random is version 4, and DCE is the variant that goes with it.
        QCOMPARE(guid.version(), QUuid::Random);
        QCOMPARE(guid.variant(), QUuid::DCE);
        // Two calls in a row must differ, since a generator returning a constant could still pass
        // the version and variant checks.
        QVERIFY(SqliteLocalShiftRepository::randomUuid() != SqliteLocalShiftRepository::randomUuid());
    }
};

// As the tests need no window, a QCoreApplication is enough. The moc output has to follow here
// because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestSqliteLocalShiftRepository)
#include "tst_sqlite_local_shift_repository.moc"
