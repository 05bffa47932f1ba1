// The upload phase against erp-sim: batches until nothing is due, the end of the phase at an
// acknowledgement other than SYNCED (a batch claimed ahead then goes back as it was), and the
// whole batch FAILED (with its journal entry) when the exchange or its answer fails.

#include "features/sync/application/sync_upload_run.h"

#include "../api/mismatched_acknowledgements.h"
#include "../api/sync_api_wire.h"
#include "../sync_store_fixture.h"
#include "faulty_upload_queue.h"
#include "upload_run_readers.h"
#include "erp-sim/erp_sim_routes.h"
#include "features/sync/domain/sync_credential_redaction.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QtTest>

#include <map>
#include <optional>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::FaultyUploadQueue;
using valtora::test::SyncApiWire;
using valtora::test::SyncStoreFixture;
using valtora::test::claimState;
using valtora::test::queueStatuses;
using valtora::test::registerFixtureDevice;
using valtora::test::runJournal;
using Step = valtora::test::FaultyUploadQueue::Step;

namespace {

const QString incomplete = QStringLiteral("The synchronization API returned an incomplete batch acknowledgement.");

} // namespace

class TstSyncUploadRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }
    void drainsTheDueBatches_data();
    void drainsTheDueBatches();
    void aSaleEditedWhileTheBatchBeforeItTravelsIsNotSent();
    void aBatchClaimedAheadThatDoesNotGoOutIsPutBack_data();
    void aBatchClaimedAheadThatDoesNotGoOutIsPutBack();
    void failsTheWholeBatchOnAMismatchedAnswer_data();
    void failsTheWholeBatchOnAMismatchedAnswer();
    void failsTheWholeBatchWhenTheAnswerIsLost();
    void theJournalHoldsEachItemAsTheErpReceivedIt();
    void theEventLoopTurnsBetweenTheSteps_data();
    void theEventLoopTurnsBetweenTheSteps();
};

void TstSyncUploadRun::drainsTheDueBatches_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("sales");
    // The sale the ERP answers CONFLICT, if any.
    QTest::addColumn<QString>("conflictOn");
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<int>("uploaded");
    QTest::addColumn<int>("conflicts");
    QTest::addColumn<int>("batches");
    // The SYNCED count and the batch's size as each batch goes out.
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("journal");

    const auto uploading = [](int size) {
        return QStringLiteral("STARTED Uploading %1 queued operations.").arg(size);
    };
    const auto acknowledged = [](int size) { return QStringLiteral("SUCCESS %1 operations acknowledged.").arg(size); };
    const QString synced = QStringLiteral("SYNCED");

    QTest::newRow("batches until nothing is due")
        << false << 5 << QString() << 2 << 5 << 0 << 3 << QList<int>{0, 2, 2, 2, 4, 1} << QStringList(5, synced)
        << QStringList{uploading(2), acknowledged(2), uploading(2), acknowledged(2), uploading(1), acknowledged(1)};
    // The sales wait for the shift's class; once the shift is acknowledged they go in the same run.
    QTest::newRow("a class held back by an earlier one goes in the same run")
        << true << 2 << QString() << 100 << 3 << 0 << 2 << QList<int>{0, 1, 1, 2} << QStringList(3, synced)
        << QStringList{uploading(1), acknowledged(1), uploading(2), acknowledged(2)};
    // The third sale waits for the next run.
    QTest::newRow("ends at an acknowledgement other than SYNCED")
        << false << 3 << QStringLiteral("s2-h") << 1 << 1 << 1 << 2 << QList<int>{0, 1, 1, 1}
        << QStringList{synced, QStringLiteral("CONFLICT"), QStringLiteral("PENDING")}
        << QStringList{uploading(1), acknowledged(1), uploading(1), acknowledged(1)};
}

