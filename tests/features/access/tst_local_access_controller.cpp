// The access state holder: every transition of the access flow, what it downloads (after a token
// check), what it stamps, what it logs, and how a refused device session ends whatever was shown.

#include "access_controller_fakes.h"
#include "support/await.h"

#include "core/support/logging.h"
#include "features/access/domain/local_access_exceptions.h"
#include "features/shift/domain/local_shift_exceptions.h"

#include <QtTest>

#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

// Runs the access controller against a rig of fakes and checks three things after each action: the
// published states, the ordered list of calls the fakes recorded, and the log records. A test
// first prepares the fakes' answers and errors, then drives the controller and awaits it, because
// the controller reads those answers while it runs. Tests that need start-up behind them clear the
// recorded calls before the action under test. The log is caught by a process-wide message handler
// that is swapped in and out around every run. Stages and optional failures are declared as
// metatypes so that they can be columns of the data tables.
Q_DECLARE_METATYPE(valtora::LocalAccessStage)
Q_DECLARE_METATYPE(std::optional<valtora::LocalAccessFailure>)

namespace {

using Failure = std::optional<LocalAccessFailure>;

// Records of the access logger, so that a test can count "Initial setup synchronization failed.".
struct AccessLogRecord {
    QtMsgType type;
    QString message;
};
// Points at the running test's records without owning them. A plain function pointer serves as the
// message handler and cannot carry the test object, so the target has to be a file-level variable.
std::vector<AccessLogRecord>* accessLog = nullptr;
QtMessageHandler previousHandler = nullptr;

// Takes the access category's messages out of the normal output and hands everything else to the
// handler that was installed before. The category is compared by content, since the logging
// context supplies only a C string and comparing pointers would not compare names.
void captureAccessLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (accessLog && context.category && QByteArray(context.category) == "valtora_pos.local_access") {
        accessLog->push_back({type, message});
        return;
    }
    if (previousHandler) previousHandler(type, context, message);
}

// Counts a record only if it is critical, starts with the setup failure text and has a stack frame
// "#0" on a line of its own. A report logged at a lower level or without its stack therefore
// counts as 0 and fails the test that expects 1.
int setupFailureRecords(const std::vector<AccessLogRecord>& records)
{
    int count = 0;
    for (const auto& record : records) {
        // With the error and the stack of the place that reports it, frame by frame.
        if (record.type == QtCriticalMsg &&
            record.message.startsWith(QLatin1String("Initial setup synchronization failed.")) &&
            record.message.contains(QLatin1String("\n#0 ")))
            ++count;
    }
    return count;
}

// The start-up table expects this same text as the failure detail, so the wording here and the
// constant in that table must change together.
std::exception_ptr unreachable()
{
    return std::make_exception_ptr(std::runtime_error("ERP unreachable: connection refused."));
}

// Turns a state into one line for the failure message of a check, with enumerations as their
// numbers.
const char* describe(const LocalAccessState& state)
{
    // The buffer is static because the caller receives a bare pointer. The text holds until the
    // next call overwrites it, so two results cannot be used side by side.
    static QByteArray text;
    text = QByteArray("stage ") + QByteArray::number(int(state.stage)) + " busy " + QByteArray::number(state.isBusy) +
           " failure " + (state.failure ? QByteArray::number(int(*state.failure)) : QByteArray("none")) +
           " terminal " + (state.terminal ? QByteArray::number(state.terminal->id) : QByteArray("none"));
    return text.constData();
}

// A registered terminal with a cashier signed in and the shift open: the dashboard stage.
void signInToTheDashboard(AccessControllerRig& rig)
{
    // The order matters: initialize finds the terminal through the config row and the
    // registration, and login needs that terminal in the state. Without it, login ends in the
    // unavailable stage. The helper checks nothing itself, so its callers verify that the
    // dashboard was reached.
    rig.config.config = deviceConfig(true);
    rig.access.registration = harbourTerminal();
    rig.access.employee = cashier();
    rig.shifts.shift = openShift();
    await(rig.controller->initialize());
    await(rig.controller->login(QStringLiteral("ana"), QStringLiteral("secret")));
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, once per row. One object serves the whole run, and init and cleanup surround each row,
// so whatever must not leak between rows has to be reset there.
class LocalAccessControllerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsCheckingAndIdle();
    void initializeDecidesTheStage_data();
    void initializeDecidesTheStage();
    void initializeSetsNoBusyFlagAndIsRepeatableFromUnavailable();
    void registerTerminal_data();
    void registerTerminal();
    void retryRepeatsTheDownloadThatFailed_data();
    void retryRepeatsTheDownloadThatFailed();
    void login_data();
    void login();
    void loginWithoutTerminalIsUnavailable();
    void logoutReturnsToSignInAndKeepsTheShiftOpen();
    void refusedSessionLeavesTheDashboard();
    void refusedSessionDropsTheOutcomeOfARunningDownload();
    void closeEndsTheSubscription();

private:
    // Filled through the file-level pointer while a test runs, and read by the tests once the
    // awaited call has ended.
    std::vector<AccessLogRecord> log_;
};

