/*
 * Puts a provisioned device's config row into an operational database, points a gate environment
 * at that file and at the simulator, and takes a test from opening the gate to its first
 * synchronisation run. The steps build on each other: the row is written before a gate opens the
 * file, opening yields the wiring, and signing in starts the run that is awaited last. The checks
 * sit in void helpers, and the bool functions around them turn QtTest's failure state into an
 * answer, so that a caller can stop after a failed step.
 */
#include "app/gate/provisioned_terminal.h"

#include "app/app_wiring.h"
#include "app/operational_database_gate.h"
#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "features/access/application/local_access_controller.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/access/view/terminal_registration_page.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/domain/sync_state.h"
#include "features/sync/view/sync_failure_text.h"
#include "l10n/app_localizations.h"
#include "support/keyboard.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"

#include <QEventLoop>
#include <QList>
#include <QSignalSpy>
#include <QLineEdit>
#include <QSslCertificate>
#include <QTimer>
#include <QtTest>

namespace valtora::test {

namespace {

// The checks of openGate and openGateUpToRegistration; QtTest's checks return from a function
// without a value.
void openAndCheck(OperationalDatabaseGate& gate, AppWiring*& wiring, bool upToRegistration)
{
    // Connected before open(), so that the end of the attempt cannot slip past the spy.
    QSignalSpy finished(&gate, &OperationalDatabaseGate::attemptFinished);
    gate.open();
    QVERIFY(awaitAttempts(finished, 1));
    // A failed attempt emits attemptFinished as well, so the status has to tell success from
    // failure.
    QCOMPARE(gate.status(), OperationalDatabaseGate::Status::ready);
    // Set before the wait for registration: a caller can hold a wiring even though
    // openGateUpToRegistration returned false.
    wiring = gate.wiring();
    QVERIFY(wiring);
    if (!upToRegistration) return;
    QTRY_VERIFY_WITH_TIMEOUT(wiring->accessController().state().stage == LocalAccessStage::terminalRegistration, 30000);
}

// Whether a run has ended since the controller was made: one went through, or the last one (or
// configuring) failed. A run under way carries its progress.
bool runEnded(const SyncState& state)
{
    // Looked at first, so an earlier result counts as an ended run even while a later run is in
    // progress or has failed.
    if (state.lastResult) return true;
    return !state.progress &&
           (state.status == SyncConnectionStatus::offline || state.status == SyncConnectionStatus::failed);
}

void awaitAndCheckFirstRun(const SyncController& sync)
{
    // The loop below hears only later changes; entered after the run had ended, it could wait
    // until the timeout.
    if (!runEnded(sync.state())) {
        QEventLoop loop;
        // The loop is the connection's context object, so the connection, whose lambda refers to
        // the loop, ends with it.
        QObject::connect(&sync, &SyncController::stateChanged, &loop, [&loop](const SyncState& state) {
            if (runEnded(state)) loop.quit();
        });
        // Only so that a run that never ends fails the test instead of holding it until ctest
        // kills it; the wait itself ends on the controller's state.
        constexpr int longestRunMs = 120000;
        // exit(1) makes exec() return 1 where quit() makes it return 0, which is how the check
        // below tells a timeout from an ended run.
        QTimer::singleShot(longestRunMs, &loop, [&loop] { loop.exit(1); });
        QVERIFY2(loop.exec() == 0, "the first synchronisation run did not end");
    }
    const SyncState& state = sync.state();
    // The loop says that the run ended, not how. The failure is optional, so it is dereferenced
    // only when set and the message otherwise ends with an empty text.
    QVERIFY2(state.lastResult,
             qPrintable(QStringLiteral("the first synchronisation run failed: %1")
                            .arg(state.failure ? syncFailureText(AppLocalizations::of(), *state.failure) : QString())));
}

} // namespace

OperationalDatabaseGateEnvironment provisionedTerminal(const GateFixture& fixture, const QString& databasePath,
                                                       erpsim::ErpSimulator& erp)
{
    // The device is made in the simulator's state first, so that the row below carries the token,
    // device id and tenant the simulator knows.
    const erpsim::DemoDeviceProvisioning device = erpsim::provisionDemoDevice(erp.state());
    putOperationalDatabase(databasePath);
    {
        // Opened without the create flag, on the file put there just before. The block ends the
        // connection's life before a gate can open the same file.
        auto connection = sqlite::Connection::open(databasePath.toStdString(), sqlite::OpenFlag::readWrite);
        connection.execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port) "
                           "VALUES (1, ?, ?, ?, ?, ?, ?)",
                           {sqlite::Value(device.companyId), sqlite::Value(device.refreshToken.toStdString()),
                            sqlite::Value(device.deviceId.toStdString()),
                            sqlite::Value(device.tenant.databaseName.toStdString()),
                            sqlite::Value(device.tenant.databaseHost.toStdString()),
                            sqlite::Value(qint64(device.tenant.databasePort))});
    }
    OperationalDatabaseGateEnvironment environment = fixture.environment();
    environment.configuredDatabasePath = databasePath;
    environment.erpBaseUrl = erp.baseUrl().toString();
    // The lambda holds its own copy of the certificate, but the address above still needs the
    // simulator to be listening while the gate is used.
    environment.trustedCaCertificates = [ca = erp.caCertificate()] { return QList<QSslCertificate>{ca}; };
    return environment;
}

