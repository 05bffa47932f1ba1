/*
 * Drives a wired application from a closed gate to a synchronised, signed-in state. openSignedIn()
 * first has the gate opened and `wiring` set, then hands both to signInAndCheck(), which
 * registers, logs in and synchronises in that order, each step building on the state the one
 * before left in the access controller.
 */
#include "support/wired_sign_in.h"

#include "app/app_wiring.h"
#include "app/gate/provisioned_terminal.h"
#include "app/operational_database_gate.h"
#include "app/operational_resources.h"
#include "features/access/application/local_access_controller.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/data/sqlite_sync_storage.h"
#include "support/await.h"

#include <QtTest>

namespace valtora::test {

namespace {

// The checks of openSignedIn; QtTest's checks return from a function without a value.
void signInAndCheck(OperationalDatabaseGate& gate, AppWiring& wiring, qint64 branchId, qint64 terminalNo,
                    const QString& loginName, const QString& password)
{
    LocalAccessController& access = wiring.accessController();
    await(access.registerTerminal(branchId, terminalNo));
    QCOMPARE(access.state().stage, LocalAccessStage::login);
    await(access.login(loginName, password));
    QTRY_VERIFY_WITH_TIMEOUT(access.state().stage == LocalAccessStage::dashboard, 30000);
    QVERIFY(access.state().shift);
    QVERIFY(access.state().terminal);
    const TerminalRegistration terminal = *access.state().terminal;
    // The synchronisation runs under the identity prepared from the registered terminal's own ids.
    await(wiring.syncEngine().synchronize(
        gate.resources()->syncStore->device().prepareIdentity(terminal.branchId, terminal.id)));
}

} // namespace

bool openSignedIn(OperationalDatabaseGate& gate, AppWiring*& wiring, qint64 branchId, qint64 terminalNo,
                  const QString& loginName, const QString& password)
{
    if (!openGateUpToRegistration(gate, wiring)) return false;
    signInAndCheck(gate, *wiring, branchId, terminalNo, loginName, password);
    // A failed check only leaves signInAndCheck() early, so the outcome is read from QtTest's own
    // record.
    return !QTest::currentTestFailed();
}

} // namespace valtora::test