void LocalAccessControllerTest::init()
{
    // Records of the previous row would otherwise be counted again, since the same object is
    // reused. The target is set before the handler is installed, so the handler finds it from its
    // first message on.
    log_.clear();
    accessLog = &log_;
    previousHandler = qInstallMessageHandler(captureAccessLog);
}

void LocalAccessControllerTest::cleanup()
{
    // The earlier handler goes back first, so that no message reaches the capturing one after its
    // target is gone.
    qInstallMessageHandler(previousHandler);
    accessLog = nullptr;
}

void LocalAccessControllerTest::startsCheckingAndIdle()
{
    AccessControllerRig rig;
    // Comparing with a default state shows that there is no terminal, employee, shift or failure
    // yet. The two checks after it pin what that default is, because the comparison alone would
    // still hold if the default stage changed.
    QCOMPARE(rig.controller->state(), LocalAccessState{});
    QCOMPARE(rig.controller->state().stage, LocalAccessStage::checking);
    QVERIFY(!rig.controller->state().isBusy);
}

void LocalAccessControllerTest::initializeDecidesTheStage_data()
{
    QTest::addColumn<bool>("hasConfig");
    QTest::addColumn<bool>("registered");      // the config row names a branch and terminal number
    QTest::addColumn<bool>("terminalFound");   // loadTerminalRegistration answers the terminal
    QTest::addColumn<bool>("hasEmployees");    // hasLocalLoginData
    // Names the one fake that is made to fail in the row; an empty text means that none does.
    QTest::addColumn<QString>("failing");      // "refresh", "bootstrap", "selected", "config", "terminal" or ""
    QTest::addColumn<LocalAccessStage>("stage");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("keepsTerminal");
    QTest::addColumn<QString>("detail");
    // The complete list in order, so an additional, missing or swapped call fails the row.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("setupFailureLogs");

    const QString unreachableText = QStringLiteral("ERP unreachable: connection refused.");
    using S = LocalAccessStage;
    using F = LocalAccessFailure;
    // Failures are written as Failure{...} even when empty, because Qt Test checks each streamed
    // value against the type of its column and a bare enumerator would not match.
    QTest::newRow("no config row: stops at the first check")
        << false << false << false << false << "" << S::checking << Failure{} << false << QString() << QStringList{} << 0;
    QTest::newRow("unregistered: token check, setup download, registration page")
        << true << false << false << false << "" << S::terminalRegistration << Failure{} << false << QString()
        << QStringList{"refresh", "bootstrap:device-7"} << 0;
    QTest::newRow("unregistered, ERP unreachable: setup unavailable with detail")
        << true << false << false << false << "bootstrap" << S::terminalRegistration
        << Failure{F::terminalSetupUnavailable} << false << unreachableText
        << QStringList{"refresh", "bootstrap:device-7"} << 1;
    // The refresh comes before the download and its failure ends the attempt, so
    // "bootstrap:device-7" is absent from the calls. The user sees the same failure as for a
    // failed download, and only the detail text tells them apart.
    QTest::newRow("unregistered, session service down: no download")
        << true << false << false << false << "refresh" << S::terminalRegistration
        << Failure{F::terminalSetupUnavailable} << false << QStringLiteral("The ERP session service is unavailable.")
        << QStringList{"refresh"} << 1;
    QTest::newRow("registered terminal missing locally: invalid terminal, no download")
        << true << true << false << true << "" << S::terminalRegistration << Failure{F::invalidTerminal} << false
        << QString() << QStringList{} << 0;
    // The last run is stamped after the download and only on the way to sign-in. The next row,
    // where the same download fails, has no "lastRun" call.
    QTest::newRow("branch without employees: employee download, then sign-in")
        << true << true << true << false << "" << S::login << Failure{} << true << QString()
        << QStringList{"refresh", "selected:3:31", "lastRun"} << 0;
    QTest::newRow("branch without employees, download fails: terminal kept")
        << true << true << true << false << "selected" << S::terminalRegistration
        << Failure{F::terminalSetupUnavailable} << true << unreachableText
        << QStringList{"refresh", "selected:3:31"} << 1;
    QTest::newRow("branch with employees: no token check, no download, run stamped")
        << true << true << true << true << "" << S::login << Failure{} << true << QString() << QStringList{"lastRun"}
        << 0;
    // A failed local read gives no detail and no setup failure record, unlike a failed download,
    // which gives both.
    QTest::newRow("config row unreadable: unavailable")
        << true << true << true << true << "config" << S::unavailable << Failure{F::database} << false << QString()
        << QStringList{} << 0;
    QTest::newRow("terminal lookup fails: unavailable")
        << true << true << true << true << "terminal" << S::unavailable << Failure{F::database} << false << QString()
        << QStringList{} << 0;
}

