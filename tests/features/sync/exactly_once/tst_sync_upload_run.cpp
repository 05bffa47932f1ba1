// The upload phase against erp-sim: batches until nothing is due, the end of the phase at an
// acknowledgement other than SYNCED (a batch claimed ahead then goes back as it was), and the
// whole batch FAILED (with its journal entry) when the exchange or its answer fails.

#include "features/sync/application/sync_upload_run.h"

#include "../api/mismatched_acknowledgements.h"
#include "../api/sync_api_wire.h"
#include "../sync_store_fixture.h"
#include "erp-sim/erp_sim_routes.h"
#include "features/sync/domain/sync_credential_redaction.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"

#include <QLoggingCategory>
#include <QtTest>

#include <map>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::SyncApiWire;
using valtora::test::SyncStoreFixture;

namespace {

const QString incomplete = QStringLiteral("The synchronization API returned an incomplete batch acknowledgement.");

void registerFixtureDevice(SyncApiWire& wire)
{
    wire.erp.sync().registerDevice({{QStringLiteral("deviceId"), QString::fromLatin1(SyncStoreFixture::deviceId)},
                                    {QStringLiteral("branchId"), static_cast<qint64>(SyncStoreFixture::branchId)},
                                    {QStringLiteral("terminalId"), static_cast<qint64>(SyncStoreFixture::terminalId)},
                                    {QStringLiteral("deviceName"), QStringLiteral("Terminal 2")},
                                    {QStringLiteral("platform"), QStringLiteral("linux")},
                                    {QStringLiteral("applicationVersion"), QStringLiteral("1.0.0")},
                                    {QStringLiteral("databaseVersion"), 1},
                                    {QStringLiteral("recoveryMode"), false}});
}

QStringList runJournal(SyncStoreFixture& fixture, const std::string& runId)
{
    QStringList entries;
    for (const auto& row : fixture.query("SELECT status, message FROM sync_log WHERE sync_run_id = ? AND "
                                         "record_guid IS NULL AND direction = 'OUTBOUND' ORDER BY id",
                                         {runId}))
        entries.append(valtora::test::text(row["status"]) + QLatin1Char(' ') + valtora::test::text(row["message"]));
    return entries;
}

QStringList queueStatuses(SyncStoreFixture& fixture)
{
    QStringList statuses;
    for (const auto& row : fixture.query("SELECT status FROM sync_queue ORDER BY id"))
        statuses.append(valtora::test::text(row["status"]));
    return statuses;
}

// What a claim changes of a sale: its queue items and its rows' statuses, attempts and errors.
QStringList claimState(SyncStoreFixture& fixture, const std::string& prefix)
{
    QStringList state;
    const auto add = [&state](const sqlite::Row& row) {
        QStringList values;
        for (std::size_t i = 0; i < row.size(); ++i)
            values.append(row.at(i).isNull() ? QStringLiteral("null") : valtora::test::text(row.at(i)));
        state.append(values.join(QLatin1Char('|')));
    };
    for (const auto& row : fixture.query("SELECT status, last_attempt_at, attempt_count, error_message, "
                                         "next_attempt_at FROM sync_queue WHERE record_guid = ? ORDER BY id",
                                         {prefix + "-h"}))
        add(row);
    for (const auto& [table, suffix] :
         {std::pair{"invoice_header", "-h"}, std::pair{"invoice_detail", "-l1"}, std::pair{"invoice_payment", "-p1"}}) {
        add(fixture.one("SELECT sync_status, last_sync_attempt_at, sync_attempts, sync_error, sync_version FROM " +
                            std::string(table) + " WHERE " + SqliteSyncStore::guidColumn(table) + " = ?",
                        {prefix + suffix}));
    }
    return state;
}

} // namespace

class TstSyncUploadRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }
    void uploadsBatchesUntilNothingIsDue();
    void aClassHeldBackByAnEarlierOneGoesInTheSameRun();
    void endsAtAnAcknowledgementOtherThanSynced();
    void aSaleEditedWhileTheBatchBeforeItTravelsIsNotSent();
    void aBatchClaimedAheadThatDoesNotGoOutIsPutBack_data();
    void aBatchClaimedAheadThatDoesNotGoOutIsPutBack();
    void failsTheWholeBatchOnAMismatchedAnswer_data();
    void failsTheWholeBatchOnAMismatchedAnswer();
    void failsTheWholeBatchWhenTheAnswerIsLost();
    void theJournalHoldsEachItemAsTheErpReceivedIt();
};