void TstSyncUploadRun::drainsTheDueBatches()
{
    QFETCH(bool, shift);
    QFETCH(int, sales);
    QFETCH(QString, conflictOn);
    QFETCH(int, batchSize);
    QFETCH(int, uploaded);
    QFETCH(int, conflicts);
    QFETCH(int, batches);
    QFETCH(QList<int>, progress);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, journal);
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.prepare();
    if (shift) fixture.shift("S0302-0001", "sh1");
    for (int i = 1; i <= sales; ++i)
        fixture.sale("INV-" + std::to_string(i), "s" + std::to_string(i));
    if (!conflictOn.isEmpty())
        wire.sync().faults().pushVerdict(conflictOn, ErpSimSyncVerdict::conflict(QStringLiteral("Held elsewhere.")));

    QList<int> reported;
    const auto result = valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity,
                                                            "run-1", batchSize, [&reported](int done, int batch) {
                                                                reported.append(done);
                                                                reported.append(batch);
                                                            }));

    QCOMPARE(result.uploaded, uploaded);
    QCOMPARE(result.conflicts, conflicts);
    QCOMPARE(result.batches, batches);
    QCOMPARE(reported, progress);
    QCOMPARE(queueStatuses(fixture), statuses);
    QCOMPARE(runJournal(fixture, "run-1"), journal);
    QCOMPARE(wire.count(Method::Post, routes::syncUpload), batches);
}

// The batch after the one on its way is chosen and claimed while that one travels. A sale the till
// edits in between is caught before it goes out (the batch is put back and claimed afresh): it is
// not sent as it was chosen, the batch before it is still recorded, and the next run sends the
// edited sale.
void TstSyncUploadRun::aSaleEditedWhileTheBatchBeforeItTravelsIsNotSent()
{
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.prepare();
    for (int i = 1; i <= 3; ++i)
        fixture.sale("INV-" + std::to_string(i), "s" + std::to_string(i));

    // Reported as the first batch goes out, just before the second is chosen; the edit lands on
    // the next turn of the event loop, while the first batch's answer (held back by the ERP) is
    // awaited.
    wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::delayBy(std::chrono::milliseconds(300)));
    bool edited = false;
    const auto result =
        valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity, "run-1", 1, [&](int uploaded, int) {
            if (uploaded != 0) return;
            QTimer::singleShot(0, [&] {
                fixture.edit("invoice_detail", "s2-l1", {{"quantity", 3}});
                edited = true;
            });
        }));

    QVERIFY(edited);
    QCOMPARE(result.uploaded, 2);
    QCOMPARE(queueStatuses(fixture),
             (QStringList{QStringLiteral("SYNCED"), QStringLiteral("PENDING"), QStringLiteral("SYNCED")}));
    QCOMPARE(runJournal(fixture, "run-1"), (QStringList{QStringLiteral("STARTED Uploading 1 queued operations."),
                                                        QStringLiteral("SUCCESS 1 operations acknowledged."),
                                                        QStringLiteral("STARTED Uploading 1 queued operations."),
                                                        QStringLiteral("SUCCESS 1 operations acknowledged.")}));
    QVERIFY(
        !wire.sync().uploads().document(QString::fromStdString(fixture.openItem("s2-h")["idempotency_key"].text())));

    const auto next = valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity, "run-2", 1));
    QCOMPARE(next.uploaded, 1);
    QCOMPARE(QString::fromStdString(fixture.status("invoice_detail", "s2-l1")), QStringLiteral("SYNCED"));
}

void TstSyncUploadRun::aBatchClaimedAheadThatDoesNotGoOutIsPutBack_data()
{
    QTest::addColumn<bool>("failedEarlier");
    QTest::addColumn<QString>("answerBefore");
    QTest::newRow("pending, a conflict before it") << false << QStringLiteral("conflict");
    QTest::newRow("pending, a failed item before it") << false << QStringLiteral("failed");
    QTest::newRow("pending, the answer before it lost") << false << QStringLiteral("lost");
    QTest::newRow("failed earlier, a conflict before it") << true << QStringLiteral("conflict");
    QTest::newRow("failed earlier, the answer before it lost") << true << QStringLiteral("lost");
}

