/*
 * Exercises SqliteLocalAccessRepository end to end: loading and registering a terminal, telling
 * whether a branch has login data, and signing employees in. Test functions build their own
 * TerminalDatabase, bend its seeded rows with SQL, construct the repository on it and wait for the
 * asynchronous result with await. Table-driven cases get that SQL and the expected result from the
 * _data function of the same name. Sign-in tests that care about bcrypt pass recordingCheck to the
 * repository, which reports through two file-wide atomics that init resets before the next case.
 */
#include "support/terminal_database.h"

#include "core/database/schema_fingerprint.h"
#include "features/access/data/bcrypt_password_check.h"
#include "features/access/data/sqlite_local_access_repository.h"
#include "features/access/domain/local_access_exceptions.h"
#include "support/await.h"

#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <optional>

using namespace valtora;
using valtora::test::TerminalDatabase;
using valtora::test::await;
using valtora::test::bcryptHash;

// Test table columns carry their values through QMetaType. The macro specialises a Qt template, so
// it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<TerminalRegistration>)

namespace {

// The real bcrypt check, counted, with the thread it ran on: tests see whether bcrypt ran at all
// and that it ran off the calling thread.
std::atomic<int> checksRun{0};
// Atomic because a worker thread writes it and the test thread reads it. The pointer is only
// compared, never dereferenced, so it does not matter whether that thread still exists by then.
std::atomic<QThread*> checkThread{nullptr};

// Handed to the repository as its optional second constructor argument. It delegates to the real
// check, so results stay genuine and only the bookkeeping is added.
bool recordingCheck(const QByteArray& passwordUtf8, const QByteArray& storedHash)
{
    // Counted before the check runs, so a call that throws is still counted.
    ++checksRun;
    checkThread = QThread::currentThread();
    return bcrypt::passwordMatches(passwordUtf8, storedHash);
}

// Bridges bcryptHash, which gives a QByteArray, to the std::string that addEmployee and bound SQL
// parameters are given here.
std::string text(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// What a refused sign-in looked like: refused as credentials, or with which other failure.
enum class Outcome { signedIn, refused, otherFailure };

// Turns the exception contract into a value, so a table row can expect it and QCOMPARE can check
// it. The specific handler must come before the catch-all: a database fault then shows up as
// otherFailure and cannot pass for a refused password.
Outcome signIn(SqliteLocalAccessRepository& repository, const QString& name, const QString& password)
{
    try {
        await(repository.authenticateEmployee(name, password));
        return Outcome::signedIn;
    } catch (const InvalidLocalCredentialsException&) {
        return Outcome::refused;
    } catch (...) {
        return Outcome::otherFailure;
    }
}

// Keeps the two refusals of registerTerminal apart from each other and from unexpected failures,
// which land in other.
enum class RegistrationFailure { none, invalidTerminal, branchNotAvailable, other };

// Same idea as signIn, for registration: the returned registration is dropped and only the way the
// call ended is kept.
RegistrationFailure registrationFailureOf(SqliteLocalAccessRepository& repository, qint64 branchId, qint64 terminalNo)
{
    try {
        await(repository.registerTerminal(branchId, terminalNo));
        return RegistrationFailure::none;
    } catch (const InvalidTerminalRegistrationException&) {
        return RegistrationFailure::invalidTerminal;
    } catch (const BranchNotAvailableException&) {
        return RegistrationFailure::branchNotAvailable;
    } catch (...) {
        return RegistrationFailure::other;
    }
}

// The columns registration writes on the terminal row and the config row, to prove nothing moved.
QString terminalAndConfigState(TerminalDatabase& db)
{
    QStringList parts;
    // Ordering by id keeps the sequence fixed, so two snapshots of unchanged tables give the same
    // string.
    for (const auto& row : db.connection().query("SELECT id, activated, updated_at, updated_by, sync_status, "
                                                 "sync_version, last_modified_source, sync_error "
                                                 "FROM branch_terminal ORDER BY id")) {
        // NULL becomes the word NULL, which keeps it distinct from empty text in the joined
        // string.
        for (const auto& value : row.values())
            parts << QString::fromStdString(value.toText().value_or("NULL"));
    }
    // An empty config table adds no parts, so a config row inserted by a failed registration would
    // lengthen the string and be noticed.
    for (const auto& row : db.connection().query("SELECT branch_id, terminal_no, updated_at FROM config")) {
        for (const auto& value : row.values())
            parts << QString::fromStdString(value.toText().value_or("NULL"));
    }
    return parts.join(u'|');
}

} // namespace

// Placed after the unnamed namespace closes, because the macro needs global scope and both enums
// must already be defined.
Q_DECLARE_METATYPE(RegistrationFailure)
Q_DECLARE_METATYPE(Outcome)

class TestSqliteLocalAccessRepository : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for table-driven ones, before each row.
    // Without the reset, a row expecting one bcrypt run would also see the runs of earlier rows.
    void init()
    {
        checksRun = 0;
        checkThread = nullptr;
    }

