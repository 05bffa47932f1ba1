// The engine's one run at a time and its upload-first guard: refusal and waiting, the slot held
// while an action runs and released on failure, argument checks that fail before any wait, and
// the upload loop of a run as the online workflows rely on it.

#include "engine_fixture.h"

#include "../api/mismatched_acknowledgements.h"
#include "erp-sim/erp_sim_routes.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"

#include <QLoggingCategory>
#include <QtTest>

#include <functional>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

// The tests compare these texts whole, against the thrown failure and, with "OUTBOUND FAILED " in
// front, against the run journal. A change of wording in the engine therefore has to be made here
// too.
const QString alreadyActive = QStringLiteral("A synchronization run is already active.");
const QString incomplete = QStringLiteral("The synchronization API returned an incomplete batch acknowledgement.");
const QString notReady = QStringLiteral("The synchronization API is not ready for this tenant and terminal.");

using Call = std::function<QCoro::Task<>(SyncEngine&, const SyncDeviceIdentity&)>;

// Drops the list a search returns so that it fits the Call signature. The task is taken by value
// and so lives in this coroutine's frame until it ends. A QCoro task starts at once, and awaiting
// one that has already failed does not suspend, so an immediate failure still leaves the wrapper
// ready at once.
QCoro::Task<> asVoid(QCoro::Task<std::vector<ServerChange>> task)
{
    co_await std::move(task);
}

} // namespace

// addColumn and QFETCH carry the calls through Qt's metatype system, which needs this declaration.
// It has to stand at global scope, after the alias and before the first use as a column type.
Q_DECLARE_METATYPE(Call)

class TstSyncEngineSlot : public QObject {
    Q_OBJECT

private slots:
    // The rule holds for the whole process, so for every test below. It silences only the warning
    // level of this category; critical messages still appear.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }
    void afterSynchronizedUploadsFirstThenRunsTheAction();
    void afterSynchronizedTakesVoidActions();
    void synchronizeIsRefusedWhileAnActionHoldsTheSlot();
    void waitingOperationsRunOneAfterAnother();
    void aFailedUploadRunSkipsTheActionAndFreesTheSlot();
    void argumentsAreCheckedBeforeWaiting_data();
    void argumentsAreCheckedBeforeWaiting();
    void invoiceHistoryIsRefusedByNumberlessRuns();
    void aMismatchedAcknowledgementFailsTheRun_data();
    void aMismatchedAcknowledgementFailsTheRun();
    void batchesFollowEachOtherUntilOneIsNotSynced();
    void anUploadOnlyRunAsksForNoSummary();
    void waitersFailWhenTheEngineGoesAway();
};

void TstSyncEngineSlot::afterSynchronizedUploadsFirstThenRunsTheAction()
{
    EngineFixture f;
    f.db.sale("INV-1", "s1");
    QStringList log;
    SyncEngine* engine = f.engine.get();

    const int answer = valtora::test::await(f.sync().afterSynchronized(
        f.identity, [engine, &log] { return notingAction(engine, &log, QStringLiteral("action"), 42); }));

    QCOMPARE(answer, 42);
    // Comparing the whole list also proves that the action ran exactly once.
    QCOMPARE(log, QStringList{QStringLiteral("action ran holding the slot")});
    QVERIFY(!f.sync().isRunning());
    QCOMPARE(f.queueStatuses(), QStringList{QStringLiteral("SYNCED")});
    QCOMPARE(f.wire.sync().uploads().committedDocumentsFor(QStringLiteral("s1-h")).size(), 1);
    // The whole journal is compared, so an extra or missing entry fails the test. The single
    // queued sale gives the 1 in the uploading, acknowledged and completed lines, and the action
    // adds no entry of its own. The closing entry is INBOUND although nothing was downloaded.
    QCOMPARE(f.runJournal(),
             (QStringList{QStringLiteral("OUTBOUND STARTED Preparing the durable SQLite synchronization queue."),
                          QStringLiteral("OUTBOUND STARTED Uploading 1 queued operations."),
                          QStringLiteral("OUTBOUND SUCCESS 1 operations acknowledged."),
                          QStringLiteral("INBOUND SUCCESS Synchronization completed: 1 uploaded, 0 downloaded, "
                                         "0 conflicts.")}));
}