void TstSyncUploadRun::uploadsBatchesUntilNothingIsDue()
{
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.prepare();
    for (int i = 1; i <= 5; ++i)
        fixture.sale("INV-" + std::to_string(i), "s" + std::to_string(i));

    QList<int> progress;
    const auto result = valtora::test::await(
        runUploadPhase(fixture.store(), *wire.api, identity, "run-1", 2, [&progress](int uploaded, int batch) {
            progress.append(uploaded);
            progress.append(batch);
        }));

    QCOMPARE(result.uploaded, 5);
    QCOMPARE(result.conflicts, 0);
    QCOMPARE(result.batches, 3);
    QCOMPARE(progress, (QList<int>{0, 2, 2, 2, 4, 1}));
    QCOMPARE(queueStatuses(fixture), QStringList(5, QStringLiteral("SYNCED")));
    QCOMPARE(runJournal(fixture, "run-1"), (QStringList{QStringLiteral("STARTED Uploading 2 queued operations."),
                                                        QStringLiteral("SUCCESS 2 operations acknowledged."),
                                                        QStringLiteral("STARTED Uploading 2 queued operations."),
                                                        QStringLiteral("SUCCESS 2 operations acknowledged."),
                                                        QStringLiteral("STARTED Uploading 1 queued operations."),
                                                        QStringLiteral("SUCCESS 1 operations acknowledged.")}));
}

// The sales wait for the shift's class; once the shift is acknowledged they go in the same run.
void TstSyncUploadRun::aClassHeldBackByAnEarlierOneGoesInTheSameRun()
{
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.prepare();
    fixture.shift("S0302-0001", "sh1");
    fixture.sale("INV-1", "s1");
    fixture.sale("INV-2", "s2");

    const auto result = valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-1", 100));

    QCOMPARE(result.uploaded, 3);
    QCOMPARE(result.batches, 2);
    QCOMPARE(queueStatuses(fixture), QStringList(3, QStringLiteral("SYNCED")));
    QCOMPARE(runJournal(fixture, "run-1"), (QStringList{QStringLiteral("STARTED Uploading 1 queued operations."),
                                                        QStringLiteral("SUCCESS 1 operations acknowledged."),
                                                        QStringLiteral("STARTED Uploading 2 queued operations."),
                                                        QStringLiteral("SUCCESS 2 operations acknowledged.")}));
    QCOMPARE(wire.count(Method::Post, routes::syncUpload), 2);
}

void TstSyncUploadRun::endsAtAnAcknowledgementOtherThanSynced()
{
    SyncApiWire wire;
    registerFixtureDevice(wire);
    SyncStoreFixture fixture;
    const auto identity = fixture.prepare();
    for (int i = 1; i <= 3; ++i)
        fixture.sale("INV-" + std::to_string(i), "s" + std::to_string(i));
    wire.sync().pushVerdict(QStringLiteral("s2-h"), ErpSimSyncVerdict::conflict(QStringLiteral("Held elsewhere.")));

    const auto result = valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-1", 1));

    // The third sale waits for the next run.
    QCOMPARE(result.batches, 2);
    QCOMPARE(result.uploaded, 1);
    QCOMPARE(result.conflicts, 1);
    QCOMPARE(queueStatuses(fixture),
             (QStringList{QStringLiteral("SYNCED"), QStringLiteral("CONFLICT"), QStringLiteral("PENDING")}));
    QCOMPARE(wire.count(Method::Post, routes::syncUpload), 2);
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
        valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-1", 1, [&](int uploaded, int) {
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
    QVERIFY(!wire.sync().document(QString::fromStdString(fixture.openItem("s2-h")["idempotency_key"].text())));

    const auto next = valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-2", 1));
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
            SyncApiException, valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-0", 100)));
        fixture.clock().advance(std::chrono::hours(24));
        fixture.store().reconcilePendingRows(identity);
        QCOMPARE(QString::fromStdString(fixture.status("invoice_detail", "s3-l1")), QStringLiteral("FAILED"));
    } else {
        fixture.store().reconcilePendingRows(identity);
    }
    const auto before = claimState(fixture, "s3");

    if (answerBefore == QLatin1String("lost")) {
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::delayBy(std::chrono::milliseconds(0)));
        wire.erp.faults().push(Method::Post, routes::syncUpload, ErpSimFault::commitThenDrop());
    } else {
        wire.sync().pushVerdict(QStringLiteral("s2-h"), answerBefore == QLatin1String("conflict")
                                                            ? ErpSimSyncVerdict::conflict(QStringLiteral("Held."))
                                                            : ErpSimSyncVerdict::failed(QStringLiteral("Rejected.")));
    }
    bool failed = false;
    try {
        valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-1", 1));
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
    wire.sync().rewriteNextAcknowledgements(rewrite);

    QString failure;
    try {
        valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-1", 100));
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
                             valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-1", 100)));
    QCOMPARE(queueStatuses(fixture), QStringList{QStringLiteral("FAILED")});

    // The next run, once the back-off is over, is answered from the ERP's ledger.
    fixture.clock().advance(std::chrono::hours(24));
    const auto result = valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-2", 100));
    QCOMPARE(result.uploaded, 1);
    const auto key = fixture.query("SELECT idempotency_key FROM sync_queue").front()["idempotency_key"].text();
    const auto document = wire.sync().document(QString::fromStdString(key));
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

    const auto result = valtora::test::await(runUploadPhase(fixture.store(), *wire.api, identity, "run-1", 2));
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

QTEST_GUILESS_MAIN(TstSyncUploadRun)
#include "tst_sync_upload_run.moc"