    // ---- loadTerminalRegistration ----

    void loadsTheRegisteredTerminal_data()
    {
        // SQL applied to the seeded database before loading; an empty string leaves the seed as it
        // is.
        QTest::addColumn<QString>("change");
        QTest::addColumn<std::optional<TerminalRegistration>>("expected");

        const TerminalRegistration seeded = TerminalDatabase::registration();
        QTest::newRow("seeded terminal") << QString() << std::optional(seeded);
        QTest::newRow("activated is not consulted")
            << QStringLiteral("UPDATE branch_terminal SET activated = 0") << std::optional(seeded);
        // From here on, a terminal that is not fully recorded, or whose terminal or branch row is
        // gone or marked deleted, must load as an empty optional and not as an error.
        QTest::newRow("no config row") << QStringLiteral("DELETE FROM config") << std::optional<TerminalRegistration>();
        QTest::newRow("nothing recorded") << QStringLiteral("UPDATE config SET branch_id = NULL, terminal_no = NULL")
                                          << std::optional<TerminalRegistration>();
        QTest::newRow("terminal number not recorded")
            << QStringLiteral("UPDATE config SET terminal_no = NULL") << std::optional<TerminalRegistration>();
        // Config then points at terminal 3, for which the seed has no row; its terminal has number
        // 2.
        QTest::newRow("terminal row missing")
            << QStringLiteral("UPDATE config SET terminal_no = 3") << std::optional<TerminalRegistration>();
        QTest::newRow("terminal row deleted") << QStringLiteral("UPDATE branch_terminal SET deleted_at = '2024-01-01'")
                                              << std::optional<TerminalRegistration>();
        QTest::newRow("branch deleted") << QStringLiteral("UPDATE branch SET deleted_at = '2024-01-01'")
                                        << std::optional<TerminalRegistration>();
        QTest::newRow("branch missing") << QStringLiteral("DELETE FROM branch")
                                        << std::optional<TerminalRegistration>();

        // A missing branch name does not hide the terminal: NULL and blanks both load as an empty
        // name, with the other fields unchanged.
        TerminalRegistration blankName = seeded;
        blankName.branchName = QString();
        QTest::newRow("branch name NULL")
            << QStringLiteral("UPDATE branch SET branch_name = NULL") << std::optional(blankName);
        QTest::newRow("branch name blank")
            << QStringLiteral("UPDATE branch SET branch_name = '   '") << std::optional(blankName);

        // The first row below clears only use_debtor and use_refund yet expects all three off, so
        // it relies on use_lay_buy being off in the seed.
        TerminalRegistration allOff = seeded;
        allOff.useDebtor = allOff.useLayBuy = allOff.useRefund = false;
        QTest::newRow("switches 0") << QStringLiteral("UPDATE branch_terminal SET use_debtor = 0, use_refund = 0")
                                    << std::optional(allOff);
        QTest::newRow("switches NULL")
            << QStringLiteral("UPDATE branch_terminal SET use_debtor = NULL, use_lay_buy = NULL, use_refund = NULL")
            << std::optional(allOff);
        // Values the CHECK constraints keep out of the schema can still arrive in an older file.
        QTest::newRow("switches 2 and empty")
            << QStringLiteral("PRAGMA ignore_check_constraints = ON;"
                              "UPDATE branch_terminal SET use_debtor = 2, use_lay_buy = '', use_refund = 'yes'")
            << std::optional(allOff);
        // The counterpart of allOff: only use_lay_buy is switched on here, so the other two must
        // already be on in the seed.
        TerminalRegistration allOn = seeded;
        allOn.useDebtor = allOn.useLayBuy = allOn.useRefund = true;
        QTest::newRow("switches 1") << QStringLiteral("UPDATE branch_terminal SET use_lay_buy = 1")
                                    << std::optional(allOn);
    }