void TstSyncEngineSlot::afterSynchronizedTakesVoidActions()
{
    EngineFixture f;
    QStringList log;
    // A void action, written as a function object that keeps its own state.
    struct Action {
        QStringList* log;
        // Hands the pointer to a static coroutine instead of being one itself. A member coroutine
        // would keep only `this` in its frame and would dangle if the function object were
        // destroyed while it was suspended; note() has its own copy of the pointer.
        QCoro::Task<> operator()() const { return note(log); }
        static QCoro::Task<> note(QStringList* log)
        {
            log->append(QStringLiteral("void action ran"));
            co_return;
        }
    };
    valtora::test::await(f.sync().afterSynchronized(f.identity, Action{&log}));
    QCOMPARE(log, QStringList{QStringLiteral("void action ran")});
}

void TstSyncEngineSlot::synchronizeIsRefusedWhileAnActionHoldsTheSlot()
{
    EngineFixture f;
    HeldSlot first(f, QStringLiteral("first"), 7);
    QVERIFY(first.started());
    // Counted only once the first action has started, so any registration made by the upload run
    // before it is already included. An unchanged count later then means that the refused call
    // sent none.
    const int registrations = f.wire.count(Method::Post, routes::registerDevice);

    // Unlike afterSynchronized, synchronize does not queue behind a held slot. The task must be
    // ready before the event loop turns again, and this is checked first because failureOf takes
    // the task over.
    auto refused = f.sync().synchronize(f.identity);
    // Refused at once, without a request and without touching the run that holds the slot.
    QVERIFY(refused.isReady());
    QCOMPARE(failureOf(std::move(refused)), alreadyActive);
    QVERIFY(f.sync().isRunning());
    QCOMPARE(f.wire.count(Method::Post, routes::registerDevice), registrations);

    QCOMPARE(first.release(), 7);
    QCOMPARE(first.log, (QStringList{QStringLiteral("first started"), QStringLiteral("first ended")}));
    QVERIFY(!f.sync().isRunning());
}

void TstSyncEngineSlot::waitingOperationsRunOneAfterAnother()
{
    EngineFixture f;
    // The actions reach the gates and the log through pointers, so these must stay alive until the
    // tasks using them have been awaited.
    Gate firstGate;
    Gate secondGate;
    QStringList log;
    SyncEngine* engine = f.engine.get();
    auto first = f.sync().afterSynchronized(
        f.identity, [&firstGate, &log] { return gatedAction(&firstGate, &log, QStringLiteral("first"), 1); });
    // The first operation must be inside its action before the others are called, so that they
    // meet a slot held by an action and not one still busy uploading.
    VALTORA_WAIT_FOR(log.contains(QStringLiteral("first started")));

    // Three waiters line up behind the held slot; each must find it free before it runs.
    auto second = f.sync().afterSynchronized(
        f.identity, [&secondGate, &log] { return gatedAction(&secondGate, &log, QStringLiteral("second"), 2); });
    auto third = f.sync().afterSynchronized(
        f.identity, [engine, &log] { return notingAction(engine, &log, QStringLiteral("third"), 3); });
    auto search = f.sync().searchCustomers(f.identity, "Smith");
    // Gives a waiter that wrongly believes the slot is free the chance to go ahead. Without this
    // turn of the event loop, the checks below could pass merely because nothing had run yet.
    QCoreApplication::processEvents();
    QVERIFY(!second.isReady());
    QVERIFY(!third.isReady());
    QVERIFY(!search.isReady());
    QCOMPARE(f.wire.count(Method::Get, routes::syncCustomers), 0);

    // All three wake when the first ends; the second takes the slot, the others look again and
    // wait for it.
    firstGate.open();
    QCOMPARE(valtora::test::await(std::move(first)), 1);
    VALTORA_WAIT_FOR(log.contains(QStringLiteral("second started")));
    QCoreApplication::processEvents();
    QVERIFY(!third.isReady());
    QVERIFY(!search.isReady());
    QCOMPARE(f.wire.count(Method::Get, routes::syncCustomers), 0);

    secondGate.open();
    QCOMPARE(valtora::test::await(std::move(second)), 2);
    QCOMPARE(valtora::test::await(std::move(third)), 3);
    QVERIFY(valtora::test::await(std::move(search)).empty());
    // Each "ended" comes before the next start, so no two actions overlapped. The search writes
    // nothing to the log; its single GET, counted below, shows that it ran once.
    QCOMPARE(log, (QStringList{QStringLiteral("first started"), QStringLiteral("first ended"),
                               QStringLiteral("second started"), QStringLiteral("second ended"),
                               QStringLiteral("third ran holding the slot")}));
    QCOMPARE(f.wire.count(Method::Get, routes::syncCustomers), 1);
    QVERIFY(!f.sync().isRunning());
}

