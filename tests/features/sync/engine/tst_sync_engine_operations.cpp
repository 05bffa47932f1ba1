// The engine's operations for other subsystems: the customer refresh at the end of a run after an
// acknowledged debtor sale, the RFID tag refresh, the employee download of a newly selected
// terminal and the terminal-setup download, which takes no run slot.

#include "engine_fixture.h"

#include "erp-sim/erp_sim_routes.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

// A debtor sale of customer 7, whose local row carries the sale's reservation.
void debtorSale(EngineFixture& f)
{
    // The name "Reserved" marks the local row. The ERP's copy has the same guid, id and balance
    // but the name "Settled", so only first_name tells a test whose row is in the database.
    f.db.insert("customer", {{"id", 7},
                             {"customer_no", "C007"},
                             {"first_name", "Reserved"},
                             {"type", "DEBTOR"},
                             {"balance", 115},
                             {"guid_customer", "cust-7"},
                             {"sync_status", "PENDING"},
                             {"last_modified_source", "TERMINAL"},
                             {"last_synced_at", "2024-04-30 08:00:00"}});
    // customer_id ties the sale to the customer row above. The line and the payment hang on the
    // same invoice number, and the whole sale counts as one upload in the run's result.
    f.db.invoice("INV-D1", "d1-h", {{"type", "DRS"}, {"customer_id", 7}});
    f.db.invoiceLine("INV-D1", "INV-D1-1", "d1-l1");
    f.db.invoicePayment("INV-D1", "INV-D1-P1", "d1-p1");
}

// Reuses guid cust-7, so a refresh replaces the local row instead of adding a second one. A test
// that leaves this call out has an ERP with no such customer to return.
void putErpCustomer(EngineFixture& f)
{
    f.wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("cust-7"),
                         QJsonObject{{QStringLiteral("id"), 7},
                                     {QStringLiteral("guid_customer"), QStringLiteral("cust-7")},
                                     {QStringLiteral("customer_no"), QStringLiteral("C007")},
                                     {QStringLiteral("first_name"), QStringLiteral("Settled")},
                                     {QStringLiteral("type"), QStringLiteral("DEBTOR")},
                                     {QStringLiteral("balance"), 115}});
}

// Reads isRunning() inside the coroutine, directly after the setup ends, so no other turn of the
// event loop can change the answer first. Both pointers must stay valid until the coroutine has
// finished; the caller awaits it to the end.
QCoro::Task<> bootstrapWhileHeld(SyncEngine* engine, bool* wasRunning)
{
    // The blanks around the id are deliberate: the request is later expected to carry "dev-1"
    // without them.
    co_await engine->bootstrapTerminalSetup(" dev-1 ");
    *wasRunning = engine->isRunning();
}

} // namespace

// Each test builds its own EngineFixture, so no rows, journal entries or request counts carry over
// from one to the next.
class TstSyncEngineOperations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }
    void aRunRefreshesTheCustomerOfAnAcknowledgedDebtorSale();
    void aFailedCustomerRefreshFailsTheRun();
    void theRfidRefreshUploadsAndDownloadsTagsOnly();
    void aSelectedTerminalDownloadsItsEmployees();
    void aSelectedTerminalIsRefusedWhileARunIsActive();
    void theTerminalSetupTakesNoSlot();
};

void TstSyncEngineOperations::aRunRefreshesTheCustomerOfAnAcknowledgedDebtorSale()
{
    EngineFixture f;
    debtorSale(f);
    putErpCustomer(f);

    const auto result = valtora::test::await(f.sync().synchronize(f.identity));

    // The numbers are uploaded, downloaded and conflicts: the one sale went up, and the one row
    // down is the customer fetched at the end of the run.
    QCOMPARE(result, (SyncRunResult{1, 1, 0}));
    const auto customer = f.db.row("customer", "cust-7");
    QCOMPARE(text(customer["first_name"]), QStringLiteral("Settled"));
    QCOMPARE(text(customer["sync_status"]), QStringLiteral("SYNCED"));
    QCOMPARE(f.runJournal().last(),
             QStringLiteral("INBOUND SUCCESS Synchronization completed: 1 uploaded, 1 downloaded, 0 conflicts."));

    // Refreshed once: the next run finds nothing pending for the customer.
    const int reads = f.wire.count(Method::Get, routes::syncCustomers);
    valtora::test::await(f.sync().synchronize(f.identity));
    // Compared with the count taken after the first run, not with a fixed number, so only reads
    // made by the second run can fail this.
    QCOMPARE(f.wire.count(Method::Get, routes::syncCustomers), reads);
}

void TstSyncEngineOperations::aFailedCustomerRefreshFailsTheRun()
{
    EngineFixture f;
    debtorSale(f);
    // The ERP does not offer the customer.

    const QString failure = failureOf(f.sync().synchronize(f.identity));

    QCOMPARE(failure, QStringLiteral("The ERP did not return the requested customer."));
    // The journal must name the customer table and carry the same text the caller received.
    QCOMPARE(f.runJournal().last(), QStringLiteral("INBOUND FAILED [customer] ") + failure);
    // A failed refresh leaves the local row as it was, with its reservation.
    QCOMPARE(text(f.db.row("customer", "cust-7")["first_name"]), QStringLiteral("Reserved"));
    // The failed run must give up its slot, or later runs would be refused as already active.
    QVERIFY(!f.sync().isRunning());
}