// The third sale is claimed while the second travels. The second's answer ends the run, so the
// third does not go out: its item and rows are left exactly as they were before the run.
void TstSyncUploadRun::aBatchClaimedAheadThatDoesNotGoOutIsPutBack()
{
    QFETCH(bool, failedEarlier);
    QFETCH(QString, answerBefore);
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.prepare();
    for (int i = 1; i <= 3; ++i)
        fixture.sale("INV-" + std::to_string(i), "s" + std::to_string(i));
    if (failedEarlier) {
        // Items and rows FAILED, with the error, an attempt and a back-off.
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::respond(503));
        QVERIFY_THROWS_EXCEPTION(
            SyncApiException, valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity, "run-0", 100)));
        fixture.clock().advance(std::chrono::hours(24));
        fixture.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(QString::fromStdString(fixture.status("invoice_detail", "s3-l1")), QStringLiteral("FAILED"));
    } else {
        fixture.store().uploadQueue().reconcilePendingRows(identity);
    }
    const auto before = claimState(fixture, "s3");

    if (answerBefore == QLatin1String("lost")) {
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::delayBy(std::chrono::milliseconds(0)));
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::commitThenDrop());
    } else {
        wire.sync().faults().pushVerdict(QStringLiteral("s2-h"),
                                         answerBefore == QLatin1String("conflict")
                                             ? ErpSimSyncVerdict::conflict(QStringLiteral("Held."))
                                             : ErpSimSyncVerdict::failed(QStringLiteral("Rejected.")));
    }
    bool failed = false;
    try {
        valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity, "run-1", 1));
    } catch (const std::exception&) {
        failed = true;
    }

    QCOMPARE(failed, answerBefore == QLatin1String("lost"));
    QCOMPARE(wire.count(Method::Post, routes::syncUpload), failedEarlier ? 3 : 2);
    QCOMPARE(claimState(fixture, "s3"), before);
}

void TstSyncUploadRun::failsTheWholeBatchOnAMismatchedAnswer_data()
{
    valtora::test::addMismatchedAcknowledgementRows();
}

void TstSyncUploadRun::failsTheWholeBatchOnAMismatchedAnswer()
{
    QFETCH(valtora::test::AcknowledgementRewrite, rewrite);
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.prepare();
    fixture.sale("INV-1", "s1");
    fixture.sale("INV-2", "s2");
    wire.sync().faults().rewriteNextAcknowledgements(rewrite);

    QString failure;
    try {
        valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity, "run-1", 100));
    } catch (const SyncStateError& e) {
        failure = QString::fromUtf8(e.what());
    }

    QCOMPARE(failure, incomplete);
    // Nothing of the answer was applied, although the ERP committed both: they go again under
    // the same keys and are answered from its ledger.
    QCOMPARE(queueStatuses(fixture), (QStringList{QStringLiteral("FAILED"), QStringLiteral("FAILED")}));
    QCOMPARE(QString::fromStdString(fixture.status("invoice_header", "s1-h")), QStringLiteral("FAILED"));
    QCOMPARE(runJournal(fixture, "run-1"), (QStringList{QStringLiteral("STARTED Uploading 2 queued operations."),
                                                        QStringLiteral("FAILED ") + incomplete}));
}

void TstSyncUploadRun::failsTheWholeBatchWhenTheAnswerIsLost()
{
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.prepare();
    fixture.sale("INV-1", "s1");
    wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::commitThenDrop());

    QVERIFY_THROWS_EXCEPTION(SyncApiException,
                             valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity, "run-1", 100)));
    QCOMPARE(queueStatuses(fixture), QStringList{QStringLiteral("FAILED")});

    // The next run, once the back-off is over, is answered from the ERP's ledger.
    fixture.clock().advance(std::chrono::hours(24));
    const auto result = valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity, "run-2", 100));
    QCOMPARE(result.uploaded, 1);
    const auto key = fixture.query("SELECT idempotency_key FROM sync_queue").front()["idempotency_key"].text();
    const auto document = wire.sync().uploads().document(QString::fromStdString(key));
    QVERIFY(document);
    QCOMPARE(document->commits, 1);
    QCOMPARE(document->repeats, 1);
}