bool openGate(OperationalDatabaseGate& gate, AppWiring*& wiring)
{
    openAndCheck(gate, wiring, false);
    // This covers the whole test function: a check that failed before this call makes the answer
    // false too.
    return !QTest::currentTestFailed();
}

bool openGateUpToRegistration(OperationalDatabaseGate& gate, AppWiring*& wiring)
{
    openAndCheck(gate, wiring, true);
    return !QTest::currentTestFailed();
}

sqlite::Value firstValue(const OperationalDatabaseGate& gate, std::string_view sql, const sqlite::Params& params)
{
    // The gate must be ready, because resources() is empty after a failed attempt and is
    // dereferenced here unchecked.
    const auto rows = gate.resources()->operationalDatabase->connection().query(sql, params);
    if (rows.empty()) return sqlite::Value();
    return rows.front().values().front();
}

void registerAndSignIn(QWidget& app, int branch, int terminal, const QString& loginName, const QString& password,
                       DashboardPage*& dashboard)
{
    constexpr int erpTimeoutMs = 30000;
    // A failed check below returns at once; clearing the pointer first keeps a caller from using
    // an old one.
    dashboard = nullptr;
    TerminalRegistrationPage* registration = nullptr;
    // The assignment is part of the polled expression, so each poll searches again and the pointer
    // is set once the check passes.
    QTRY_VERIFY_WITH_TIMEOUT((registration = shownPage<TerminalRegistrationPage>(app)) != nullptr, erpTimeoutMs);
    // Keys go to whatever has the focus, so typing has to wait until the page has placed it.
    QTRY_COMPARE(QApplication::focusWidget(), registration->branchIdField());
    type(app, QString::number(branch));
    press(app, Qt::Key_Tab);
    type(app, QString::number(terminal));
    press(app, Qt::Key_Return);
    LocalEmployeeLoginPage* login = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((login = shownPage<LocalEmployeeLoginPage>(app)) != nullptr, erpTimeoutMs);
    QTRY_COMPARE(QApplication::focusWidget(), login->loginNameField());
    type(app, loginName);
    press(app, Qt::Key_Tab);
    type(app, password);
    press(app, Qt::Key_Return);
    DashboardPage* shown = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((shown = shownPage<DashboardPage>(app)) != nullptr, erpTimeoutMs);
    dashboard = shown;
}

bool awaitFirstSynchronization(const SyncController& sync)
{
    awaitAndCheckFirstRun(sync);
    return !QTest::currentTestFailed();
}

} // namespace valtora::test