void LocalAccessControllerTest::initializeDecidesTheStage()
{
    QFETCH(bool, hasConfig);
    QFETCH(bool, registered);
    QFETCH(bool, terminalFound);
    QFETCH(bool, hasEmployees);
    QFETCH(QString, failing);
    QFETCH(LocalAccessStage, stage);
    QFETCH(Failure, failure);
    QFETCH(bool, keepsTerminal);
    QFETCH(QString, detail);
    QFETCH(QStringList, calls);
    QFETCH(int, setupFailureLogs);

    AccessControllerRig rig;
    if (hasConfig) rig.config.config = deviceConfig(registered);
    if (terminalFound) rig.access.registration = harbourTerminal();
    rig.access.hasEmployees = hasEmployees;
    // Errors are stored as exception pointers for the fakes to raise, and they must be in place
    // before initialize runs.
    if (failing == "refresh") rig.authApi.error = std::make_exception_ptr(NativeAppServiceUnavailableException());
    if (failing == "bootstrap") rig.sync.bootstrapError = unreachable();
    if (failing == "selected") rig.sync.selectedError = unreachable();
    if (failing == "config") rig.config.loadError = std::make_exception_ptr(InvalidConfigRowException("device_id"));
    if (failing == "terminal") rig.access.loadError = std::make_exception_ptr(std::runtime_error("disk I/O error"));

    await(rig.controller->initialize());

    const LocalAccessState& state = rig.controller->state();
    // Checked with the whole state as the message, so that a wrong stage also shows the failure
    // and terminal that came with it.
    QVERIFY2(state.stage == stage, describe(state));
    QCOMPARE(state.failure, failure);
    QVERIFY(!state.isBusy);
    QCOMPARE(state.terminal, keepsTerminal ? std::optional(harbourTerminal()) : std::nullopt);
    // A missing detail is read as an empty text, which lets the table use QString() for rows
    // without one.
    QCOMPARE(state.failureDetail.value_or(QString()), detail);
    // Start-up can reach sign-in at most, so neither an employee nor a shift may be present in any
    // row.
    QVERIFY(!state.employee && !state.shift);
    QCOMPARE(rig.calls, calls);
    QCOMPARE(setupFailureRecords(log_), setupFailureLogs);
    if (calls.contains("lastRun")) {
        QCOMPARE(rig.config.lastRuns.size(), size_t(1));
        QCOMPARE(rig.config.lastRuns.front(), rig.clock.nowUtc());
        // Comparing two QDateTime values compares instants, so a stamp in local time would pass
        // the check above. The time specification has to be checked separately.
        QCOMPARE(rig.config.lastRuns.front().timeSpec(), Qt::UTC);
    }
}

