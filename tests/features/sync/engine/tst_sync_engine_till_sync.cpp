// The till's synchronisation port on the engine: each call speaks for the terminal it names, a
// terminal the configuration does not hold is refused before the ERP is asked anything, and a port
// that outlived its engine refuses every call instead of reaching for it.

#include "engine_fixture.h"

#include "erp-sim/erp_sim_routes.h"
#include "support/await.h"

#include <QtTest>

#include <functional>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

using PortCall = std::function<QCoro::Task<>(TillSync&, SyncTerminal)>;

QCoro::Task<> searchOf(TillSync* sync, SyncTerminal terminal)
{
    co_await sync->searchCustomers(terminal, "Thabo");
}

QCoro::Task<> nothing()
{
    co_return;
}

QCoro::Task<> noteQueue(EngineFixture* f, QStringList* seen)
{
    *seen = f->queueStatuses();
    co_return;
}

// Every call of the port that names a terminal, each as the till makes it.
void addCallsForATerminal()
{
    QTest::addColumn<PortCall>("call");
    QTest::newRow("selected terminal") << PortCall([](TillSync& sync, SyncTerminal terminal) {
        return sync.downloadSelectedTerminal(terminal);
    });
    QTest::newRow("after upload") << PortCall([](TillSync& sync, SyncTerminal terminal) {
        return sync.afterUpload(terminal, [] { return nothing(); });
    });
    QTest::newRow("customer refresh") << PortCall([](TillSync& sync, SyncTerminal terminal) {
        return sync.refreshCustomer(terminal, 7);
    });
    QTest::newRow("customer search") << PortCall([](TillSync& sync, SyncTerminal terminal) {
        return searchOf(&sync, terminal);
    });
    QTest::newRow("debtor invoices") << PortCall([](TillSync& sync, SyncTerminal terminal) {
        return sync.refreshDebtorInvoices(terminal, SyncDebtorRefresh{.invoiceNumbers = {"INV-D1"}});
    });
    QTest::newRow("RFID tags") << PortCall([](TillSync& sync, SyncTerminal terminal) {
        return sync.refreshRfidTags(terminal);
    });
}

SyncTerminal fixtureTerminal()
{
    return SyncTerminal{SyncStoreFixture::branchId, SyncStoreFixture::terminalId};
}

} // namespace

class TstSyncEngineTillSync : public QObject {
    Q_OBJECT

private slots:
    void aCallSpeaksForTheTerminalItNames();
    void aTerminalTheConfigurationDoesNotHoldIsRefused_data();
    void aTerminalTheConfigurationDoesNotHoldIsRefused();
    void aPortThatOutlivedItsEngineRefusesEveryCall_data();
    void aPortThatOutlivedItsEngineRefusesEveryCall();
};

void TstSyncEngineTillSync::aCallSpeaksForTheTerminalItNames()
{
    EngineFixture f;
    f.db.sale("INV-1", "s1");
    QStringList seen;

    valtora::test::await(
        f.tillSync().afterUpload(fixtureTerminal(), [&f, &seen] { return noteQueue(&f, &seen); }));

    // The terminal's pending sale had gone up under its identity before the action ran, and
    // nothing came down.
    QCOMPARE(seen, QStringList{QStringLiteral("SYNCED")});
    QVERIFY(f.changeRequests().isEmpty());
    QCOMPARE(f.db.store().device().requiredIdentity(), f.identity);
}

void TstSyncEngineTillSync::aTerminalTheConfigurationDoesNotHoldIsRefused_data()
{
    addCallsForATerminal();
}

void TstSyncEngineTillSync::aTerminalTheConfigurationDoesNotHoldIsRefused()
{
    QFETCH(PortCall, call);
    EngineFixture f;
    const int requests = f.wire.erp.journal().size();

    QCOMPARE(failureOf(call(f.tillSync(), SyncTerminal{SyncStoreFixture::branchId, SyncStoreFixture::terminalId + 1})),
             QStringLiteral("The configuration row does not match this branch terminal."));
    QCOMPARE(f.wire.erp.journal().size(), requests);
    QVERIFY(!f.sync().isRunning());
}

void TstSyncEngineTillSync::aPortThatOutlivedItsEngineRefusesEveryCall_data()
{
    addCallsForATerminal();
    QTest::newRow("terminal setup") << PortCall([](TillSync& sync, SyncTerminal) {
        return sync.downloadTerminalSetup("dev-1");
    });
}

void TstSyncEngineTillSync::aPortThatOutlivedItsEngineRefusesEveryCall()
{
    QFETCH(PortCall, call);
    EngineFixture f;
    f.engine.reset();
    const int requests = f.wire.erp.journal().size();

    QCOMPARE(failureOf(call(f.tillSync(), fixtureTerminal())), QStringLiteral("The synchronisation engine is closed."));
    QCOMPARE(f.wire.erp.journal().size(), requests);
}

QTEST_GUILESS_MAIN(TstSyncEngineTillSync)
#include "tst_sync_engine_till_sync.moc"