    void loadsTheRegisteredTerminal()
    {
        QFETCH(QString, change);
        QFETCH(std::optional<TerminalRegistration>, expected);
        TerminalDatabase db;
        // Runs before the repository exists, so the repository first meets the database in its
        // altered state.
        if (!change.isEmpty()) db.exec(change.toStdString());
        SqliteLocalAccessRepository repository(db.database());

        const auto loaded = await(repository.loadTerminalRegistration());
        // Must come before the dereference below. A failing QCOMPARE leaves the function, so
        // *loaded is reached only when both optionals agree on having a value.
        QCOMPARE(loaded.has_value(), expected.has_value());
        if (expected) QVERIFY2(*loaded == *expected, qPrintable(loaded->branchName));
    }

    // ---- registerTerminal ----

    void refusesRegistrations_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("branchId");
        QTest::addColumn<qint64>("terminalNo");
        QTest::addColumn<RegistrationFailure>("expected");

        // Short names for the two expected failures, to keep the rows readable. Which one applies
        // depends on the order of checks: numbers first, then the branch, then the terminal row.
        const auto invalid = RegistrationFailure::invalidTerminal;
        const auto unavailable = RegistrationFailure::branchNotAvailable;
        QTest::newRow("branch 0") << QString() << qint64(0) << qint64(2) << invalid;
        QTest::newRow("terminal 0") << QString() << qint64(10) << qint64(0) << invalid;
        QTest::newRow("negative branch") << QString() << qint64(-10) << qint64(2) << invalid;
        QTest::newRow("negative terminal") << QString() << qint64(10) << qint64(-2) << invalid;
        // The numbers are checked before the branch: an unknown branch with terminal 0 is invalid.
        QTest::newRow("unknown branch, terminal 0") << QString() << qint64(99) << qint64(0) << invalid;
        QTest::newRow("unknown branch") << QString() << qint64(99) << qint64(2) << unavailable;
        // The numbers 10 and 2 are those of the seeded terminal, so the deletion is the only
        // reason left to refuse.
        QTest::newRow("deleted branch") << QStringLiteral("UPDATE branch SET deleted_at = '2024-01-01'") << qint64(10)
                                        << qint64(2) << unavailable;
        QTest::newRow("unknown terminal") << QString() << qint64(10) << qint64(3) << invalid;
        QTest::newRow("deleted terminal row") << QStringLiteral("UPDATE branch_terminal SET deleted_at = '2024-01-01'")
                                              << qint64(10) << qint64(2) << invalid;
        // A terminal row counts only with a non-blank guid_branch_terminal. The rows that follow
        // go through the ways it can be blank, and each gives the same failure as a terminal that
        // does not exist.
        QTest::newRow("ERP identity NULL") << QStringLiteral("UPDATE branch_terminal SET guid_branch_terminal = NULL")
                                           << qint64(10) << qint64(2) << invalid;
        QTest::newRow("ERP identity empty") << QStringLiteral("UPDATE branch_terminal SET guid_branch_terminal = ''")
                                            << qint64(10) << qint64(2) << invalid;
        QTest::newRow("ERP identity blanks")
            << QStringLiteral("UPDATE branch_terminal SET guid_branch_terminal = '   '") << qint64(10) << qint64(2)
            << invalid;
        // char(9, 10, 32) is a tab, a newline and a space. SQLite's one-argument trim() strips
        // spaces only, so a blank test built on it alone would let this value through.
        QTest::newRow("ERP identity tab and newline")
            << QStringLiteral("UPDATE branch_terminal SET guid_branch_terminal = char(9, 10, 32)") << qint64(10)
            << qint64(2) << invalid;
        // Branch 11 is valid and terminal number 2 exists, but under branch 10. The lookup has to
        // match both numbers on the same row.
        QTest::newRow("terminal of another branch")
            << QStringLiteral("INSERT INTO branch (id, branch_code, branch_name) VALUES (11, 'CPT', 'Cape')")
            << qint64(11) << qint64(2) << invalid;
    }

    void refusesRegistrations()
    {
        QFETCH(QString, change);
        QFETCH(qint64, branchId);
        QFETCH(qint64, terminalNo);
        QFETCH(RegistrationFailure, expected);
        TerminalDatabase db;
        if (!change.isEmpty()) db.exec(change.toStdString());
        // Taken after the row's own SQL and before the call, so the comparison at the end sees
        // only what registerTerminal did.
        const QString before = terminalAndConfigState(db);
        SqliteLocalAccessRepository repository(db.database());

        QCOMPARE(registrationFailureOf(repository, branchId, terminalNo), expected);
        // A refusal must leave no trace, neither on the terminal row nor in config.
        QCOMPARE(terminalAndConfigState(db), before);
    }

    // Puts the terminal row into the opposite of the expected state first, so each value checked
    // later has to come from the registration itself. deleted_by is filled while deleted_at stays
    // untouched: the row still counts as live, and the leftover name must be cleared.
    void registrationMarksTheTerminalForUploadAndRecordsIt()
    {
        TerminalDatabase db;
        db.exec(R"sql(
UPDATE branch_terminal SET activated = 0, sync_status = 'SYNCED', last_modified_source = 'SERVER',
       sync_error = 'an earlier upload failed', deleted_by = 'someone';
UPDATE config SET branch_id = NULL, terminal_no = NULL;
)sql");
        SqliteLocalAccessRepository repository(db.database());

        const TerminalRegistration registered = await(repository.registerTerminal(10, 2));

        // The result describes the same terminal as the seed, although config held no numbers when
        // the call was made.
        QVERIFY(registered == TerminalDatabase::registration());
        const auto row = db.connection()
                             .query(R"sql(
SELECT activated, updated_at, updated_by, deleted_at, deleted_by, sync_status, sync_version, last_modified_source,
       sync_error, datetime('now', 'localtime') AS local_now
  FROM branch_terminal WHERE id = 20)sql")
                             .front();
        QCOMPARE(row["activated"].integer(), 1);
        QCOMPARE(row["updated_by"].text(), std::string("VALTORA_POS"));
        QVERIFY(row["deleted_at"].isNull());
        QVERIFY(row["deleted_by"].isNull());
        QCOMPARE(row["sync_status"].text(), std::string("PENDING"));
        // The version goes up by one from its seeded value;
        // registrationTakesTheFirstTerminalRowKnownToTheErp shows the same step from 0 to 1.
        QCOMPARE(row["sync_version"].integer(), 5);
        QCOMPARE(row["last_modified_source"].text(), std::string("TERMINAL"));
        QVERIFY(row["sync_error"].isNull());
        // SQLite's local time text, "YYYY-MM-DD HH:MM:SS", written by this registration.
        const QString updatedAt = QString::fromStdString(row["updated_at"].text());
        // Checks the shape only. The anchors rule out a "T" separator, fractions of a second and a
        // zone suffix, so "2024-05-01T10:00:00Z" would fail.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                     .match(updatedAt)
                     .hasMatch(),
                 qPrintable(updatedAt));
        QVERIFY(updatedAt != QStringLiteral("2000-01-01 00:00:00"));

        // Config is treated as a single row; front() would be invalid on an empty result.
        const auto config = db.connection().query("SELECT branch_id, terminal_no, updated_at FROM config").front();
        QCOMPARE(config["branch_id"].integer(), 10);
        QCOMPARE(config["terminal_no"].integer(), 2);
        QVERIFY(config["updated_at"].text() != "2000-01-01 00:00:00");

        // Closes the circle: what registration wrote to config must lead loadTerminalRegistration
        // back to the same terminal.
        const auto loaded = await(repository.loadTerminalRegistration());
        QVERIFY(loaded.has_value());
        QVERIFY(*loaded == registered);
    }

    // Three rows share branch 10 and terminal number 2. Row 31 comes first but has a blank
    // identity and is skipped, row 32 is the lowest id with an identity and is taken, and row 33
    // must stay as it was.
    void registrationTakesTheFirstTerminalRowKnownToTheErp()
    {
        TerminalDatabase db;
        db.exec(R"sql(
DELETE FROM branch_terminal;
INSERT INTO branch_terminal (id, branch_id, terminal_no, guid_branch_terminal, sync_version) VALUES
  (31, 10, 2, ' ', 0), (32, 10, 2, 'bt-32', 0), (33, 10, 2, 'bt-33', 0);
)sql");
        SqliteLocalAccessRepository repository(db.database());

        QCOMPARE(await(repository.registerTerminal(10, 2)).id, 32);
        // Each state reads id:sync_version:activated, so "32:1:1" is the registered row and the
        // two others keep 0:0. The inner query sorts first, which puts the joined text in id
        // order.
        QCOMPARE(
            db.value("SELECT group_concat(state) FROM (SELECT id || ':' || sync_version || ':' || activated AS state "
                     "FROM branch_terminal ORDER BY id)")
                .text(),
            std::string("31:0:0,32:1:1,33:0:0"));
    }

    // With no config row to record the numbers in, the call must fail as a whole. The snapshot
    // would differ if the changes to branch_terminal outlived the failure.
    void registrationWithoutAConfigRowIsRolledBack()
    {
        TerminalDatabase db;
        db.exec("DELETE FROM config");
        const QString before = terminalAndConfigState(db);
        SqliteLocalAccessRepository repository(db.database());

        QVERIFY_THROWS_EXCEPTION(StateError, await(repository.registerTerminal(10, 2)));
        QCOMPARE(terminalAndConfigState(db), before);
        // SQLite does not nest BEGIN, so a transaction left open here would make the next one on
        // this connection fail.
        QVERIFY(!db.connection().inTransaction());
    }

    // ---- hasLocalLoginData ----

    void tellsWhetherTheBranchHasLoginData_data()
    {
        // One or more VALUES tuples in the order id, login_name, branch_id, enabled, deleted_at.
        // An empty string means no employees at all.
        QTest::addColumn<QString>("employees");
        QTest::addColumn<qint64>("branchId");
        QTest::addColumn<bool>("expected");

        QTest::newRow("enabled employee") << QStringLiteral("(1, 'a', 10, 1, NULL)") << qint64(10) << true;
        // One enabled, undeleted employee of the branch is enough, whatever the others look like.
        QTest::newRow("enabled among disabled")
            << QStringLiteral("(1, 'a', 10, 0, NULL), (2, 'b', 10, 1, NULL)") << qint64(10) << true;
        QTest::newRow("disabled only") << QStringLiteral("(1, 'a', 10, 0, NULL)") << qint64(10) << false;
        QTest::newRow("deleted only") << QStringLiteral("(1, 'a', 10, 1, '2024-01-01')") << qint64(10) << false;
        QTest::newRow("another branch") << QStringLiteral("(1, 'a', 11, 1, NULL)") << qint64(10) << false;
        QTest::newRow("nobody") << QString() << qint64(10) << false;
    }

    void tellsWhetherTheBranchHasLoginData()
    {
        QFETCH(QString, employees);
        QFETCH(qint64, branchId);
        QFETCH(bool, expected);
        TerminalDatabase db;
        // An INSERT with nothing after VALUES is a syntax error, so the case without employees
        // skips the statement.
        if (!employees.isEmpty()) {
            db.exec("INSERT INTO employee (id, login_name, branch_id, enabled, deleted_at) VALUES " +
                    employees.toStdString());
        }
        SqliteLocalAccessRepository repository(db.database());
        QCOMPARE(await(repository.hasLocalLoginData(branchId)), expected);
    }

    void branchesBelowOneHaveNoLoginDataWithoutAQuery_data()
    {
        QTest::addColumn<qint64>("branchId");
        QTest::newRow("0") << qint64(0);
        QTest::newRow("-1") << qint64(-1);
    }

    void branchesBelowOneHaveNoLoginDataWithoutAQuery()
    {
        QFETCH(qint64, branchId);
        TerminalDatabase db;
        // Employees of branch 0 exist, and the database is closed: an answer from a query would
        // either be true or fail.
        db.exec("INSERT INTO employee (id, login_name, branch_id, enabled) VALUES (1, 'a', 0, 1), (2, 'b', -1, 1)");
        SqliteLocalAccessRepository repository(db.database());
        // Closed only after the insert, which needs the connection open.
        db.database().close();
        QCOMPARE(await(repository.hasLocalLoginData(branchId)), false);
    }

    // ---- authenticateEmployee ----

    void signsInWithTheLoginNameTypedLoosely_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("as stored, trimmed") << QStringLiteral("Cashier1");
        QTest::newRow("blanks around") << QStringLiteral("  Cashier1 ");
        QTest::newRow("upper case") << QStringLiteral("CASHIER1");
        QTest::newRow("lower case with tab") << QStringLiteral("\tcashier1");
    }

    // The stored name has blanks at both ends and mixed case, so trimming or case folding has to
    // happen on both sides: "\tcashier1" and " Cashier1 " must meet as the same name.
    void signsInWithTheLoginNameTypedLoosely()
    {
        QFETCH(QString, typed);
        TerminalDatabase db;
        db.addEmployee(7, " Cashier1 ", text(bcryptHash("secret")));
        // Covers the display name as well: the padded first name is trimmed and the NULL middle
        // name leaves no double space, giving "Thandi Nkosi".
        db.exec("UPDATE employee SET first_name = ' Thandi ', middle_name = NULL, surname = 'Nkosi' WHERE id = 7");
        SqliteLocalAccessRepository repository(db.database(), &recordingCheck);

        const LocalEmployee employee = await(repository.authenticateEmployee(typed, QStringLiteral("secret")));

        QCOMPARE(employee.id, 7);
        QCOMPARE(employee.loginName, QStringLiteral(" Cashier1 ")); // as stored
        QCOMPARE(employee.displayName, QStringLiteral("Thandi Nkosi"));
        QCOMPARE(checksRun.load(), 1);
    }

    // Name parts are trimmed, blank or NULL ones are dropped, and the rest are joined with single
    // spaces.
    void namesTheEmployee_data()
    {
        QTest::addColumn<QString>("names"); // first_name, middle_name, surname as SQL
        QTest::addColumn<QString>("expected");
        QTest::newRow("all three") << QStringLiteral("'Ana', 'Maria', 'Lopez'") << QStringLiteral("Ana Maria Lopez");
        QTest::newRow("trimmed") << QStringLiteral("'  Ana ', ' Maria', 'Lopez  '")
                                 << QStringLiteral("Ana Maria Lopez");
        QTest::newRow("middle missing") << QStringLiteral("'Ana', NULL, 'Lopez'") << QStringLiteral("Ana Lopez");
        QTest::newRow("middle blank") << QStringLiteral("'Ana', '   ', 'Lopez'") << QStringLiteral("Ana Lopez");
        QTest::newRow("surname only") << QStringLiteral("NULL, '', 'Lopez'") << QStringLiteral("Lopez");
        // With no usable part the login name stands in, blanks included: the expected text is "
        // ana.l ", not "ana.l".
        QTest::newRow("none: login as stored") << QStringLiteral("NULL, ' ', ''") << QStringLiteral(" ana.l ");
    }

    void namesTheEmployee()
    {
        QFETCH(QString, names);
        QFETCH(QString, expected);
        TerminalDatabase db;
        // The names are spliced in as SQL text because they contain literals such as NULL, which a
        // bound text parameter could not express. The hash is bound as usual.
        db.execute("INSERT INTO employee (id, login_name, password, enabled, first_name, middle_name, surname) "
                   "VALUES (3, ' ana.l ', ?, 1, " +
                       names.toStdString() + ")",
                   {text(bcryptHash("pw"))});
        SqliteLocalAccessRepository repository(db.database());
        QCOMPARE(await(repository.authenticateEmployee(QStringLiteral("ana.l"), QStringLiteral("pw"))).displayName,
                 expected);
    }

    // Each row must end as a refusal, and bcryptRuns tells how far it got: 0 when the name, the
    // account, the stored hash or the password length already decided it, 1 when bcrypt itself
    // said no.
    void refusesSignIns_data()
    {
        QTest::addColumn<QString>("change"); // SQL run after employee 7 " Cashier1 " with password "secret"
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("bcryptRuns"); // whether the expensive check was reached

        const QString name = QStringLiteral("cashier1");
        const QString right = QStringLiteral("secret");
        // Differs from the right password in case only. Names are folded, passwords are not.
        QTest::newRow("wrong password") << QString() << name << QStringLiteral("Secret") << 1;
        QTest::newRow("empty name") << QString() << QString() << right << 0;
        QTest::newRow("blank name") << QString() << QStringLiteral("   ") << right << 0;
        QTest::newRow("empty password") << QString() << name << QString() << 0;
        QTest::newRow("unknown name") << QString() << QStringLiteral("cashier2") << right << 0;
        QTest::newRow("disabled") << QStringLiteral("UPDATE employee SET enabled = 0") << name << right << 0;
        QTest::newRow("deleted") << QStringLiteral("UPDATE employee SET deleted_at = '2024-01-01'") << name << right
                                 << 0;
        // Employee 8 gets a copy of the same hash, so the typed password fits both rows. The
        // sign-in is refused because the name no longer points to one person.
        QTest::newRow("name shared by case")
            << QStringLiteral("INSERT INTO employee (id, login_name, password, enabled) "
                              "SELECT 8, 'CASHIER1', password, 1 FROM employee WHERE id = 7")
            << name << right << 0;
        QTest::newRow("name shared by blanks")
            << QStringLiteral("INSERT INTO employee (id, login_name, password, enabled) "
                              "SELECT 8, 'cashier1   ', password, 1 FROM employee WHERE id = 7")
            << name << right << 0;
        // substr counts from 1, so position 5 is the first character after the four-character
        // prefix. Only the variant marker changes; cost, salt and digest stay intact.
        QTest::newRow("$2x$ hash") << QStringLiteral("UPDATE employee SET password = '$2x$' || substr(password, 5)")
                                   << name << right << 0;
        QTest::newRow("$2$ hash") << QStringLiteral("UPDATE employee SET password = '$2$' || substr(password, 5)")
                                  << name << right << 0;
        // Position 7 is the "$" after the two cost digits. bcrypt costs run from 4 to 31, so 03
        // and 32 sit just outside each end.
        QTest::newRow("cost 03") << QStringLiteral("UPDATE employee SET password = '$2b$03' || substr(password, 7)")
                                 << name << right << 0;
        QTest::newRow("cost 32") << QStringLiteral("UPDATE employee SET password = '$2b$32' || substr(password, 7)")
                                 << name << right << 0;
        // Besides the missing leading zero, this leaves the hash at 59 characters, where a bcrypt
        // hash has 60.
        QTest::newRow("cost 4 written with one digit")
            << QStringLiteral("UPDATE employee SET password = '$2b$4' || substr(password, 7)") << name << right << 0;
        QTest::newRow("one character short")
            << QStringLiteral("UPDATE employee SET password = substr(password, 1, 59)") << name << right << 0;
        QTest::newRow("one character long")
            << QStringLiteral("UPDATE employee SET password = password || 'a'") << name << right << 0;
        // In many regular expression dialects "$" also matches just before a final newline, so a
        // pattern anchored that way would accept this value.
        QTest::newRow("trailing newline")
            << QStringLiteral("UPDATE employee SET password = password || char(10)") << name << right << 0;
        // The length stays at 60, so only a check of the characters themselves can reject it.
        QTest::newRow("character outside the alphabet")
            << QStringLiteral("UPDATE employee SET password = substr(password, 1, 59) || '!'") << name << right << 0;
        // char(1636) is U+0664, the Arabic-Indic digit four. A digit test that accepts any Unicode
        // digit would read the cost as 04.
        QTest::newRow("non-ASCII digit in the cost")
            << QStringLiteral("UPDATE employee SET password = '$2b$0' || char(1636) || substr(password, 7)") << name
            << right << 0;
        QTest::newRow("no hash") << QStringLiteral("UPDATE employee SET password = NULL") << name << right << 0;
        QTest::newRow("plain text password")
            << QStringLiteral("UPDATE employee SET password = 'secret'") << name << right << 0;
        // bcrypt uses at most 72 bytes of a password, so one byte more is refused up front instead
        // of being cut off.
        QTest::newRow("73 ASCII bytes") << QString() << name << QString(73, u'a') << 0;
        // The limit counts UTF-8 bytes, not characters: U+20AC takes three, so 25 of them make 75
        // bytes.
        QTest::newRow("25 three-byte characters") << QString() << name << QString(25, QChar(0x20AC)) << 0;
        // Passwords are not trimmed the way names are. The blank reaches bcrypt and makes the
        // comparison fail.
        QTest::newRow("trailing blank not in the hash") << QString() << name << QStringLiteral("secret ") << 1;
        QTest::newRow("leading blank not in the hash") << QString() << name << QStringLiteral(" secret") << 1;
        // A check that stopped at the first NUL would see just "secret" and accept it. The refusal
        // shows that the bytes after it count too.
        QTest::newRow("NUL inside the password")
            << QString() << name << QStringLiteral("secret") + QChar(u'\0') + QStringLiteral("x") << 1;
    }

    void refusesSignIns()
    {
        QFETCH(QString, change);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, bcryptRuns);
        TerminalDatabase db;
        // The unchanged employee could sign in with "secret", so each refusal is due to the row's
        // SQL or to what was typed.
        db.addEmployee(7, " Cashier1 ", text(bcryptHash("secret")));
        if (!change.isEmpty()) db.exec(change.toStdString());
        SqliteLocalAccessRepository repository(db.database(), &recordingCheck);

        QCOMPARE(signIn(repository, name, password), Outcome::refused);
        QCOMPARE(checksRun.load(), bcryptRuns);
    }

    // Unlike the early refusals in refusesSignIns, each of these inputs must reach bcrypt,
    // including those that end in a refusal.
    void checksPasswordsAtTheBcryptLimits_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Outcome>("expected");
        const QString ascii72(72, u'p');
        QTest::newRow("72 ASCII bytes") << ascii72 << ascii72 << Outcome::signedIn;
        // 71 correct bytes and a wrong one at position 72: if the last byte were ignored, this
        // would sign in.
        QTest::newRow("72 bytes, last one wrong") << ascii72 << ascii72.left(71) + u'q' << Outcome::refused;
        // 24 three-byte characters are exactly 72 bytes.
        const QString euro72(24, QChar(0x20AC));
        QTest::newRow("72 bytes of three-byte characters") << euro72 << euro72 << Outcome::signedIn;
        QTest::newRow("trailing blank in the hash")
            << QStringLiteral("secret ") << QStringLiteral("secret ") << Outcome::signedIn;
        QTest::newRow("trailing blank missing")
            << QStringLiteral("secret ") << QStringLiteral("secret") << Outcome::refused;
        // The "ñ" takes two bytes in UTF-8, so the typed password has to be encoded the same way
        // as the one hashed in the test.
        QTest::newRow("non-ASCII password")
            << QStringLiteral("contraseña") << QStringLiteral("contraseña") << Outcome::signedIn;
    }

    void checksPasswordsAtTheBcryptLimits()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(Outcome, expected);
        TerminalDatabase db;
        db.addEmployee(7, "cashier1", text(bcryptHash(stored.toUtf8())));
        SqliteLocalAccessRepository repository(db.database(), &recordingCheck);

        QCOMPARE(signIn(repository, QStringLiteral("cashier1"), typed), expected);
        // One run even at exactly 72 bytes shows that the length limit includes 72.
        QCOMPARE(checksRun.load(), 1);
    }

    void acceptsEachSupportedBcryptVariant_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("$2a$") << QStringLiteral("$2a$");
        QTest::newRow("$2b$") << QStringLiteral("$2b$");
        QTest::newRow("$2y$") << QStringLiteral("$2y$");
    }

    void acceptsEachSupportedBcryptVariant()
    {
        QFETCH(QString, prefix);
        TerminalDatabase db;
        QByteArray hash = bcryptHash("secret");
        // Each prefix has four characters, so the replacement keeps the hash length and shifts
        // nothing after it.
        hash.replace(0, 4, prefix.toLatin1()); // for an ASCII password the three variants hash alike
        db.addEmployee(7, "cashier1", text(hash));
        SqliteLocalAccessRepository repository(db.database());

        QCOMPARE(signIn(repository, QStringLiteral("cashier1"), QStringLiteral("secret")), Outcome::signedIn);
        // Shows that the variant is really verified and not just let through on its prefix.
        QCOMPARE(signIn(repository, QStringLiteral("cashier1"), QStringLiteral("secreT")), Outcome::refused);
    }

    void checksThePasswordOffTheCallingThread()
    {
        TerminalDatabase db;
        db.addEmployee(7, "cashier1", text(bcryptHash("secret")));
        SqliteLocalAccessRepository repository(db.database(), &recordingCheck);

        await(repository.authenticateEmployee(QStringLiteral("cashier1"), QStringLiteral("secret")));

        // Needed before the next check: a null pointer also differs from the current thread, so
        // that check would pass even if bcrypt had never run.
        QVERIFY(checkThread.load() != nullptr);
        QVERIFY2(checkThread.load() != QThread::currentThread(), "bcrypt ran on the calling (UI) thread");
    }

    void signsInWhateverTheEmployeesBranch()
    {
        // The employee's branch is not compared with the registered terminal's branch.
        TerminalDatabase db;
        // Branch 99 is the number refusesRegistrations uses as an unknown branch, so the sign-in
        // depends neither on a match with the terminal nor on the branch being there.
        db.execute(
            "INSERT INTO employee (id, login_name, password, branch_id, enabled) VALUES (9, 'visitor', ?, 99, 1)",
            {text(bcryptHash("secret"))});
        SqliteLocalAccessRepository repository(db.database());
        QCOMPARE(await(repository.authenticateEmployee(QStringLiteral("visitor"), QStringLiteral("secret"))).id, 9);
    }

    // Name and password are right and only branch_id is unusable: SQLite keeps 'north' as text
    // even in an ordinary integer column. Reporting this as wrong credentials would hide damaged
    // data, so a std::logic_error must come through instead.
    void aMalformedEmployeeRowIsADataFaultNotARefusal()
    {
        TerminalDatabase db;
        db.addEmployee(7, "cashier1", text(bcryptHash("secret")));
        db.exec("UPDATE employee SET branch_id = 'north' WHERE id = 7");
        SqliteLocalAccessRepository repository(db.database(), &recordingCheck);

        QVERIFY_THROWS_EXCEPTION(std::logic_error, await(repository.authenticateEmployee(QStringLiteral("cashier1"),
                                                                                         QStringLiteral("secret"))));
        // The row is found to be malformed before any bcrypt work is spent on it.
        QCOMPARE(checksRun.load(), 0);
    }
};

// Generates a main with a QCoreApplication, so the tests run without a display. The moc output has
// to be included after the class, because a Q_OBJECT class defined in a .cpp file has no header
// for moc to process.
QTEST_GUILESS_MAIN(TestSqliteLocalAccessRepository)
#include "tst_sqlite_local_access_repository.moc"
