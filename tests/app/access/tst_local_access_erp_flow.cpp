// The whole access flow as the application runs it: the start-up gate and the real wiring over a
// fresh operational database whose config row holds a provisioned device, against erp-sim with the
// demo catalogue. Terminal setup download, registration with its employee download, refused
// sign-ins of every kind, and a sign-in that opens and numbers the terminal's shift.

#include "support/terminal_database.h"
#include "support/await.h"

#include "app/gate/gate_fixture.h"
#include "app/gate/provisioned_terminal.h"

#include "app/app_wiring.h"
#include "core/database/sqlite.h"
#include "features/access/application/local_access_controller.h"
#include "ui/theme/company_theme.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/sync/sync_state.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;

// Lets the test data table hold an optional failure as a column, which addColumn and QFETCH need a
// metatype for.
Q_DECLARE_METATYPE(std::optional<valtora::LocalAccessFailure>)

namespace {

using Failure = std::optional<LocalAccessFailure>;

// The demo's Rosebank branch and its first terminal (every feature).
constexpr qint64 branchId = 1;
constexpr qint64 terminalNo = 1;
// The row id finds the terminal in branch_terminal, whereas terminalNo is the number given at
// registration. Both are 1 here, so mixing them up would go unnoticed.
constexpr qint64 terminalRowId = 1;

// Passwords at bcrypt's limit: the 72-byte one is checked; the 73-byte one, whose first 72 bytes are
// the same (so bcrypt itself would accept it), is refused.
const QByteArray password72(72, 'k');
// Must stay below password72: constants of one source file are initialised in the order they are
// written.
const QByteArray password73 = password72 + "x";

// An employee of the branch, added to the ERP before the employee download.
void putEmployee(ErpSimSync& sync, qint64 id, const QString& loginName, const QString& hash)
{
    // The id is padded to twelve digits to fill the last group, so 901 ends in 000000000901 and
    // each id gets a guid of its own.
    const QString guid = QStringLiteral("00000000-0000-4000-8000-%1").arg(id, 12, 10, QLatin1Char('0'));
    sync.putRow(QStringLiteral("employee"), guid,
                QJsonObject{{QStringLiteral("id"), id},
                            {QStringLiteral("guid_employee"), guid},
                            {QStringLiteral("login_name"), loginName},
                            {QStringLiteral("password"), hash},
                            {QStringLiteral("first_name"), QStringLiteral("Test")},
                            {QStringLiteral("surname"), loginName.trimmed()},
                            {QStringLiteral("branch_id"), branchId},
                            {QStringLiteral("enabled"), 1},
                            {QStringLiteral("administrator"), 0}});
}

QString hashOf(const QByteArray& password)
{
    return QString::fromLatin1(test::bcryptHash(password));
}

// The text lives in a static buffer because QVERIFY2 takes a plain pointer. The next call
// overwrites it, so a result must not be kept.
const char* describe(const LocalAccessState& state)
{
    static QByteArray text;
    text = "stage " + QByteArray::number(int(state.stage)) + " busy " + QByteArray::number(state.isBusy) +
           " failure " + (state.failure ? QByteArray::number(int(*state.failure)) : QByteArray("none")) + " detail " +
           state.failureDetail.value_or(QString()).toUtf8();
    return text.constData();
}

} // namespace

// The slots form one story and run in the order declared. They share one simulator, database and
// gate, and each starts in the stage the one before it left: registration, then login, then a
// signed-in terminal with an open shift. Moving a slot, or running a later one alone, breaks its
// starting conditions.
class LocalAccessErpFlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void setupDownloadLeadsToRegistration();
    void refusedRegistrations_data();
    void refusedRegistrations();
    void registrationDownloadsTheEmployees();
    void refusedSignIns_data();
    void refusedSignIns();
    void signInOpensAndNumbersTheShift();
    void nextSignInReusesTheOpenShift();