// Every acknowledged item is journalled as the ERP received it, whether its request body was made
// while the batch before it travelled or when it was sent, with credentials blanked: the
// terminal's voucher password reaches the ERP and never the journal.
void TstSyncUploadRun::theJournalHoldsEachItemAsTheErpReceivedIt()
{
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.prepare();
    fixture.editTerminal({{"next_invoice", 121}});
    for (int i = 1; i <= 5; ++i)
        fixture.sale("INV-" + std::to_string(i), "s" + std::to_string(i));

    const auto result = valtora::test::await(runUploadPhase(fixture.store().uploadQueue(), fixture.store().journal(), *wire.api, identity, "run-1", 2));
    QCOMPARE(result.uploaded, 6);

    std::map<std::string, nlohmann::ordered_json> received;
    for (const auto& entry : wire.erp.journal().entries(Method::Post, routes::syncUpload)) {
        const auto body = nlohmann::ordered_json::parse(entry.body.toStdString());
        for (const auto& operation : body.at("operations"))
            received.emplace(operation.at("recordGuid").get<std::string>(), operation);
    }
    QCOMPARE(received.size(), std::size_t(6));
    const auto& terminal = received.at(std::string(SyncStoreFixture::terminalGuid));
    QCOMPARE(QString::fromStdString(terminal.at("payload").at("voucher_terminal_password").get<std::string>()),
             QStringLiteral("v0uch3r-s3cret"));

    const auto journal = fixture.query("SELECT record_guid, request_payload FROM sync_log WHERE sync_run_id = 'run-1' "
                                       "AND record_guid IS NOT NULL AND status = 'SUCCESS' ORDER BY id");
    QCOMPARE(journal.size(), std::size_t(6));
    for (const auto& entry : journal) {
        const auto guid = entry["record_guid"].text();
        QVERIFY2(received.contains(guid), guid.c_str());
        QCOMPARE(QString::fromStdString(entry["request_payload"].text()),
                 QString::fromStdString(redactCredentials(received.at(guid)).dump()));
    }
}

void TstSyncUploadRun::theEventLoopTurnsBetweenTheSteps_data()
{
    // The step (and its call) during which the till sets something going, the step before which it
    // must have run, and whether it is a timer due at once or a posted event (what a key the
    // cashier typed sets going). Three sales go one per batch: s2 is chosen and claimed ahead
    // while s1 travels, s3 while s2 travels.
    QTest::addColumn<Step>("setDuring");
    QTest::addColumn<int>("setDuringCall");
    QTest::addColumn<Step>("runsBefore");
    QTest::addColumn<int>("runsBeforeCall");
    QTest::addColumn<bool>("timer");
    QTest::newRow("a timer, between choosing the second batch and claiming it")
        << Step::select << 2 << Step::claimAhead << 1 << true;
    QTest::newRow("a posted event, between choosing the second batch and claiming it")
        << Step::select << 2 << Step::claimAhead << 1 << false;
    QTest::newRow("a timer, between the first answer's acknowledgements and choosing the third batch")
        << Step::acknowledge << 1 << Step::select << 3 << true;
}

// What the till sets going during a step of the upload runs before the step after it, and the run
// still sends every sale once.
void TstSyncUploadRun::theEventLoopTurnsBetweenTheSteps()
{
    QFETCH(Step, setDuring);
    QFETCH(int, setDuringCall);
    QFETCH(Step, runsBefore);
    QFETCH(int, runsBeforeCall);
    QFETCH(bool, timer);
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.queueSales({{"INV-1", "s1"}, {"INV-2", "s2"}, {"INV-3", "s3"}});

    FaultyUploadQueue queue(fixture.store().uploadQueue(), Step::none, 0);
    QObject context;
    bool ran = false;
    bool ranBefore = false;
    queue.watch([&](Step step, int call) {
        if (step == runsBefore && call == runsBeforeCall) ranBefore = ran;
        if (step != setDuring || call != setDuringCall) return;
        const auto note = [&ran] { ran = true; };
        if (timer) {
            QTimer::singleShot(0, &context, note);
        } else {
            QMetaObject::invokeMethod(&context, note, Qt::QueuedConnection);
        }
    });
    const auto result =
        valtora::test::await(uploadDueBatches(queue, fixture.store().journal(), *wire.api, identity, "run-1", 1));

    QCOMPARE(result.uploaded, 3);
    QCOMPARE(queueStatuses(fixture), QStringList(3, QStringLiteral("SYNCED")));
    QVERIFY2(queue.calls(runsBefore) >= runsBeforeCall, "the run never came to the later step");
    QVERIFY2(ranBefore, "what the till set going ran only after the later step had begun");
}

QTEST_GUILESS_MAIN(TstSyncUploadRun)
#include "tst_sync_upload_run.moc"