// Start-up fails on a locked database, the error is removed, and a second initialize must reach
// sign-in with no trace of the failure left in the state.
void LocalAccessControllerTest::initializeSetsNoBusyFlagAndIsRepeatableFromUnavailable()
{
    AccessControllerRig rig;
    rig.config.config = deviceConfig(true);
    rig.access.registration = harbourTerminal();
    rig.access.loadError = std::make_exception_ptr(std::runtime_error("database is locked"));
    await(rig.controller->initialize());
    QCOMPARE(rig.controller->state().stage, LocalAccessStage::unavailable);

    // Retry on the unavailable page runs the same decision again.
    rig.access.loadError = nullptr;
    await(rig.controller->initialize());
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    QCOMPARE(rig.controller->state(),
             (LocalAccessState{.stage = LocalAccessStage::login, .terminal = harbourTerminal()}));
    // The list of states is not cleared between the two runs, so this covers the failed start and
    // the repeated one.
    for (const auto& state : rig.states) QVERIFY2(!state.isBusy, describe(state));
}

void LocalAccessControllerTest::registerTerminal_data()
{
    QTest::addColumn<QString>("failing"); // "invalid", "branch", "write", "download" or ""
    QTest::addColumn<LocalAccessStage>("stage");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("hasNewTerminal");
    QTest::addColumn<bool>("hasDetail");
    QTest::addColumn<QStringList>("calls");

    using S = LocalAccessStage;
    using F = LocalAccessFailure;
    // The typed numbers 3 and 2 appear in "register:3:2", while the download that follows is
    // recorded as "selected:3:31". The second number of the download is thus not the typed
    // terminal number.
    QTest::newRow("registered, employees downloaded: sign-in")
        << "" << S::login << Failure{} << true << false << QStringList{"register:3:2", "refresh", "selected:3:31"};
    QTest::newRow("bad numbers: invalid terminal")
        << "invalid" << S::terminalRegistration << Failure{F::invalidTerminal} << false << false
        << QStringList{"register:3:2"};
    QTest::newRow("branch not downloaded: branch not available")
        << "branch" << S::terminalRegistration << Failure{F::branchNotAvailable} << false << false
        << QStringList{"register:3:2"};
    QTest::newRow("write fails: database")
        << "write" << S::terminalRegistration << Failure{F::database} << false << false << QStringList{"register:3:2"};
    // The registration has already succeeded when the download fails, so the terminal stays in the
    // state and a retry can start from it.
    QTest::newRow("employee download fails: registration kept with detail")
        << "download" << S::terminalRegistration << Failure{F::terminalSetupUnavailable} << true << true
        << QStringList{"register:3:2", "refresh", "selected:3:31"};
}

void LocalAccessControllerTest::registerTerminal()
{
    QFETCH(QString, failing);
    QFETCH(LocalAccessStage, stage);
    QFETCH(Failure, failure);
    QFETCH(bool, hasNewTerminal);
    QFETCH(bool, hasDetail);
    QFETCH(QStringList, calls);

    AccessControllerRig rig;
    rig.config.config = deviceConfig(false);
    await(rig.controller->initialize());
    QCOMPARE(rig.controller->state().stage, LocalAccessStage::terminalRegistration);
    // Start-up has already recorded its own refresh and setup download. Clearing all three records
    // leaves only what registering causes.
    rig.calls.clear();
    rig.states.clear();
    log_.clear();

    rig.access.registered = harbourTerminal();
    // The token from start-up has expired meanwhile: the download is preceded by a refresh.
    rig.clock.advance(std::chrono::hours(2));
    if (failing == "invalid") rig.access.registerError = std::make_exception_ptr(InvalidTerminalRegistrationException());
    if (failing == "branch") rig.access.registerError = std::make_exception_ptr(BranchNotAvailableException());
    if (failing == "write") rig.access.registerError = std::make_exception_ptr(std::runtime_error("disk full"));
    if (failing == "download") rig.sync.selectedError = unreachable();

    await(rig.controller->registerTerminal(3, 2));

    // Exactly two states are allowed: the busy one and the outcome. The count is cast because
    // QCOMPARE wants the same type on both sides.
    QCOMPARE(rig.states.size(), size_t(2));
    QCOMPARE(rig.states.front(), (LocalAccessState{.stage = LocalAccessStage::terminalRegistration, .isBusy = true}));
    const LocalAccessState& state = rig.states.back();
    QVERIFY2(state.stage == stage, describe(state));
    QVERIFY(!state.isBusy);
    QCOMPARE(state.failure, failure);
    QCOMPARE(state.terminal, hasNewTerminal ? std::optional(harbourTerminal()) : std::nullopt);
    QCOMPARE(state.failureDetail.has_value(), hasDetail);
    QCOMPARE(rig.calls, calls);
    // Refused numbers are the user's to correct; only a failed download goes to the log.
    QCOMPARE(setupFailureRecords(log_), hasDetail ? 1 : 0);
    // Together with the check above, this shows that the setup failure is the only record in the
    // category, and that refused numbers or a failed write leave none at all.
    QCOMPARE(log_.size(), size_t(hasDetail ? 1 : 0));
    // Registering records no run time; only the start-up check and a sign-in do.
    QVERIFY(rig.config.lastRuns.empty());
}