private:
    LocalAccessController& controller() const { return wiring_->accessController(); }
    // Runs the operation and answers the state it ends in.
    LocalAccessState settle(QCoro::Task<> operation);
    // The count checks read the result with value_or(-1), so a query that yields no number fails
    // the check instead of passing for zero.
    sqlite::Value value(std::string_view sql, const sqlite::Params& params = {});

    std::unique_ptr<ErpSimulator> erp_;
    std::unique_ptr<test::GateFixture> fixture_;
    std::unique_ptr<OperationalDatabaseGate> gate_;
    // Filled by openGate and not owned here; controller() dereferences it, so it may be used only
    // once initTestCase has opened the gate.
    AppWiring* wiring_ = nullptr;
    QString databasePath_;
};

// The simulator has to be listening and seeded before the gate opens, because opening it starts
// the wiring, whose start-up decision already downloads from the ERP.
void LocalAccessErpFlowTest::initTestCase()
{
    applyCompanyTheme(*qApp, buildCompanyTheme());
    erp_ = std::make_unique<ErpSimulator>();
    QVERIFY(erp_->listen(0));
    seedDemoCatalogue(erp_->sync());
    // The two names differ only in blanks and capitals, and both employees have the same password.
    // Either one alone would match, so the refusal can come only from the name being ambiguous.
    putEmployee(erp_->sync(), 901, QStringLiteral("twin"), hashOf("twin-pass"));
    putEmployee(erp_->sync(), 902, QStringLiteral(" TWIN "), hashOf("twin-pass"));
    // Only the seven leading characters, the hash's version and cost, are replaced. Salt and
    // digest still belong to the right password, which leaves the variant as the reason for the
    // refusal.
    putEmployee(erp_->sync(), 903, QStringLiteral("broken"),
                QStringLiteral("$2x$04$") + hashOf("broken-pass").mid(7)); // an unsupported variant
    putEmployee(erp_->sync(), 904, QStringLiteral("long"), hashOf(password72));

    // A fresh database with only the provisioned device's config row: no branch, no terminal.
    fixture_ = std::make_unique<test::GateFixture>();
    databasePath_ = fixture_->path(QStringLiteral("shared/pos.sqlite3"));
    auto environment = test::provisionedTerminal(*fixture_, databasePath_, *erp_);

    gate_ = std::make_unique<OperationalDatabaseGate>(environment);
    QVERIFY(test::openGate(*gate_, wiring_));
}

void LocalAccessErpFlowTest::cleanupTestCase()
{
    // The gate works on the fixture's database and talks to the simulator, so it is taken down
    // before either of them.
    gate_.reset();
    fixture_.reset();
    erp_.reset();
}

LocalAccessState LocalAccessErpFlowTest::settle(QCoro::Task<> operation)
{
    test::await(std::move(operation));
    // Returned by value, so a caller's state stays as it was when the operation ended, whatever
    // the controller does next.
    return controller().state();
}

sqlite::Value LocalAccessErpFlowTest::value(std::string_view sql, const sqlite::Params& params)
{
    return test::firstValue(*gate_, sql, params);
}

void LocalAccessErpFlowTest::setupDownloadLeadsToRegistration()
{
    // The wiring started the start-up decision; it needs the ERP, so it ends later.
    QTRY_VERIFY_WITH_TIMEOUT(controller().state().stage != LocalAccessStage::checking, 30000);
    const LocalAccessState& state = controller().state();
    // Comparing the whole state demands more than the stage: every field not named here, the
    // failure included, must still have its default value.
    QVERIFY2(state == LocalAccessState{.stage = LocalAccessStage::terminalRegistration}, describe(state));
    // The session was refreshed before the download, and the terminals the device may be
    // registered as are now local.
    QVERIFY(erp_->journal().count(Method::Post, routes::sessionRefresh) >= 1);
    QCOMPARE(erp_->journal().count(Method::Get, routes::syncTerminalBootstrap), 1);
    QVERIFY(value("SELECT COUNT(*) FROM branch_terminal WHERE deleted_at IS NULL").toInt64().value_or(-1) >= 5);
    // No employee is local yet, which shows that those found after registration came with the
    // registration's own download.
    QCOMPARE(value("SELECT COUNT(*) FROM employee").toInt64().value_or(-1), qint64(0));
}