void TstSyncEngineSlot::aFailedUploadRunSkipsTheActionAndFreesTheSlot()
{
    EngineFixture f;
    // No sale is queued, so the failure comes from the readiness answer and not from a rejected
    // command. The journal agrees: it goes from preparing straight to FAILED, with no uploading
    // entry.
    f.wire.sync().faults().setReady(false);
    QStringList log;
    SyncEngine* engine = f.engine.get();

    const QString failure = failureOf(f.sync().afterSynchronized(
        f.identity, [engine, &log] { return notingAction(engine, &log, QStringLiteral("action"), 1); }));

    QCOMPARE(failure, notReady);
    QVERIFY(log.isEmpty());
    QVERIFY(!f.sync().isRunning());
    QCOMPARE(f.runJournal(),
             (QStringList{QStringLiteral("OUTBOUND STARTED Preparing the durable SQLite synchronization queue."),
                          QStringLiteral("OUTBOUND FAILED ") + notReady}));

    // The slot is free again: the next operation runs at once.
    f.wire.sync().faults().setReady(true);
    QCOMPARE(valtora::test::await(f.sync().afterSynchronized(
                 f.identity, [engine, &log] { return notingAction(engine, &log, QStringLiteral("retry"), 2); })),
             2);
}

void TstSyncEngineSlot::argumentsAreCheckedBeforeWaiting_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("expected");
    // The expected column holds the start of the message, not all of it. The three debtor payment
    // rows share this prefix.
    const QString invoiceNumbers = QStringLiteral("invoiceNumbers: ");
    // Each lambda is wrapped in Call explicitly because the type streamed into a row must match
    // the column's type.
    QTest::newRow("no invoice number") << Call([](SyncEngine& e, const SyncDeviceIdentity& id) {
        return e.refreshAfterDebtorPayment(id, {});
    }) << invoiceNumbers;
    // One good entry does not excuse a bad one: "INV-1" is valid here, as is customer id 5 in the
    // next row, and both calls must still be refused.
    QTest::newRow("a blank invoice number") << Call([](SyncEngine& e, const SyncDeviceIdentity& id) {
        return e.refreshAfterDebtorPayment(id, {"INV-1", "  "});
    }) << invoiceNumbers;
    QTest::newRow("customer id 0") << Call([](SyncEngine& e, const SyncDeviceIdentity& id) {
        return e.refreshAfterDebtorPayment(id, {"INV-1"}, {5, 0});
    }) << invoiceNumbers;
    QTest::newRow("customer refresh of id 0")
        << Call([](SyncEngine& e, const SyncDeviceIdentity& id) { return e.refreshCustomer(id, 0); })
        << QStringLiteral("A positive customer identity is required.");
    QTest::newRow("blank search") << Call([](SyncEngine& e, const SyncDeviceIdentity& id) {
        return asVoid(e.searchCustomers(id, "   "));
    }) << QStringLiteral("A customer search query is required.");
    QTest::newRow("search of 251 characters") << Call([](SyncEngine& e, const SyncDeviceIdentity& id) {
        return asVoid(e.searchCustomers(id, std::string(251, 'x')));
    }) << QStringLiteral("A customer search query is required.");
    QTest::newRow("blank device id") << Call([](SyncEngine& e, const SyncDeviceIdentity&) {
        return e.bootstrapTerminalSetup(" ");
    }) << QStringLiteral("deviceId: A device identity is required.");
}