void LocalAccessControllerTest::retryRepeatsTheDownloadThatFailed_data()
{
    // Selects how start-up fails and what changes before the retry. Names beginning with
    // "heldTerminal" start with a known terminal, the others with an unregistered device.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<LocalAccessStage>("stage");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("hasTerminal");
    QTest::addColumn<QStringList>("calls");

    using S = LocalAccessStage;
    using F = LocalAccessFailure;
    QTest::newRow("failed employee download: repeated for the held terminal")
        << "heldTerminal" << S::login << Failure{} << true << QStringList{"refresh", "selected:3:31"};
    QTest::newRow("failed employee download fails again: terminal kept")
        << "heldTerminalFailsAgain" << S::terminalRegistration << Failure{F::terminalSetupUnavailable} << true
        << QStringList{"refresh", "selected:3:31"};
    QTest::newRow("failed setup download of an unregistered device: repeated")
        << "unregistered" << S::terminalRegistration << Failure{} << false
        << QStringList{"refresh", "bootstrap:device-7"};
    QTest::newRow("recorded terminal found: employee download")
        << "registeredFound" << S::login << Failure{} << true << QStringList{"refresh", "selected:3:31"};
    // The first lookup misses, the setup download brings the terminal, and a second lookup finds
    // it, after which the employees are downloaded. One refresh serves both downloads, so the
    // calls are "refresh", "bootstrap:device-7", "selected:3:31".
    QTest::newRow("recorded terminal arrives with the setup download")
        << "registeredAfterSetup" << S::login << Failure{} << true
        << QStringList{"refresh", "bootstrap:device-7", "selected:3:31"};
    // The setup download is made once. If the terminal is still missing afterwards, the retry ends
    // as an invalid terminal and does not go round again.
    QTest::newRow("recorded terminal still unknown after the setup download")
        << "registeredNeverFound" << S::terminalRegistration << Failure{F::invalidTerminal} << false
        << QStringList{"refresh", "bootstrap:device-7"};
    // Without a config row the retry stops before the token check, so the list of calls is empty.
    QTest::newRow("config row gone: back to the first check")
        << "noConfig" << S::checking << Failure{} << false << QStringList{};
}

void LocalAccessControllerTest::retryRepeatsTheDownloadThatFailed()
{
    QFETCH(QString, situation);
    QFETCH(LocalAccessStage, stage);
    QFETCH(Failure, failure);
    QFETCH(bool, hasTerminal);
    QFETCH(QStringList, calls);

    AccessControllerRig rig;
    // Matched by prefix because two rows share this start and differ only in whether the second
    // download fails too.
    const bool held = situation.startsWith("heldTerminal");
    if (held) {
        // Start-up found the terminal, but its employee download failed: the state keeps it.
        rig.config.config = deviceConfig(true);
        rig.access.registration = harbourTerminal();
        rig.access.hasEmployees = false;
        rig.sync.selectedError = unreachable();
    } else {
        // Start-up's setup download failed: the state holds no terminal.
        rig.config.config = deviceConfig(false);
        rig.sync.bootstrapError = unreachable();
    }
    await(rig.controller->initialize());
    // Confirms the starting point. If start-up had not failed this way, the retry would be tested
    // from the wrong state.
    QCOMPARE(rig.controller->state().failure, Failure{LocalAccessFailure::terminalSetupUnavailable});
    QCOMPARE(rig.controller->state().terminal.has_value(), held);

    rig.calls.clear();
    rig.states.clear();
    rig.sync.bootstrapError = nullptr;
    rig.sync.selectedError = situation == "heldTerminalFailsAgain" ? unreachable() : nullptr;
    if (situation == "registeredFound") {
        rig.config.config = deviceConfig(true);
        rig.access.registration = harbourTerminal();
    } else if (situation == "registeredAfterSetup") {
        rig.config.config = deviceConfig(true);
        // The registration is set by a hook tied to the setup download and not up front, since
        // otherwise the first lookup would find it and the row would equal "registeredFound".
        rig.sync.afterBootstrap = [&rig] { rig.access.registration = harbourTerminal(); };
    } else if (situation == "registeredNeverFound") {
        rig.config.config = deviceConfig(true);
    } else if (situation == "noConfig") {
        rig.config.config.reset();
    }
    // The token from start-up has expired meanwhile: the retry refreshes it before downloading.
    rig.clock.advance(std::chrono::hours(2));

    await(rig.controller->retryTerminalSetupBootstrap());

    QVERIFY(!rig.states.empty());
    // The old failure disappears as soon as the retry begins, but a held terminal stays. Only this
    // first state is pinned; the outcome is read from the controller, so the number of states
    // between them is left open.
    QCOMPARE(rig.states.front(), (LocalAccessState{.stage = LocalAccessStage::terminalRegistration,
                                                   .isBusy = true,
                                                   .terminal = held ? std::optional(harbourTerminal()) : std::nullopt}));
    const LocalAccessState& state = rig.controller->state();
    QVERIFY2(state.stage == stage, describe(state));
    QVERIFY(!state.isBusy);
    QCOMPARE(state.failure, failure);
    QCOMPARE(state.terminal, hasTerminal ? std::optional(harbourTerminal()) : std::nullopt);
    // A detail accompanies a failed download and nothing else. The invalid terminal of
    // "registeredNeverFound" must come without one.
    QCOMPARE(state.failureDetail.has_value(), failure == Failure{LocalAccessFailure::terminalSetupUnavailable});
    QCOMPARE(rig.calls, calls);
}