void LocalAccessErpFlowTest::refusedRegistrations_data()
{
    // A zero stands for a field left empty. The last row uses a terminal number that is valid in
    // branch 1, so the failure it expects has to come from the branch.
    QTest::addColumn<qint64>("branch");
    QTest::addColumn<qint64>("terminal");
    QTest::addColumn<Failure>("failure");
    QTest::newRow("no branch typed") << qint64(0) << qint64(1) << Failure{LocalAccessFailure::invalidTerminal};
    QTest::newRow("no terminal typed") << qint64(1) << qint64(0) << Failure{LocalAccessFailure::invalidTerminal};
    QTest::newRow("terminal the branch does not have")
        << qint64(1) << qint64(9) << Failure{LocalAccessFailure::invalidTerminal};
    QTest::newRow("branch not downloaded") << qint64(77) << qint64(1) << Failure{LocalAccessFailure::branchNotAvailable};
}

void LocalAccessErpFlowTest::refusedRegistrations()
{
    QFETCH(qint64, branch);
    QFETCH(qint64, terminal);
    QFETCH(Failure, failure);
    const LocalAccessState state = settle(controller().registerTerminal(branch, terminal));
    QVERIFY2(state.stage == LocalAccessStage::terminalRegistration, describe(state));
    QCOMPARE(state.failure, failure);
    QVERIFY(!state.failureDetail);
    // A refused registration must leave the config row without a branch. That also gives each data
    // row the same starting point, and the successful registration after them too.
    QVERIFY(value("SELECT branch_id FROM config WHERE id = 1").isNull());
}

void LocalAccessErpFlowTest::registrationDownloadsTheEmployees()
{
    const LocalAccessState state = settle(controller().registerTerminal(branchId, terminalNo));
    QVERIFY2(state.stage == LocalAccessStage::login, describe(state));
    QVERIFY(state.terminal);
    QCOMPARE(state.terminal->id, terminalRowId);
    QCOMPARE(state.terminal->branchId, branchId);
    QCOMPARE(state.terminal->terminalNo, terminalNo);
    QCOMPARE(state.terminal->branchName, QStringLiteral("Rosebank"));
    QVERIFY(state.terminal->useDebtor && state.terminal->useLayBuy && state.terminal->useRefund);
    QCOMPARE(value("SELECT branch_id FROM config WHERE id = 1").toInt64().value_or(-1), branchId);
    QCOMPARE(value("SELECT terminal_no FROM config WHERE id = 1").toInt64().value_or(-1), terminalNo);
    // The branch's employees arrived with the selected-terminal download.
    QVERIFY(value("SELECT COUNT(*) FROM employee WHERE branch_id = ? AND enabled = 1", {sqlite::Value(branchId)})
                .toInt64().value_or(-1) >= 4);
    // Guards the 73-byte case below: were this employee missing, that sign-in would be refused as
    // an unknown name, with the same failure, and would prove nothing about the length.
    QVERIFY(!value("SELECT id FROM employee WHERE login_name = 'long'").isNull());
}

// Every row must end in the same failure, so the screen cannot tell a wrong password from an
// unknown or disabled employee. As the outcome does not name the cause, each row is built to have
// a single thing wrong.
void LocalAccessErpFlowTest::refusedSignIns_data()
{
    QTest::addColumn<QString>("loginName");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("wrong password") << "thandi" << QByteArray("thandi2027");
    QTest::newRow("disabled employee with the right password") << "johan" << QByteArray("johan2026");
    QTest::newRow("login name shared by two employees") << "twin" << QByteArray("twin-pass");
    QTest::newRow("unsupported hash variant") << "broken" << QByteArray("broken-pass");
    QTest::newRow("73-byte password") << "long" << password73;
    QTest::newRow("unknown login name") << "nobody" << QByteArray("thandi2026");
    // Passwords are compared with their blanks, unlike login names, which the last test types with
    // blanks around them and still signs in.
    QTest::newRow("password with a trailing blank") << "thandi" << QByteArray("thandi2026 ");
}

void LocalAccessErpFlowTest::refusedSignIns()
{
    QFETCH(QString, loginName);
    QFETCH(QByteArray, password);
    QCOMPARE(controller().state().stage, LocalAccessStage::login);
    const LocalAccessState state = settle(controller().login(loginName, QString::fromUtf8(password)));
    QVERIFY2(state.stage == LocalAccessStage::login, describe(state));
    QCOMPARE(state.failure, Failure{LocalAccessFailure::invalidCredentials});
    QVERIFY(!state.employee && !state.shift);
    // A refusal must leave no trace in the database: no shift is opened and last_run_at stays
    // null, which the successful sign-in later sets.
    QCOMPARE(value("SELECT COUNT(*) FROM shift").toInt64().value_or(-1), qint64(0));
    QVERIFY(value("SELECT last_run_at FROM config WHERE id = 1").isNull());
}