void TstSyncEngineSlot::argumentsAreCheckedBeforeWaiting()
{
    QFETCH(Call, call);
    QFETCH(QString, expected);
    EngineFixture f;
    HeldSlot held(f);
    QVERIFY(held.started());

    auto task = call(f.sync(), f.identity);
    // Failed while the slot is still held: no wait happened.
    QVERIFY(task.isReady());
    // Stays empty when nothing is thrown, and then fails the prefix check, since no row expects an
    // empty text. Only SyncArgumentError is caught, so a failure of another type does not count as
    // an argument refusal.
    QString failure;
    try {
        valtora::test::await(std::move(task));
    } catch (const SyncArgumentError& e) {
        failure = qs(e);
    }
    QVERIFY2(failure.startsWith(expected), qPrintable(failure));
    QVERIFY(f.sync().isRunning());

    held.release();
}

void TstSyncEngineSlot::invoiceHistoryIsRefusedByNumberlessRuns()
{
    EngineFixture f;
    // The slot is free here, so the refusal comes from the mode itself. The zero registrations
    // below show that it happens before the device is registered.
    QCOMPARE(failureOf(f.sync().synchronize(f.identity, std::nullopt, SyncRunMode::invoiceHistory)),
             QStringLiteral("Invoices can only be fetched by invoice number."));
    QCOMPARE(f.wire.count(Method::Post, routes::registerDevice), 0);
    QVERIFY(!f.sync().isRunning());
}

void TstSyncEngineSlot::aMismatchedAcknowledgementFailsTheRun_data()
{
    addMismatchedAcknowledgementRows();
}

void TstSyncEngineSlot::aMismatchedAcknowledgementFailsTheRun()
{
    QFETCH(AcknowledgementRewrite, rewrite);
    EngineFixture f;
    f.db.sale("INV-1", "s1");
    f.db.sale("INV-2", "s2");
    // Must be set before the run starts, because it alters the next acknowledgements the simulator
    // sends.
    f.wire.sync().faults().rewriteNextAcknowledgements(rewrite);
    QStringList log;
    SyncEngine* engine = f.engine.get();

    QCOMPARE(failureOf(f.sync().afterSynchronized(
                 f.identity, [engine, &log] { return notingAction(engine, &log, QStringLiteral("action"), 1); })),
             incomplete);

    QVERIFY2(log.isEmpty(), "the action ran after a failed upload");
    // Both sales end as FAILED for every kind of mismatch, so no part of a doubtful answer is
    // taken as synced.
    QCOMPARE(f.queueStatuses(), (QStringList{QStringLiteral("FAILED"), QStringLiteral("FAILED")}));
    QCOMPARE(f.runJournal().last(), QStringLiteral("OUTBOUND FAILED ") + incomplete);
    QVERIFY(!f.sync().isRunning());
}