void LocalAccessControllerTest::login_data()
{
    QTest::addColumn<QString>("failing"); // "credentials", "shift", "stamp" or ""
    QTest::addColumn<LocalAccessStage>("stage");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QStringList>("calls");

    using S = LocalAccessStage;
    using F = LocalAccessFailure;
    // The spaces are part of the check: the name "  Ana " and the password "secret " are joined by
    // a colon, so trimming either one changes the recorded call.
    const QString typed = QStringLiteral("authenticate:  Ana :secret ");
    QTest::newRow("signed in: shift opened, run stamped")
        << "" << S::dashboard << Failure{} << QStringList{typed, "shift:12:31", "lastRun"};
    QTest::newRow("refused: no shift, no stamp")
        << "credentials" << S::login << Failure{F::invalidCredentials} << QStringList{typed};
    QTest::newRow("shift cannot be opened: database")
        << "shift" << S::login << Failure{F::database} << QStringList{typed, "shift:12:31"};
    // By now the shift call has succeeded, yet the state must show neither employee nor shift,
    // because the dashboard is entered only after all three steps.
    QTest::newRow("run time cannot be stamped: database")
        << "stamp" << S::login << Failure{F::database} << QStringList{typed, "shift:12:31", "lastRun"};
}

void LocalAccessControllerTest::login()
{
    QFETCH(QString, failing);
    QFETCH(LocalAccessStage, stage);
    QFETCH(Failure, failure);
    QFETCH(QStringList, calls);

    AccessControllerRig rig;
    rig.config.config = deviceConfig(true);
    rig.access.registration = harbourTerminal();
    await(rig.controller->initialize());
    rig.calls.clear();
    rig.states.clear();
    // Start-up stamps a run of its own when it reaches sign-in, which would spoil the count taken
    // after the login.
    rig.config.lastRuns.clear();

    rig.access.employee = cashier();
    rig.shifts.shift = openShift();
    if (failing == "credentials") rig.access.authenticateError = std::make_exception_ptr(InvalidLocalCredentialsException());
    if (failing == "shift") rig.shifts.error = std::make_exception_ptr(ShiftConfigurationException());
    if (failing == "stamp") rig.config.markError = std::make_exception_ptr(std::runtime_error("readonly database"));

    // Name and password go to the repository exactly as typed.
    await(rig.controller->login(QStringLiteral("  Ana "), QStringLiteral("secret ")));

    QCOMPARE(rig.states.size(), size_t(2));
    QCOMPARE(rig.states.front(),
             (LocalAccessState{.stage = LocalAccessStage::login, .isBusy = true, .terminal = harbourTerminal()}));
    // The whole state is compared, so a refused or failed login must keep the terminal and must
    // not carry an employee, a shift or a detail.
    LocalAccessState expected{.stage = stage, .terminal = harbourTerminal(), .failure = failure};
    if (stage == LocalAccessStage::dashboard) {
        expected.employee = cashier();
        expected.shift = openShift();
    }
    QVERIFY2(rig.controller->state() == expected, describe(rig.controller->state()));
    QCOMPARE(rig.calls, calls);
    // When stamping fails, "lastRun" is still among the recorded calls but no time is stored,
    // which is why calls and times are checked separately.
    QCOMPARE(rig.config.lastRuns.size(), size_t(failing.isEmpty() ? 1 : 0));
    // Failed sign-ins leave no record in the access category, not even when the cause is the
    // database.
    QVERIFY(log_.empty());
}