void LocalAccessErpFlowTest::signInOpensAndNumbersTheShift()
{
    const QString branchCode = QString::fromStdString(
        value("SELECT branch_code FROM branch WHERE id = ?", {sqlite::Value(branchId)}).toText().value_or(std::string())).trimmed();
    // Read before signing in, because the sign-in moves the counter on. A counter below 1, or none
    // at all, counts as 1, so the first shift is numbered 1 and the counter then stands at 2.
    const qint64 counter =
        std::max<qint64>(1, value("SELECT current_shift FROM branch_terminal WHERE id = ?", {sqlite::Value(terminalRowId)})
                                .toInt64().value_or(-1));
    // The counter is padded to six digits: a branch code ABC with terminal 1 and counter 1 would
    // give SFTABC1Z-000001.
    const QString expectedNumber =
        QStringLiteral("SFT%1%2Z-%3").arg(branchCode).arg(terminalNo).arg(counter, 6, 10, QLatin1Char('0'));

    // The counterpart of the refused 73-byte password: the same employee gets in with exactly 72
    // bytes.
    const LocalAccessState state = settle(controller().login(QStringLiteral("long"), QString::fromLatin1(password72)));

    QVERIFY2(state.stage == LocalAccessStage::dashboard, describe(state));
    QVERIFY(!state.failure);
    QVERIFY(state.employee && state.shift);
    QCOMPARE(state.employee->id, qint64(904));
    // putEmployee stores the first name Test and uses the login name as surname, hence this
    // display name.
    QCOMPARE(state.employee->displayName, QStringLiteral("Test long"));
    QCOMPARE(state.shift->shiftNo, expectedNumber);
    QCOMPARE(state.shift->branchId, branchId);
    QCOMPARE(state.shift->terminalNo, terminalNo);
    QCOMPARE(state.shift->employeeId, std::optional<qint64>(904));
    QVERIFY(!state.shift->endTime);
    QCOMPARE(value("SELECT current_shift FROM branch_terminal WHERE id = ?", {sqlite::Value(terminalRowId)}).toInt64().value_or(-1),
             counter + 1);
    QCOMPARE(value("SELECT sync_status FROM shift WHERE shift_no = ?", {sqlite::Value(expectedNumber.toStdString())})
                 .toText().value_or(std::string()),
             std::string("PENDING"));
    QVERIFY(!value("SELECT last_run_at FROM config WHERE id = 1").isNull());
}

void LocalAccessErpFlowTest::nextSignInReusesTheOpenShift()
{
    // Copied before logout, which clears the shift from the state. The dereference relies on the
    // previous slot having signed in.
    const LocalShift opened = *controller().state().shift;
    controller().logout();
    // The terminal is taken from the state itself, so what is checked is the rest: logout returns
    // to the login stage with employee, shift and failure gone.
    QCOMPARE(controller().state(),
             (LocalAccessState{.stage = LocalAccessStage::login, .terminal = controller().state().terminal}));

    // Another cashier, name typed with blanks and in capitals, works in the same shift.
    const LocalAccessState state = settle(controller().login(QStringLiteral("  THANDI "), QStringLiteral("thandi2026")));
    QVERIFY2(state.stage == LocalAccessStage::dashboard, describe(state));
    QCOMPARE(state.employee->loginName, QStringLiteral("thandi"));
    // The whole shift must be equal, including its employee: it still belongs to 904, who opened
    // it, although another cashier is now signed in.
    QCOMPARE(state.shift, std::optional(opened));
    QCOMPARE(value("SELECT COUNT(*) FROM shift").toInt64().value_or(-1), qint64(1));
}

// Creates the application object before any slot runs; initTestCase needs it when it applies the
// theme to qApp.
QTEST_MAIN(LocalAccessErpFlowTest)
#include "tst_local_access_erp_flow.moc"