void TstSyncEngineSlot::batchesFollowEachOtherUntilOneIsNotSynced()
{
    // With a batch size of 1 each sale is an upload of its own. s1 and s2 are synced, s3 gets the
    // failed verdict and ends the loop, and s4 is never sent: three POSTs for four sales.
    EngineFixture f(1);
    for (int i = 1; i <= 4; ++i)
        f.db.sale("INV-" + std::to_string(i), "s" + std::to_string(i));
    f.wire.sync().faults().pushVerdict(QStringLiteral("s3-h"), ErpSimSyncVerdict::failed(QStringLiteral("Held back.")));
    QList<SyncRunProgress> progress;

    const auto result =
        valtora::test::await(f.sync().synchronize(f.identity, std::set<std::string>{}, SyncRunMode::normal,
                                                  [&progress](const SyncRunProgress& p) { progress.append(p); }));

    // Two synced batches, then the failed one ends the upload phase; the fourth waits.
    QCOMPARE(f.wire.count(Method::Post, routes::syncUpload), 3);
    // A failed verdict does not throw. The run completes, its result counts only the two synced
    // sales, and s3 is not counted as a conflict.
    QCOMPARE(result, (SyncRunResult{2, 0, 0}));
    QCOMPARE(f.queueStatuses(), (QStringList{QStringLiteral("SYNCED"), QStringLiteral("SYNCED"),
                                             QStringLiteral("FAILED"), QStringLiteral("PENDING")}));
    // One report for preparing and one for each of the three uploads. Each upload is reported
    // before its outcome is known, with the number synced so far and the batch size: 0 and 1 for
    // the first, 2 and 1 for the third.
    QCOMPARE(progress.size(), 4);
    QCOMPARE(progress[0], (SyncRunProgress{SyncRunPhase::preparing, SyncRunMode::normal, std::nullopt, 0, 0}));
    QCOMPARE(progress[1], (SyncRunProgress{SyncRunPhase::uploading, SyncRunMode::normal, std::nullopt, 0, 1}));
    QCOMPARE(progress[3], (SyncRunProgress{SyncRunPhase::uploading, SyncRunMode::normal, std::nullopt, 2, 1}));
    QCOMPARE(f.runJournal().last(),
             QStringLiteral("INBOUND SUCCESS Synchronization completed: 2 uploaded, 0 downloaded, 0 conflicts."));
}

void TstSyncEngineSlot::anUploadOnlyRunAsksForNoSummary()
{
    EngineFixture f;
    // The set is present but empty, which is different from passing std::nullopt: it names no
    // invoices, and the run then asks for neither a summary nor changes.
    const auto result = valtora::test::await(f.sync().synchronize(f.identity, std::set<std::string>{}));
    QCOMPARE(result, (SyncRunResult{0, 0, 0}));
    QCOMPARE(f.wire.count(Method::Get, routes::syncSummary), 0);
    QVERIFY(f.changeRequests().isEmpty());
}

void TstSyncEngineSlot::waitersFailWhenTheEngineGoesAway()
{
    EngineFixture f;
    HeldSlot held(f, QStringLiteral("held"), 5);
    QVERIFY(held.started());
    QStringList log;
    // This raw pointer dangles once the engine is reset below, so the waiting action must never be
    // called.
    SyncEngine* engine = f.engine.get();
    auto waiting = f.sync().afterSynchronized(
        f.identity, [engine, &log] { return notingAction(engine, &log, QStringLiteral("waiting"), 6); });

    // Destroys the engine while one action is suspended inside the slot and another operation is
    // waiting for it.
    f.engine.reset();

    // The action that held the slot finishes; the waiter fails instead of touching the engine.
    QCOMPARE(held.release(), 5);
    QCOMPARE(failureOf(std::move(waiting)), QStringLiteral("The synchronization engine has shut down."));
    QVERIFY(!log.contains(QStringLiteral("waiting ran holding the slot")));
}

// Guiless still creates a QCoreApplication, whose event loop the awaits and processEvents calls
// need. The .moc include below is required because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TstSyncEngineSlot)
#include "tst_sync_engine_slot.moc"