// Initialize is left out on purpose, so the state holds no terminal. The login must stop before it
// asks the repository to authenticate, which the empty list of calls shows.
void LocalAccessControllerTest::loginWithoutTerminalIsUnavailable()
{
    AccessControllerRig rig;
    await(rig.controller->login(QStringLiteral("ana"), QStringLiteral("secret")));
    QCOMPARE(rig.controller->state(),
             (LocalAccessState{.stage = LocalAccessStage::unavailable, .failure = LocalAccessFailure::database}));
    QVERIFY(rig.calls.isEmpty());
}

void LocalAccessControllerTest::logoutReturnsToSignInAndKeepsTheShiftOpen()
{
    AccessControllerRig rig;
    signInToTheDashboard(rig);
    QCOMPARE(rig.controller->state().stage, LocalAccessStage::dashboard);
    rig.calls.clear();

    // Nothing is awaited here: the state has to be back at sign-in when the call returns, with the
    // employee and shift gone and the terminal kept.
    rig.controller->logout();

    QCOMPARE(rig.controller->state(),
             (LocalAccessState{.stage = LocalAccessStage::login, .terminal = harbourTerminal()}));
    QVERIFY2(rig.calls.isEmpty(), "signing out must write nothing and must not close the shift");
}

void LocalAccessControllerTest::refusedSessionLeavesTheDashboard()
{
    AccessControllerRig rig;
    signInToTheDashboard(rig);
    QCOMPARE(rig.controller->state().stage, LocalAccessStage::dashboard);

    // The state must have changed by the time this call returns. The full comparison also shows
    // that the terminal is dropped, unlike on logout.
    rig.session.invalidate();

    QCOMPARE(rig.controller->state(),
             (LocalAccessState{.stage = LocalAccessStage::checking, .failure = LocalAccessFailure::sessionInvalid}));
}

void LocalAccessControllerTest::refusedSessionDropsTheOutcomeOfARunningDownload()
{
    AccessControllerRig rig;
    rig.config.config = deviceConfig(false);
    await(rig.controller->initialize());
    Latch hold;
    // Keeps the employee download from finishing until the latch is released, which gives the test
    // a moment in the middle of the registration.
    rig.sync.hold = &hold;
    rig.access.registered = harbourTerminal();

    // Not awaited yet. The two checks below confirm that the controller is busy and has reached
    // the download, so that the refusal really falls inside it.
    auto registering = rig.controller->registerTerminal(3, 2);
    QVERIFY(rig.controller->state().isBusy);
    QCOMPARE(rig.calls.back(), QStringLiteral("selected:3:31"));

    // The ERP refuses the device while the employee download runs; when the download then ends,
    // the flow stays stopped at its first check.
    rig.session.invalidate();
    // Released only after the refusal. In the opposite order the download could end first and its
    // outcome would be a regular sign-in. The registration is still awaited to its end, so that a
    // late result would show in the state.
    hold.release();
    await(std::move(registering));

    QCOMPARE(rig.controller->state(),
             (LocalAccessState{.stage = LocalAccessStage::checking, .failure = LocalAccessFailure::sessionInvalid}));
}

// After closing, a refused session must not publish anything. The empty list also shows that
// closing itself publishes no state.
void LocalAccessControllerTest::closeEndsTheSubscription()
{
    AccessControllerRig rig;
    rig.controller->close();
    rig.session.invalidate();
    QVERIFY(rig.states.empty());
    QVERIFY(rig.controller->isClosed());
}

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(LocalAccessControllerTest)
#include "tst_local_access_controller.moc"
