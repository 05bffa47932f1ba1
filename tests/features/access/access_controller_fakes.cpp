/*
 * Scripts what the access controller gets from its repositories, downloads and session endpoint. A
 * call that is logged is logged first, and only then waits, throws its scripted error or answers,
 * so failed calls are in the log too. The rig gives one log to all the fakes, which lets a test
 * check the order of calls across them, and it collects the states the controller emits.
 */
#include "access_controller_fakes.h"

#include <QCoro/QCoroSignal>

namespace valtora::test {

namespace {

// Without a latch the call goes straight on. With one it waits for the next release; a release
// emitted before the wait began is not remembered.
QCoro::Task<> waitFor(Latch* hold)
{
    if (hold) co_await qCoro(hold, &Latch::released);
}

} // namespace

QCoro::Task<std::optional<AppConfig>> FakeConfigRepository::load()
{
    // Thrown inside the coroutine, so the failure reaches the caller when it awaits the task.
    if (loadError) std::rethrow_exception(loadError);
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    co_return std::optional<AppConfig>(config);
}

QCoro::Task<void> FakeConfigRepository::markLastRunAt(QDateTime ranAt)
{
    // A failed stamp therefore leaves "lastRun" in the log but adds nothing to lastRuns.
    calls_ << QStringLiteral("lastRun");
    if (markError) std::rethrow_exception(markError);
    lastRuns.push_back(ranAt);
    co_return;
}

QCoro::Task<std::optional<TerminalRegistration>> FakeAccessRepository::loadTerminalRegistration()
{
    if (loadError) std::rethrow_exception(loadError);
    co_return std::optional<TerminalRegistration>(registration);
}

QCoro::Task<TerminalRegistration> FakeAccessRepository::registerTerminal(qint64 branchId, qint64 terminalNo)
{
    calls_ << QStringLiteral("register:%1:%2").arg(branchId).arg(terminalNo);
    if (registerError) std::rethrow_exception(registerError);
    // From here on loadTerminalRegistration answers this registration as well. A test that expects
    // success must set `registered` first, since it is dereferenced below.
    registration = registered;
    co_return TerminalRegistration(*registered);
}

QCoro::Task<LocalEmployee> FakeAccessRepository::authenticateEmployee(QString loginName, QString password)
{
    calls_ << QStringLiteral("authenticate:%1:%2").arg(loginName, password);
    if (authenticateError) std::rethrow_exception(authenticateError);
    // The name and password are logged but not compared: the scripted error alone decides whether
    // a sign-in fails.
    co_return LocalEmployee(*employee);
}

// Answers the same for any branch and leaves no entry in the log.
QCoro::Task<bool> FakeAccessRepository::hasLocalLoginData(qint64)
{
    co_return hasEmployees;
}

QCoro::Task<LocalShift> FakeShiftRepository::ensureOpenShift(LocalEmployee employee, TerminalRegistration terminal)
{
    calls_ << QStringLiteral("shift:%1:%2").arg(employee.id).arg(terminal.id);
    if (error) std::rethrow_exception(error);
    co_return LocalShift(*shift);
}

QCoro::Task<void> FakeAccessSync::bootstrapTerminalSetup(QString deviceId)
{
    calls_ << QStringLiteral("bootstrap:%1").arg(deviceId);
    // Waits after logging and before the outcome, so a test can see that the download has begun
    // and still change how it ends.
    co_await waitFor(hold);
    if (bootstrapError) std::rethrow_exception(bootstrapError);
    // Runs only when the download succeeded, so a test can then change what the repositories
    // answer.
    if (afterBootstrap) afterBootstrap();
}

QCoro::Task<void> FakeAccessSync::synchronizeSelectedTerminal(qint64 branchId, qint64 terminalId)
{
    calls_ << QStringLiteral("selected:%1:%2").arg(branchId).arg(terminalId);
    co_await waitFor(hold);
    if (selectedError) std::rethrow_exception(selectedError);
}

QCoro::Task<NativeAppRefreshResponse> FakeNativeAppAuthApi::refresh(NativeAppRefreshRequest)
{
    calls_ << QStringLiteral("refresh");
    if (error) std::rethrow_exception(error);
    NativeAppRefreshResponse response;
    response.success = true;
    response.accessToken = QStringLiteral("device-access");
    // Counted from the borrowed clock, not the system time: at 09:30 the token lasts until 10:30.
    response.accessTokenExpiresUtc = clock_.nowUtc().addSecs(3600);
    co_return response;
}

TerminalRegistration harbourTerminal()
{
    return TerminalRegistration{.id = 31,
                                .branchId = 3,
                                .branchName = QStringLiteral("Harbour Mall"),
                                .terminalNo = 2,
                                .useDebtor = true,
                                .useLayBuy = false,
                                .useRefund = true};
}

AppConfig deviceConfig(bool registered)
{
    AppConfig config;
    config.companyId = 1;
    config.refreshToken = QStringLiteral("refresh-credential");
    config.deviceId = QStringLiteral("device-7");
    config.dbName = QStringLiteral("tenant");
    config.dbHost = QStringLiteral("db.local");
    config.dbPort = 5432;
    if (registered) {
        // The same branch and number as harbourTerminal, so the configuration and the registration
        // agree.
        config.branchId = 3;
        config.terminalNo = 2;
    }
    return config;
}

LocalEmployee cashier()
{
    return LocalEmployee{.id = 12, .loginName = QStringLiteral("ana"), .displayName = QStringLiteral("Ana Ruiz")};
}

LocalShift openShift()
{
    LocalShift shift;
    shift.id = 5;
    shift.shiftNo = QStringLiteral("HM-T2-000005");
    // No time zone is given, so this is 08:00 local time, while the rig's clock is set in UTC.
    shift.startTime = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
    shift.branchId = 3;
    shift.branchName = QStringLiteral("Harbour Mall");
    shift.terminalNo = 2;
    shift.employeeId = 12;
    shift.cashierName = QStringLiteral("Ana Ruiz");
    return shift;
}

// Members are built in the order the struct declares them, not in the order of this list. The log
// and the clock must stay declared before the fakes that borrow them, and the session before its
// service.
AccessControllerRig::AccessControllerRig()
    : clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC)), config(calls), access(calls), shifts(calls),
      sync(calls), authApi(calls, clock), sessionService(authApi, config, session, clock)
{
    controller = std::make_unique<LocalAccessController>(access, shifts, config, sessionService, session, sync, clock);
    // The lambda keeps the rig's address, so the rig must stay where it was built. Connecting
    // here, before a test can call the controller, means that no state is missed.
    QObject::connect(controller.get(), &LocalAccessController::stateChanged,
                     [this](const LocalAccessState& state) { states.push_back(state); });
}

} // namespace valtora::test