void TstSyncEngineOperations::theRfidRefreshUploadsAndDownloadsTagsOnly()
{
    EngineFixture f;
    // A sale waiting in the queue shows that the refresh uploads as well as downloads.
    f.db.sale("INV-1", "s1");
    f.wire.sync().putRow(QStringLiteral("rfid_tag"), QStringLiteral("tag-31"),
                         QJsonObject{{QStringLiteral("id"), 31},
                                     {QStringLiteral("tag_id"), QStringLiteral("T-31")},
                                     {QStringLiteral("branch_id"), 3}});
    // A row the refresh must not ask for: had it downloaded products too, "product" would appear
    // among the change requests below.
    f.wire.sync().putRow(QStringLiteral("product"), QStringLiteral("prod-1"),
                         QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("description"), QStringLiteral("P")}});

    valtora::test::await(f.sync().refreshRfidTags(f.identity));

    QCOMPARE(f.queueStatuses(), QStringList{QStringLiteral("SYNCED")});
    QCOMPARE(f.changeRequests(), QStringList{QStringLiteral("rfid_tag")});
    QCOMPARE(q(f.db.status("rfid_tag", "tag-31")), QStringLiteral("SYNCED"));
}

void TstSyncEngineOperations::aSelectedTerminalDownloadsItsEmployees()
{
    EngineFixture f;
    f.wire.sync().putRow(QStringLiteral("employee"), QStringLiteral("emp-12"),
                         QJsonObject{{QStringLiteral("id"), 12},
                                     {QStringLiteral("first_name"), QStringLiteral("Sipho")},
                                     {QStringLiteral("branch_id"), 3}});

    valtora::test::await(
        f.sync().synchronizeSelectedTerminal(SyncStoreFixture::branchId, SyncStoreFixture::terminalId));

    QCOMPARE(f.changeRequests(), QStringList{QStringLiteral("employee")});
    QCOMPARE(text(f.db.row("employee", "emp-12")["first_name"]), QStringLiteral("Sipho"));
}

void TstSyncEngineOperations::aSelectedTerminalIsRefusedWhileARunIsActive()
{
    EngineFixture f;
    HeldSlot held(f);
    // Without a run really holding the slot, the refusal below would prove nothing.
    QVERIFY(held.started());
    // Counted once the held run has started, so a registration made by that run is not blamed on
    // the refused call.
    const int registrations = f.wire.count(Method::Post, routes::registerDevice);

    // Terminal 8 is not the fixture's own, so a selection stored before the refusal would show up
    // in the identity check below.
    QCOMPARE(failureOf(f.sync().synchronizeSelectedTerminal(SyncStoreFixture::branchId, 8)),
             QStringLiteral("A synchronization run is already active."));
    // The refusal comes before the device is registered for the new terminal.
    QCOMPARE(f.wire.count(Method::Post, routes::registerDevice), registrations);
    // The identity the held run works under is untouched.
    QCOMPARE(f.db.store().device().requiredIdentity(), f.identity);

    held.release();
}

void TstSyncEngineOperations::theTerminalSetupTakesNoSlot()
{
    EngineFixture f;
    f.wire.sync().putRow(
        QStringLiteral("company"), QStringLiteral("co-1"),
        QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("company_name"), QStringLiteral("Valtora")}});
    f.wire.sync().putRow(QStringLiteral("branch"), QStringLiteral("br-3"),
                         QJsonObject{{QStringLiteral("id"), 3},
                                     {QStringLiteral("branch_code"), QStringLiteral("B03")},
                                     {QStringLiteral("branch_name"), QStringLiteral("Main Street")}});
    f.wire.sync().putRow(
        QStringLiteral("branch_terminal"), QStringLiteral("bt-guid"),
        QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("branch_id"), 3}, {QStringLiteral("terminal_no"), 2}});
    HeldSlot held(f);
    QVERIFY(held.started());

    bool wasRunning = false;
    valtora::test::await(bootstrapWhileHeld(f.engine.get(), &wasRunning));

    // True only if the setup ended while the held run was still active. The run is released after
    // the checks, so a setup that queued behind it could not get here.
    QVERIFY2(wasRunning, "the terminal setup waited for the run");
    // The setup also wrote its rows while the run held the slot, not just fetched them.
    QCOMPARE(text(f.db.row("branch", "br-3")["branch_name"]), QStringLiteral("Main Street"));
    QCOMPARE(SyncApiWire::query(f.wire.last(Method::Get, routes::syncTerminalBootstrap))
                 .queryItemValue(QStringLiteral("deviceId")),
             QStringLiteral("dev-1"));
    held.release();
}

// The engine needs an event loop but no window, so the tests run without a display.
QTEST_GUILESS_MAIN(TstSyncEngineOperations)
#include "tst_sync_engine_operations.moc"
