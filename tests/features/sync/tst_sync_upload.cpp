// Which commands are due, claiming a batch with its rows, recording a failed exchange, and how
// an open item holds back later priority classes.

#include "sync_store_fixture.h"

#include "features/sync/domain/sync_credential_redaction.h"
#include "features/sync/domain/sync_errors.h"

#include <QtTest>

#include <tuple>

using namespace valtora;
using namespace valtora::test;
using nlohmann::ordered_json;

namespace {

QStringList guidsOf(const std::vector<SyncQueueItem>& items)
{
    QStringList out;
    for (const auto& item : items)
        out << q(item.recordGuid);
    return out;
}

// Reads the open item of a GUID straight from the queue, without selecting or claiming it, so a
// test can hand over items in a combination of its own choice.
SyncQueueItem itemOf(SyncStoreFixture& fx, const std::string& guid)
{
    return readSyncQueueItem(fx.openItem(guid));
}

} // namespace

// The tests follow the life of an upload. fx.prepare() gives the store its identity,
// reconcilePendingRows turns waiting rows into queue items, dueQueueItems selects, and
// markQueueSyncing claims the selection. Then applyAcknowledgements or markOutboundFailure ends
// the exchange. fx.claimDue() returns items that are already claimed, for tests that need nothing
// to happen between selection and claim.
class TestSyncUpload : public QObject {
    Q_OBJECT

private slots:
    void theSmallestOpenClassGoesFirst()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.sale("INV1", "s1");
        fx.payout("PO1", "po1");
        fx.shift("S1", "sh1");
        fx.editTerminal({{"next_invoice", 121}});
        fx.store().uploadQueue().reconcilePendingRows(identity);

        // The rows were created in exactly the opposite order, so this order can come from the
        // priority classes alone and not from the age of the rows.
        const QStringList order{"bt-guid", "sh1", "po1", "s1-h"};
        for (const auto& expected : order) {
            const auto batch = fx.claimDue();
            QCOMPARE(guidsOf(batch), QStringList{expected});
            // While the batch is in flight, nothing of a larger class is due.
            QVERIFY(fx.store().uploadQueue().dueQueueItems(100).empty());
            std::vector<SyncAcknowledgement> acks;
            for (const auto& item : batch) {
                acks.push_back(SyncStoreFixture::ack(item.idempotencyKey, SyncAcknowledgementStatus::synced));
            }
            // The acknowledgement closes the item, and that is what lets the next class become due
            // in the following pass.
            fx.store().uploadQueue().applyAcknowledgements(acks, SyncStoreFixture::runId);
        }
        QVERIFY(fx.store().uploadQueue().dueQueueItems(100).empty());
    }

    void claimingStampsItemsAndTheirRows()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.sale("INV1", "s1");
        // Only the line carries traces of an earlier failure. The claim must clear its old error
        // and raise its attempts from 2 to 3.
        fx.exec("UPDATE invoice_detail SET sync_status = 'FAILED', sync_error = 'old', sync_attempts = 2");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // Moves the clock so that the time of the claim, 08:00:05, differs from the time at which
        // the item was queued.
        fx.clock().advance(std::chrono::seconds(5));
        const auto claimed = fx.claimDue();
        QCOMPARE(guidsOf(claimed), QStringList{"s1-h"});
        const auto item = fx.one("SELECT * FROM sync_queue");
        QCOMPARE(text(item["status"]), QStringLiteral("SYNCING"));
        QCOMPARE(text(item["last_attempt_at"]), QStringLiteral("2024-05-01 08:00:05"));
        QCOMPARE(item["attempt_count"], sqlite::Value(1));
        // The queue item names the header, yet the claim has to stamp each row that the command
        // contains, so the line and the payment are checked as well.
        for (const auto& [table, guid] : std::vector<std::pair<std::string, std::string>>{
                 {"invoice_header", "s1-h"}, {"invoice_detail", "s1-l1"}, {"invoice_payment", "s1-p1"}}) {
            const auto row = fx.row(table, guid);
            QCOMPARE(text(row["sync_status"]), QStringLiteral("SYNCING"));
            QCOMPARE(text(row["last_sync_attempt_at"]), QStringLiteral("2024-05-01 08:00:05"));
            QVERIFY(row["sync_error"].isNull());
        }
        QCOMPARE(fx.row("invoice_detail", "s1-l1")["sync_attempts"], sqlite::Value(3));
    }

    void batchesHoldAtMostTheBatchSize()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // One transaction around the sales spares SQLite a commit for each inserted row.
        fx.exec("BEGIN");
        for (int i = 1; i <= 150; ++i)
            fx.sale("INV" + std::to_string(i), "s" + std::to_string(i));
        fx.exec("COMMIT");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // 150 items make one batch of 100 and one of 50. Claimed items are no longer due, so the
        // third call finds nothing.
        const auto first = fx.claimDue(100);
        QCOMPARE(first.size(), std::size_t(100));
        QCOMPARE(first.front().recordGuid, std::string("s1-h"));
        QCOMPARE(first.back().recordGuid, std::string("s100-h"));
        // The batch follows the queue ids, hence the creation order. Sorted by text, s100-h would
        // come before s2-h.
        QVERIFY(std::is_sorted(first.begin(), first.end(), [](auto& a, auto& b) { return a.id < b.id; }));
        const auto second = fx.claimDue(100);
        QCOMPARE(second.size(), std::size_t(50));
        QCOMPARE(second.front().recordGuid, std::string("s101-h"));
        QVERIFY(fx.claimDue(100).empty());
    }

    void anItemWhoseRowsMovedOnIsLeftOut()
    {
        SyncStoreFixture fx;
        fx.queueSales({{"INV1", "s1"}, {"INV2", "s2"}});
        // The queued command was built with the old quantity, and the edit moves the line past the
        // version the command was built from.
        fx.edit("invoice_detail", "s1-l1", {{"quantity", 3}});
        // INV1 is passed over, not failed: its item stays PENDING, and INV2 of the same class
        // still goes out.
        QCOMPARE(guidsOf(fx.store().uploadQueue().dueQueueItems(100)), QStringList{"s2-h"});
        QCOMPARE(text(fx.openItem("s1-h")["status"]), QStringLiteral("PENDING"));
    }

    // A command of one row is sent only while that row (the first with its GUID) is still at the
    // queued version and waiting.
    void aSingleRowCommandWhoseRowMovedOnIsLeftOut_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("edited") << "edited";
        QTest::newRow("marked sent elsewhere") << "synced";
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("an older row with the GUID at another version") << "older copy";
    }

    void aSingleRowCommandWhoseRowMovedOnIsLeftOut()
    {
        QFETCH(QString, change);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.payout("PO1", "po1");
        // A second, untouched pay-out shows that the selection still works and leaves out just the
        // one whose row changed.
        fx.payout("PO2", "po2");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        if (change == "edited") fx.edit("pay_out", "po1", {{"amount", 50}});
        // The statement sets the status and not the version, so the status on its own must be
        // enough to keep the command back.
        if (change == "synced") fx.exec("UPDATE pay_out SET sync_status = 'SYNCED' WHERE guid_pay_out = 'po1'");
        if (change == "deleted") fx.exec("DELETE FROM pay_out WHERE guid_pay_out = 'po1'");
        // With id -1 this copy comes before the real row, so it is the first with that GUID. Its
        // version 9 is not the queued one, and the command stays back although the real row is
        // unchanged.
        if (change == "older copy") fx.payout("PO1", "po1", {{"id", -1}, {"sync_version", 9}});
        QCOMPARE(guidsOf(fx.store().uploadQueue().dueQueueItems(100)), QStringList{"po2"});
        QCOMPARE(text(fx.openItem("po1")["status"]), QStringLiteral("PENDING"));
    }

    // The claim checks the rows again and returns the items it really took. A caller must
    // therefore send what markQueueSyncing returns and not what it selected before.
    void aChangeBetweenSelectionAndClaimIsNotClaimed()
    {
        SyncStoreFixture fx;
        fx.queueSales({{"INV1", "s1"}, {"INV2", "s2"}});
        const auto due = fx.store().uploadQueue().dueQueueItems(100);
        QCOMPARE(due.size(), std::size_t(2));
        fx.edit("invoice_payment", "s1-p1", {{"amount", 116}});
        QCOMPARE(guidsOf(fx.store().uploadQueue().markQueueSyncing(due)), QStringList{"s2-h"});
        // The header was not edited, but an invoice is claimed as a whole or not at all, so it may
        // not be left SYNCING on its own.
        QCOMPARE(q(fx.status("invoice_header", "s1-h")), QStringLiteral("PENDING"));
        QCOMPARE(q(fx.status("invoice_payment", "s1-p1")), QStringLiteral("PENDING"));
    }

    // The store learns from one step for the next only while nothing else wrote the database: a
    // write of its own connection outside the upload steps and a commit of another program are
    // both such writes.
    void aTenderAddedBetweenSelectionAndClaimKeepsTheInvoiceOut_data()
    {
        QTest::addColumn<bool>("throughOtherConnection");
        QTest::newRow("through the store's connection") << false;
        QTest::newRow("through another connection") << true;
    }

    void aTenderAddedBetweenSelectionAndClaimKeepsTheInvoiceOut()
    {
        QFETCH(bool, throughOtherConnection);
        SyncStoreFixture fx;
        auto other = fx.otherConnection();
        const auto identity = fx.queueSales({{"INV1", "s1"}, {"INV2", "s2"}});
        // Both invoices are complete at this point. Whatever the store remembers from this
        // selection is out of date once the tender below is written.
        const auto due = fx.store().uploadQueue().dueQueueItems(100);
        QCOMPARE(guidsOf(due), (QStringList{"s1-h", "s2-h"}));

        // A split tender finished after the selection: the queued command of INV1 no longer
        // carries the whole invoice and must not be sent.
        SyncStoreFixture::addTender(throughOtherConnection ? other : fx.db(), "INV1", "INV1-P2", "s1-p2");
        // The command lists the rows known at the reconcile: header, line and one payment. None of
        // those has changed, so checking the listed rows alone would not reveal the new tender.
        const auto claimed = guidsOf(fx.store().uploadQueue().markQueueSyncing(due));
        QVERIFY2(!claimed.contains(QStringLiteral("s1-h")),
                 "INV1 was claimed with a command that lacks its tender s1-p2");
        QCOMPARE(claimed, QStringList{"s2-h"});
        QCOMPARE(text(fx.openItem("s1-h")["status"]), QStringLiteral("PENDING"));
        for (const auto& [table, guid] :
             std::vector<std::pair<std::string, std::string>>{{"invoice_header", "s1-h"},
                                                              {"invoice_detail", "s1-l1"},
                                                              {"invoice_payment", "s1-p1"},
                                                              {"invoice_payment", "s1-p2"}}) {
            const auto status = fx.status(table, guid);
            QVERIFY2(status == "PENDING", qPrintable(q(table + " " + guid + " is " + status +
                                                       ": claimed for a command without the new tender")));
        }
        // INV2 was claimed in the same call, so leaving out one invoice does not cost the others
        // their turn.
        QCOMPARE(q(fx.status("invoice_payment", "s2-p1")), QStringLiteral("SYNCING"));

        // The next round sends INV1 with both tenders.
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // INV2 is still in flight. It belongs to the same class as INV1 and so does not hold it
        // back.
        const auto next = fx.claimDue();
        QCOMPARE(guidsOf(next), QStringList{"s1-h"});
        // One header, one line and two payments make four members, which shows that the reconcile
        // built the command anew.
        QCOMPARE(next.front().members.size(), std::size_t(4));
        QCOMPARE(q(fx.status("invoice_payment", "s1-p2")), QStringLiteral("SYNCING"));
    }

    // A backlog's rows are read together; of two unreadable rows, the failure reported is the one
    // of the row that comes first, as when they are read one by one.
    void aBacklogFailsAtItsFirstUnreadableRow_data()
    {
        QTest::addColumn<QString>("fourth");
        QTest::addColumn<QString>("ninth");
        QTest::addColumn<QString>("failure");
        const QString notJson = R"({"_sync":{"command":)";
        const QString unknownCommand = R"({"_sync":{"command":"POST_REFUND"}})";
        QTest::newRow("not JSON, then an unknown command")
            << notJson << unknownCommand << "A queued synchronization payload is not a JSON object.";
        QTest::newRow("an unknown command, then not JSON")
            << unknownCommand << notJson << "Unsupported synchronization procedure command: POST_REFUND";
        // The null QString is a marker: for it, spoil() stores a blob in place of a text.
        QTest::newRow("bytes, then not JSON") << QString() << notJson << "The queued item's payload is not a text.";
    }

    void aBacklogFailsAtItsFirstUnreadableRow()
    {
        QFETCH(QString, fourth);
        QFETCH(QString, ninth);
        QFETCH(QString, failure);
        SyncStoreFixture fx;
        std::vector<std::pair<std::string, std::string>> sales;
        for (int i = 1; i <= 12; ++i)
            sales.emplace_back("INV" + std::to_string(i), "s" + std::to_string(i));
        fx.queueSales(sales);
        // The payload column has a JSON check, which would refuse the broken texts. The setting is
        // on just for the two writes.
        fx.db().exec("PRAGMA ignore_check_constraints = ON");
        const auto spoil = [&](const char* guid, const QString& payload) {
            // The test is for a null QString, not an empty one. A blob is refused for its type,
            // before its content matters.
            fx.db().execute(
                "UPDATE sync_queue SET payload = ? WHERE record_guid = ?",
                {payload.isNull() ? sqlite::Value(sqlite::Blob{{0x7b, 0x7d}}) : sqlite::Value(payload.toStdString()),
                 guid});
        };
        // Rows 4 and 9 of 12 leave readable rows before, between and after them, so the failure
        // has to come from the position of the row and not from an end of the list.
        spoil("s4-h", fourth);
        spoil("s9-h", ninth);
        fx.db().exec("PRAGMA ignore_check_constraints = OFF");
        try {
            fx.store().uploadQueue().dueQueueItems(100);
            QFAIL("a selection passed over an unreadable queue row");
        } catch (const SyncFormatError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), failure);
        }
    }

    // A row is read again only when something may have changed it; a selection that still finds
    // every due row readable must not pass over one that became unreadable, also behind the batch.
    void aQueueRowSpoiledAfterASelectionFailsTheNextOne_data()
    {
        QTest::addColumn<bool>("throughOtherConnection");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not JSON, through another connection")
            << true << R"({"_sync":{"command":)"
            << "A queued synchronization payload is not a JSON object.";
        QTest::newRow("unknown command, through another connection")
            << true << R"({"_sync":{"command":"POST_REFUND"}})"
            << "Unsupported synchronization procedure command: POST_REFUND";
        QTest::newRow("not JSON, through the store's connection")
            << false << R"({"_sync":{"command":)"
            << "A queued synchronization payload is not a JSON object.";
    }

    void aQueueRowSpoiledAfterASelectionFailsTheNextOne()
    {
        QFETCH(bool, throughOtherConnection);
        QFETCH(QString, payload);
        QFETCH(QString, failure);
        SyncStoreFixture fx;
        auto other = fx.otherConnection();
        fx.queueSales({{"INV1", "s1"}, {"INV2", "s2"}, {"INV3", "s3"}});
        // This selection succeeds with a batch of one, leaving s2-h and s3-h due behind it. It
        // gives the store a chance to remember the rows as readable before one of them is spoilt.
        QCOMPARE(guidsOf(fx.store().uploadQueue().dueQueueItems(1)), QStringList{"s1-h"});

        // The last row, outside the batch of one: only the reading of every due row finds it. The
        // column's JSON check is off for the write, as in a file a faulty tool or a disk error
        // spoilt.
        auto& through = throughOtherConnection ? other : fx.db();
        // The setting belongs to a single connection, so it has to be made on the one that runs
        // the update.
        through.exec("PRAGMA ignore_check_constraints = ON");
        through.execute("UPDATE sync_queue SET payload = ? WHERE record_guid = 's3-h'", {payload.toStdString()});
        through.exec("PRAGMA ignore_check_constraints = OFF");
        try {
            // The batch would again be just s1-h, which is still readable. The call must fail all
            // the same, because a broken row further back would otherwise stay unnoticed until its
            // turn came.
            fx.store().uploadQueue().dueQueueItems(1);
            QFAIL("a selection passed over an unreadable queue row");
        } catch (const SyncFormatError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), failure);
        }
    }

    // A second live row under the same GUID (a copy made by a repair tool): the command no longer
    // names one row, whether the copy came before the selection (the claim then trusts the
    // selection's checks and moves the rows table by table) or after it.
    void aClaimThatCannotTakeEveryRowTakesNone_data()
    {
        QTest::addColumn<bool>("copiedBeforeSelection");
        // A payment's GUID has no index (its rows are found through a lookup table); a line's has.
        QTest::addColumn<bool>("line");
        QTest::newRow("payment copied before the selection") << true << false;
        QTest::newRow("payment copied after the selection") << false << false;
        QTest::newRow("line copied before the selection") << true << true;
        QTest::newRow("line copied after the selection") << false << true;
    }

    void aClaimThatCannotTakeEveryRowTakesNone()
    {
        QFETCH(bool, copiedBeforeSelection);
        QFETCH(bool, line);
        SyncStoreFixture fx;
        fx.queueSales({{"INV1", "s1"}, {"INV2", "s2"}});
        // The copy is filed under INV9 but carries a GUID of the second sale, so a lookup by that
        // GUID meets two rows.
        const auto copy = [&] {
            if (line) {
                fx.invoiceLine("INV9", "1", "s2-l1");
            } else {
                fx.invoicePayment("INV9", "INV9-P1", "s2-p1");
            }
        };
        if (copiedBeforeSelection) copy();
        const auto due = fx.store().uploadQueue().dueQueueItems(100);
        // Even with the copy already in place, both invoices come out of the selection. The
        // ambiguity is found by the claim.
        QCOMPARE(due.size(), std::size_t(2));
        if (!copiedBeforeSelection) copy();
        try {
            fx.store().uploadQueue().markQueueSyncing(due);
            QFAIL("an ambiguous aggregate was claimed");
        } catch (const SyncStateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The aggregate changed while it was being claimed."));
        }
        // The first sale has no copy and could have been claimed alone. The failure covers the
        // whole call, so neither the queue nor the three invoice tables may keep a SYNCING row,
        // and nothing is journalled.
        QVERIFY(fx.query("SELECT 1 FROM sync_queue WHERE status = 'SYNCING'").empty());
        QVERIFY(fx.query("SELECT 1 FROM invoice_header WHERE sync_status = 'SYNCING'").empty());
        QVERIFY(fx.query("SELECT 1 FROM invoice_payment WHERE sync_status = 'SYNCING'").empty());
        QVERIFY(fx.query("SELECT 1 FROM invoice_detail WHERE sync_status = 'SYNCING'").empty());
        QVERIFY(fx.query("SELECT 1 FROM sync_log").empty());
    }

    // The wait is 30 seconds, doubled for each version above 1: version 3 gives 30 * 2 * 2 = 120
    // and version 6 gives 30 * 32 = 960. Later versions stay at 960, and version 0 is treated like
    // 1.
    void transportFailureBacksOffByVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("seconds");
        QTest::newRow("version 0 counts as 1") << 0 << 30;
        QTest::newRow("version 1") << 1 << 30;
        QTest::newRow("version 2") << 2 << 60;
        QTest::newRow("version 3") << 3 << 120;
        QTest::newRow("version 6") << 6 << 960;
        QTest::newRow("version 9 is capped") << 9 << 960;
    }

    void transportFailureBacksOffByVersion()
    {
        QFETCH(int, version);
        QFETCH(int, seconds);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // The wait depends on the version of the row and not on the number of tries: each pay-out
        // here is claimed just once, and still the waits differ.
        fx.payout("PO1", "po1", {{"sync_version", version}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        QCOMPARE(batch.size(), std::size_t(1));
        fx.store().uploadQueue().markOutboundFailure(batch, "Synchronization API returned HTTP 503: Busy", "run-7");

        const auto item = fx.one("SELECT * FROM sync_queue");
        QCOMPARE(text(item["status"]), QStringLiteral("FAILED"));
        QCOMPARE(text(item["error_message"]), QStringLiteral("Synchronization API returned HTTP 503: Busy"));
        QCOMPARE(text(item["next_attempt_at"]), q(fx.clockText(seconds)));
        const auto row = fx.row("pay_out", "po1");
        QCOMPARE(text(row["sync_status"]), QStringLiteral("FAILED"));
        QCOMPARE(text(row["sync_error"]), QStringLiteral("Synchronization API returned HTTP 503: Busy"));

        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(text(entry["sync_run_id"]), QStringLiteral("run-7"));
        QCOMPARE(text(entry["direction"]), QStringLiteral("OUTBOUND"));
        QCOMPARE(text(entry["status"]), QStringLiteral("FAILED"));
        QCOMPARE(text(entry["table_name"]), QStringLiteral("pay_out"));
        QCOMPARE(text(entry["record_guid"]), QStringLiteral("po1"));
        QCOMPARE(text(entry["operation"]), QStringLiteral("INSERT"));
        // The journal takes the version as its attempt number too, with 1 as the lowest value, so
        // version 0 is recorded as 1.
        QCOMPARE(entry["attempt_number"], sqlite::Value(std::max(version, 1)));
        QCOMPARE(text(entry["message"]), QStringLiteral("Synchronization API returned HTTP 503: Busy"));
        // The journal writes ISO time with milliseconds and a Z, while last_attempt_at in the
        // queue has the form 2024-05-01 08:00:05. Texts of the two forms cannot be compared with
        // each other.
        QCOMPARE(text(entry["completed_at"]), QStringLiteral("2024-05-01T08:00:00.000Z"));
        QVERIFY(entry["response_payload"].isNull());
        // The journal must hold the request exactly as it is uploaded, key order included, since
        // two texts are compared.
        QCOMPARE(text(entry["request_payload"]), q(batch.front().toUploadJson().dump()));

        // Not due before its time, due at it.
        fx.clock().advance(std::chrono::seconds(seconds - 1));
        QVERIFY(fx.store().uploadQueue().dueQueueItems(100).empty());
        fx.clock().advance(std::chrono::seconds(1));
        QCOMPARE(fx.store().uploadQueue().dueQueueItems(100).size(), std::size_t(1));
    }

    void aTerminalItemWaitingForItsRetryHoldsBackSales()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.editTerminal({{"next_invoice", 121}});
        fx.sale("INV1", "s1");
        fx.sale("INV2", "s2");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // The terminal is the smallest open class, so this claim takes its item alone and the two
        // invoices are not part of the failed exchange.
        fx.store().uploadQueue().markOutboundFailure(fx.claimDue(), "The request failed.", SyncStoreFixture::runId);

        QVERIFY2(fx.store().uploadQueue().dueQueueItems(100).empty(), "invoices went out before the terminal counters");
        const auto holds = fx.store().uploadQueue().queueHolds();
        // There is one entry for the item that blocks, not one for each invoice that waits.
        QCOMPARE(holds.size(), std::size_t(1));
        QCOMPARE(q(holds[0].tableName), QStringLiteral("branch_terminal"));
        QCOMPARE(q(holds[0].status), QStringLiteral("FAILED"));
        QCOMPARE(holds[0].priority, 10);
        // A failed exchange is tried again, so the hold is temporary and names the time at which
        // it may end.
        QVERIFY(!holds[0].permanent);
        // The terminal's class 10 holds back class 70, in which the two invoices wait.
        QCOMPARE(holds[0].heldPriorities, std::vector<int>{70});
        QCOMPARE(holds[0].heldItems, 2);
        // Terminal version 4: 240 seconds.
        QCOMPARE(q(holds[0].nextAttemptAt.value_or("")), q(fx.clockText(240)));
        QCOMPARE(q(holds[0].errorMessage.value_or("")), QStringLiteral("The request failed."));

        // 30 seconds doubled three times make 240. The terminal is then due again, but still
        // alone: being due does not release the invoices, as its item remains open.
        fx.clock().advance(std::chrono::seconds(240));
        QCOMPARE(guidsOf(fx.store().uploadQueue().dueQueueItems(100)), QStringList{"bt-guid"});
    }

    void aConflictHoldsBackEveryLargerClassForGood()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.editTerminal({{"next_invoice", 121}});
        fx.shift("S1", "sh1");
        fx.sale("INV1", "s1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        // A conflict is an answer of the ERP about the item, unlike the failed exchange in the
        // test above, and so it gets no time for a retry.
        fx.store().uploadQueue().applyAcknowledgements(
            {SyncStoreFixture::ack(batch.front().idempotencyKey, SyncAcknowledgementStatus::conflict, 12)},
            SyncStoreFixture::runId);

        // A day is far longer than the longest wait of 960 seconds, and each round also
        // reconciles. Neither the passing of time nor a reconcile may reopen the conflict.
        for (int day = 0; day < 3; ++day) {
            fx.clock().advance(std::chrono::hours(24));
            fx.store().uploadQueue().reconcilePendingRows(identity);
            QVERIFY2(fx.store().uploadQueue().dueQueueItems(100).empty(), "a shift or sale passed a terminal conflict");
        }
        const auto holds = fx.store().uploadQueue().queueHolds();
        QCOMPARE(holds.size(), std::size_t(1));
        QVERIFY(holds[0].permanent);
        QCOMPARE(q(holds[0].status), QStringLiteral("CONFLICT"));
        // The shift waits in class 30 and the sale in class 70, one item each, which gives the two
        // held items.
        QCOMPARE(holds[0].heldPriorities, std::vector<int>({30, 70}));
        QCOMPARE(holds[0].heldItems, 2);
        QVERIFY(!holds[0].nextAttemptAt);

        // Only a new edit of the terminal lets work through: its new command is sent first.
        fx.editTerminal({{"next_invoice", 122}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // The shift and the sale still wait: the conflict is replaced by an ordinary open item of
        // the smallest class, which must be sent first.
        QCOMPARE(guidsOf(fx.store().uploadQueue().dueQueueItems(100)), QStringList{"bt-guid"});
    }

    void holdsOfAnotherIdentityAreNotShown()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // A conflict in class 30 with an open item in class 50 behind it would make a hold if the
        // device were ignored. Both rows belong to dev-9, not to the prepared terminal.
        fx.insert("sync_queue", {{"table_name", "shift"},
                                 {"record_guid", "x"},
                                 {"operation", "INSERT"},
                                 {"payload", "{}"},
                                 {"status", "CONFLICT"},
                                 {"priority", 30},
                                 {"idempotency_key", "k1"},
                                 {"device_id", "dev-9"},
                                 {"branch_id", 3}});
        fx.insert("sync_queue", {{"table_name", "pay_out"},
                                 {"record_guid", "y"},
                                 {"operation", "INSERT"},
                                 {"payload", "{}"},
                                 {"status", "PENDING"},
                                 {"priority", 50},
                                 {"idempotency_key", "k2"},
                                 {"device_id", "dev-9"},
                                 {"branch_id", 3}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QVERIFY(fx.store().uploadQueue().queueHolds().empty());
    }

    // Rows of another device or branch take no part in the selection: they neither hold back
    // this terminal's classes nor go out (their payloads are not even read).
    void otherDevicesAndBranchesNeitherHoldBackNorGo_data()
    {
        QTest::addColumn<sqlite::Value>("device");
        QTest::addColumn<sqlite::Value>("branch");
        QTest::newRow("another device") << sqlite::Value("dev-9") << sqlite::Value(SyncStoreFixture::branchId);
        QTest::newRow("another branch") << sqlite::Value(SyncStoreFixture::deviceId) << sqlite::Value(99);
        // An empty sqlite::Value is stored as NULL. A row without a device or branch belongs to no
        // terminal and is not taken as this one's.
        QTest::newRow("no device") << sqlite::Value() << sqlite::Value(SyncStoreFixture::branchId);
        QTest::newRow("no branch") << sqlite::Value(SyncStoreFixture::deviceId) << sqlite::Value();
    }

    void otherDevicesAndBranchesNeitherHoldBackNorGo()
    {
        QFETCH(sqlite::Value, device);
        QFETCH(sqlite::Value, branch);
        SyncStoreFixture fx;
        fx.queueSales({{"INV1", "s1"}, {"INV2", "s2"}});
        // Both rows come before the sales in class 70. If the identity were ignored, the conflict
        // in class 30 would hold the sales back, and the open row in class 10 would be selected
        // ahead of them.
        for (const auto& [status, priority, key] :
             {std::tuple{"CONFLICT", 30, "k1"}, std::tuple{"PENDING", 10, "k2"}}) {
            fx.insert("sync_queue", {{"table_name", "shift"},
                                     {"record_guid", std::string("x-") + key},
                                     {"operation", "INSERT"},
                                     {"payload", "{}"},
                                     {"status", status},
                                     {"priority", priority},
                                     {"idempotency_key", key},
                                     {"device_id", device},
                                     {"branch_id", branch}});
        }
        QCOMPARE(guidsOf(fx.store().uploadQueue().dueQueueItems(100)), (QStringList{"s1-h", "s2-h"}));
    }

    // The reconcile always queues whole priorities; a priority stored otherwise is compared as
    // SQLite compares it.
    void aPriorityThatIsNoWholeNumberIsComparedAsStored_data()
    {
        QTest::addColumn<double>("priority");
        QTest::addColumn<QStringList>("due");
        // The sales are in class 70. A conflict at 30.5 lies below them and holds back the other
        // two, while one at 75.5 lies above them and holds back neither.
        QTest::newRow("below the sales") << 30.5 << QStringList{};
        QTest::newRow("above the sales") << 75.5 << QStringList{"s2-h", "s3-h"};
    }

    void aPriorityThatIsNoWholeNumberIsComparedAsStored()
    {
        QFETCH(double, priority);
        QFETCH(QStringList, due);
        SyncStoreFixture fx;
        fx.queueSales({{"INV1", "s1"}, {"INV2", "s2"}, {"INV3", "s3"}});
        // SQLite keeps a number with a fraction as a REAL even in an integer column, so the stored
        // priority really is 30.5 or 75.5.
        fx.exec("UPDATE sync_queue SET status = 'CONFLICT', priority = ? WHERE record_guid = 's1-h'", {priority});
        QCOMPARE(guidsOf(fx.store().uploadQueue().dueQueueItems(100)), due);
    }

    // The stock row goes along with the command of the RFD invoice without being claimed by it.
    // Claim and failure leave its status, error and attempts alone, while the invoice line, a true
    // member, becomes FAILED.
    void aCarriedRowIsNeitherClaimedNorFailed()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.stock(501, "stock-501");
        fx.invoice("INV0302Z000131", "ret", {{"type", "RFD"}});
        fx.invoiceLine("INV0302Z000131", "INV0302Z000131-1", "ret-l1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        QCOMPARE(guidsOf(batch), QStringList{"ret"});
        // The row keeps its own PENDING status, so its own change still counts as unsent while the
        // invoice is in flight.
        QCOMPARE(q(fx.status("stock", "stock-501")), QStringLiteral("PENDING"));
        fx.store().uploadQueue().markOutboundFailure(batch, "The request failed.", SyncStoreFixture::runId);
        const auto stock = fx.row("stock", "stock-501");
        QCOMPARE(text(stock["sync_status"]), QStringLiteral("PENDING"));
        QVERIFY(stock["sync_error"].isNull());
        QCOMPARE(stock["sync_attempts"], sqlite::Value(0));
        QCOMPARE(q(fx.status("invoice_detail", "ret-l1")), QStringLiteral("FAILED"));
    }

    void theJournalRecordsTheUploadItem()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.sale("INV1", "s1");
        const auto qid = fx.quotation("QTE1", "q1");
        fx.quotationLine(qid, "q1-l1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // The items are taken from the queue without a claim, so an invoice and a quotation can be
        // journalled by a single call.
        fx.store().uploadQueue().markOutboundFailure({itemOf(fx, "s1-h"), itemOf(fx, "q1")}, "The request failed.",
                                                     SyncStoreFixture::runId);
        const auto entries = fx.query("SELECT json_extract(request_payload, '$.command') AS command, "
                                      "json_extract(request_payload, '$.payload.pos') AS pos, "
                                      "json_type(request_payload, '$.payload.pos') AS pos_type, "
                                      "json_extract(request_payload, '$.payload.terminal_no') AS terminal_no, "
                                      "json_extract(request_payload, '$.localVersion') AS local_version, "
                                      "json_type(request_payload, '$._sync') AS envelope FROM sync_log ORDER BY id");
        QCOMPARE(entries.size(), std::size_t(2));
        QCOMPARE(text(entries[0]["command"]), QStringLiteral("POST_INVOICE"));
        QCOMPARE(text(entries[0]["pos"]), QStringLiteral("true"));
        // The marker is the text "true" and not a JSON boolean, for which json_extract would
        // return 1.
        QCOMPARE(text(entries[0]["pos_type"]), QStringLiteral("text"));
        QCOMPARE(entries[0]["terminal_no"], sqlite::Value(2));
        QCOMPARE(entries[0]["local_version"], sqlite::Value(1));
        // json_type gives NULL for a path that does not exist, so the _sync envelope of the stored
        // command is not part of what is journalled.
        QVERIFY(entries[0]["envelope"].isNull());
        QCOMPARE(text(entries[1]["command"]), QStringLiteral("POST_QUOTATION"));
        // The marker belongs to the invoice; a quotation goes without it.
        QVERIFY(entries[1]["pos"].isNull());
        // The stored command never holds the marker.
        QVERIFY(fx.query("SELECT 1 FROM sync_queue WHERE json_type(payload, '$.payload.pos') IS NOT NULL").empty());
    }

    void theJournalNeverHoldsCredentials()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.editTerminal({{"next_invoice", 121}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        // Shows first that the password is in the upload. Without this, the checks of the journal
        // below could pass merely because there was nothing to hide.
        QCOMPARE(q(batch.front().toUploadJson()["payload"]["voucher_terminal_password"].get<std::string>()),
                 QStringLiteral("v0uch3r-s3cret"));
        fx.store().uploadQueue().markOutboundFailure(batch, "The request failed.", SyncStoreFixture::runId);
        // An hour is longer than the longest wait, so the failed item can be claimed a second time
        // and answered.
        fx.clock().advance(std::chrono::hours(1));
        const auto retry = fx.claimDue();
        fx.store().uploadQueue().applyAcknowledgements(
            {[&] {
                auto ack = SyncStoreFixture::ack(retry.front().idempotencyKey, SyncAcknowledgementStatus::synced, 12);
                // The ERP's answer repeats the password, so the response has to be blanked as well
                // as the request.
                ack.serverPayload = ordered_json::parse(R"({"voucher_terminal_password":"v0uch3r-s3cret","id":7})");
                return ack;
            }()},
            SyncStoreFixture::runId);

        const auto entries = fx.query("SELECT request_payload, response_payload FROM sync_log ORDER BY id");
        // One entry comes from the failed exchange and one from the acknowledgement, so both ways
        // into the journal are covered.
        QCOMPARE(entries.size(), std::size_t(2));
        for (const auto& entry : entries) {
            for (const auto* column : {"request_payload", "response_payload"}) {
                QVERIFY2(!text(entry[column]).contains(QLatin1String("v0uch3r-s3cret")),
                         "a terminal password reached the synchronisation journal");
            }
            // The key stays and its value becomes empty, so a reader of the journal can still see
            // that the field was sent.
            QCOMPARE(q(ordered_json::parse(entry["request_payload"].text())["payload"]["voucher_terminal_password"]
                           .get<std::string>()),
                     QString());
        }
        QCOMPARE(q(ordered_json::parse(entries[1]["response_payload"].text())["serverPayload"].dump()),
                 QStringLiteral(R"({"voucher_terminal_password":"","id":7})"));
        // The command itself still carries what the ERP needs.
        QVERIFY(text(fx.one("SELECT payload FROM sync_queue")["payload"]).contains(QLatin1String("v0uch3r-s3cret")));
    }

    // The loop hands over each item's text as it was sent; the journal takes it as it stands only
    // when there is nothing to blank.
    void theJournalTakesTheSentTextOnlyWithoutCredentials()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.editTerminal({{"next_invoice", 121}});
        fx.sale("INV1", "s1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // The terminal's class comes first, so the claims arrive in this order. Its command holds
        // a password and the invoice's does not, which covers both the blanked text and the text
        // taken over as sent.
        for (const char* guid : {"bt-guid", "s1-h"}) {
            const auto batch = fx.claimDue();
            QCOMPARE(guidsOf(batch), QStringList{guid});
            const auto& item = batch.front();
            // The sent texts are looked up by idempotency key, the same key that the
            // acknowledgement carries.
            const std::unordered_map<std::string, std::string> sent{{item.idempotencyKey, item.toUploadText()}};
            fx.store().uploadQueue().applyAcknowledgements(
                {SyncStoreFixture::ack(item.idempotencyKey, SyncAcknowledgementStatus::synced)},
                SyncStoreFixture::runId, &sent);
            const auto entry = fx.one("SELECT request_payload FROM sync_log WHERE record_guid = ?", {guid});
            // The expected text is worked out afresh from the item, so the shortcut must give the
            // very same characters as blanking and dumping would.
            QCOMPARE(text(entry["request_payload"]), q(redactCredentials(item.toUploadJson()).dump()));
        }
        QVERIFY(!text(fx.one("SELECT request_payload FROM sync_log WHERE record_guid = 'bt-guid'")["request_payload"])
                     .contains(QLatin1String("v0uch3r-s3cret")));
    }

    void recoveryAndCustomerItemsAreNeverDue()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // The reconcile runs before the two items are inserted, because it would close them and
        // leave nothing for the selection to pass over.
        fx.store().uploadQueue().reconcilePendingRows(identity);
        fx.insert("sync_queue", {{"table_name", "stock"},
                                 {"record_guid", "st"},
                                 {"operation", "UPDATE"},
                                 {"payload", "{}"},
                                 {"priority", 5},
                                 {"idempotency_key", "recovery"},
                                 {"device_id", "dev-1"},
                                 {"branch_id", 3}});
        fx.insert("sync_queue", {{"table_name", "customer"},
                                 {"record_guid", "c1"},
                                 {"operation", "UPDATE"},
                                 {"payload", R"({"_sync":{"command":"UPSERT_CUSTOMER","localId":1,"members":[]}})"},
                                 {"priority", 5},
                                 {"idempotency_key", "customer"},
                                 {"device_id", "dev-1"},
                                 {"branch_id", 3}});
        // The pay-out gets its queue item from the second reconcile, which also closes the two
        // items of the smaller class. After that it is the one item left to send.
        fx.payout("PO1", "po1");
        QVERIFY(fx.store().uploadQueue().dueQueueItems(100).empty());
        // Both still hold their class until a reconcile closes them.
        QCOMPARE(fx.query("SELECT 1 FROM sync_queue WHERE status = 'PENDING'").size(), std::size_t(2));
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(guidsOf(fx.store().uploadQueue().dueQueueItems(100)), QStringList{"po1"});
    }

    // fx.prepare() is left out, so the store does not know for which device and branch to select.
    // It must throw, since an empty list would look as if there were nothing to send.
    void selectionNeedsAnIdentity()
    {
        SyncStoreFixture fx;
        try {
            fx.store().uploadQueue().dueQueueItems(100);
            QFAIL("items were selected without an identity");
        } catch (const SyncStateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The sync device is not prepared."));
        }
    }

    // An answer may arrive after the row has changed again. setMemberStatus compares the version
    // that was claimed and returns false when the row has moved on.
    void memberStatusTouchesOnlyTheClaimedVersion()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.payout("PO1", "po1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        const auto member = batch.front().members.front();
        // Edited while in flight: the next reconcile sends the new version.
        fx.edit("pay_out", "po1", {{"amount", 50}});
        QVERIFY(!fx.store().uploadQueue().setMemberStatus(member, SyncAcknowledgementStatus::synced, std::nullopt, 4));
        const auto row = fx.row("pay_out", "po1");
        // Neither the status nor the server version 4 may reach the row. Marked as synced, it
        // would no longer count as waiting, and the new amount would not be sent.
        QCOMPARE(text(row["sync_status"]), QStringLiteral("PENDING"));
        QVERIFY(row["server_version"].isNull());
    }
};

QTEST_GUILESS_MAIN(TestSyncUpload)
#include "tst_sync_upload.moc"
