// The dashboard's counts: queue items of this device, upload rows in this terminal's scope, the
// larger of the two failure and conflict counts, download checkpoints, the last successful
// synchronisation and the latest error text.

#include "sync_store_fixture.h"

#include "features/sync/domain/sync_errors.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// Shared by the whole program and not reset between tests. It gives each queued row its own guid
// and idempotency key: the first call writes q-1 and key-1, the second q-2 and key-2.
int queued = 0;

// Writes a queue row directly, bypassing the upload queue, so a test can set a status, device or
// time of its choosing. Error and last attempt default to NULL, and the creation time is fixed so
// that rows differ just where a test says so.
void queueItem(SyncStoreFixture& fx, const std::string& status, const sqlite::Value& error = sqlite::Value(),
               const sqlite::Value& lastAttempt = sqlite::Value(), const std::string& deviceId = "dev-1",
               const std::string& created = "2024-05-01 07:00:00")
{
    ++queued;
    fx.insert("sync_queue", {{"table_name", "invoice_header"},
                             {"record_guid", "q-" + std::to_string(queued)},
                             {"operation", "INSERT"},
                             {"payload", "{}"},
                             {"status", status},
                             {"idempotency_key", "key-" + std::to_string(queued)},
                             {"device_id", deviceId},
                             {"branch_id", SyncStoreFixture::branchId},
                             {"error_message", error},
                             {"last_attempt_at", lastAttempt},
                             {"created_at", created}});
}

} // namespace

// Each test builds its own fixture, so no rows pass from one to the next. Calling prepare() is the
// switch that matters: before it the snapshot has no device or terminal to filter by, after it
// counts are limited to dev-1 and this terminal's scope. A slot ending in _data supplies the rows
// for the slot of the same name.
class TestSyncDashboard : public QObject {
    Q_OBJECT

private slots:
    void beforeTheIdentityOnlyRowsAreCountedAndWithoutScope()
    {
        SyncStoreFixture fx;
        queueItem(fx, "PENDING");
        queueItem(fx, "FAILED", "boom");
        fx.sale("INV1", "s1");
        // A sale of another terminal of the branch: outside this terminal's scope once it is known.
        fx.invoice("INV2", "s2-h", {{"terminal", 5}, {"sync_status", "FAILED"}});

        // Without a known device the two queue items cannot be attributed, so the queue count is
        // 0, while upload rows are counted whatever their terminal.
        const auto snapshot = fx.store().dashboard().dashboardSnapshot();
        QCOMPARE(snapshot.queuedOperations, std::int64_t(0));
        QCOMPARE(snapshot.checkpointCount, std::int64_t(0));
        QCOMPARE(snapshot.downloadTableCount, std::int64_t(32));
        QVERIFY(!snapshot.lastSuccessfulSyncAt);
        // Header, line and tender of INV1, INV2, and the other terminal's PENDING row.
        QCOMPARE(snapshot.pendingRows, std::int64_t(5));
        // The FAILED header INV2 is enough for this 1.
        QCOMPARE(snapshot.failedCount, std::int64_t(1));

        // The same rows are counted a second time, now with an identity and its checkpoints in
        // place.
        fx.prepare();
        const auto scoped = fx.store().dashboard().dashboardSnapshot();
        // INV1's header, line and tender remain; INV2 and the other terminal's row drop out, so 5
        // becomes 3.
        QCOMPARE(scoped.pendingRows, std::int64_t(3));
        // Still 1, but from another source: INV2 is now out of scope, and the FAILED queue item
        // supplies the count.
        QCOMPARE(scoped.failedCount, std::int64_t(1));
        // The PENDING item counts as queued and the FAILED one does not.
        QCOMPARE(scoped.queuedOperations, std::int64_t(1));
        QCOMPARE(scoped.checkpointCount, std::int64_t(32));
        QCOMPARE(scoped.errorMessage, std::optional<std::string>("boom"));
    }

    void failuresAndConflictsAreTheLargerOfQueueAndRows_data()
    {
        QTest::addColumn<int>("queueFailed");
        QTest::addColumn<int>("rowsFailed");
        QTest::addColumn<int>("queueConflicts");
        QTest::addColumn<int>("rowsConflicts");
        // Expects 5 failures: the larger number is taken, where a sum would give 8.
        QTest::newRow("rows outnumber the queue") << 3 << 5 << 0 << 0;
        QTest::newRow("queue outnumbers the rows") << 4 << 1 << 2 << 1;
        QTest::newRow("conflicts only in rows") << 0 << 0 << 0 << 3;
    }

    void failuresAndConflictsAreTheLargerOfQueueAndRows()
    {
        QFETCH(int, queueFailed);
        QFETCH(int, rowsFailed);
        QFETCH(int, queueConflicts);
        QFETCH(int, rowsConflicts);
        SyncStoreFixture fx;
        fx.prepare();
        for (int i = 0; i < queueFailed; ++i)
            queueItem(fx, "FAILED");
        for (int i = 0; i < queueConflicts; ++i)
            queueItem(fx, "CONFLICT");
        // Failures go into payouts and conflicts into shifts, so the row counts have to be
        // gathered across more than one upload table.
        for (int i = 0; i < rowsFailed; ++i)
            fx.payout("PO" + std::to_string(i), "po-f" + std::to_string(i), {{"sync_status", "FAILED"}});
        for (int i = 0; i < rowsConflicts; ++i)
            fx.shift("SH" + std::to_string(i), "sh-c" + std::to_string(i), {{"sync_status", "CONFLICT"}});
        const auto snapshot = fx.store().dashboard().dashboardSnapshot();
        QCOMPARE(snapshot.failedCount, std::int64_t(std::max(queueFailed, rowsFailed)));
        QCOMPARE(snapshot.conflictCount, std::int64_t(std::max(queueConflicts, rowsConflicts)));
        // A FAILED row still counts as pending, a CONFLICT row does not. With 4 queued failures, 1
        // failed row and 1 conflicting row the result is 1.
        QCOMPARE(snapshot.pendingRows, std::int64_t(rowsFailed));
        // Holds in the last data row too, where failures and pending rows are both 0 and 3
        // conflicts are all there is.
        QCOMPARE(snapshot.needsAttention(), true);
    }

    void theQueueErrorWinsOverTheRowError()
    {
        SyncStoreFixture fx;
        fx.prepare();
        fx.invoice("INV1", "s1-h", {{"sync_status", "FAILED"}, {"sync_error", "Row failed"}});
        // Checked before anything is queued, to show that the row's text is used while the queue
        // has no error to offer.
        QCOMPARE(fx.store().dashboard().dashboardSnapshot().errorMessage, std::optional<std::string>("Row failed"));
        queueItem(fx, "FAILED", "Queue failed");
        QCOMPARE(fx.store().dashboard().dashboardSnapshot().errorMessage, std::optional<std::string>("Queue failed"));
    }

    void theLatestErrorIsShown()
    {
        SyncStoreFixture fx;
        fx.prepare();
        // An item is dated by its last attempt, or by its creation when it was not attempted. That
        // gives 09:00, 10:00 and 08:00 for the first three, so the second wins. The last two are
        // later still but drop out, one for being PENDING and one for belonging to dev-9.
        queueItem(fx, "FAILED", "attempted at nine", "2024-05-01 09:00:00");
        queueItem(fx, "CONFLICT", "created at ten", sqlite::Value(), "dev-1", "2024-05-01 10:00:00");
        queueItem(fx, "FAILED", "attempted at eight", "2024-05-01 08:00:00");
        queueItem(fx, "PENDING", "still pending", "2024-05-01 11:00:00");
        queueItem(fx, "FAILED", "another device", "2024-05-01 12:00:00", "dev-9");
        QCOMPARE(fx.store().dashboard().dashboardSnapshot().errorMessage, std::optional<std::string>("created at ten"));

        // Among rows: the first upload table with a failure (in table order), its latest row.
        SyncStoreFixture rows;
        rows.prepare();
        rows.shift("SH1", "sh-1", {{"sync_status", "FAILED"}, {"sync_error", "older shift"}});
        rows.shift("SH2", "sh-2", {{"sync_status", "CONFLICT"}, {"sync_error", "newer shift"}});
        rows.invoice("INV1", "s1-h", {{"sync_status", "FAILED"}, {"sync_error", "invoice"}});
        // The newest failed shift is given no error text and is passed over, so it does not hide
        // the text of SH2. The invoice does not win either, because its table comes after shift.
        rows.shift("SH3", "sh-3", {{"sync_status", "FAILED"}});
        QCOMPARE(rows.store().dashboard().dashboardSnapshot().errorMessage, std::optional<std::string>("newer shift"));
    }

    void childRowsCountThroughTheirHeader()
    {
        SyncStoreFixture fx;
        fx.prepare();
        // The headers are SYNCED so that they add nothing themselves and the total comes from
        // lines alone.
        fx.invoice("INV1", "s1-h", {{"sync_status", "SYNCED"}});
        fx.invoiceLine("INV1", "INV1-1", "s1-l1");
        fx.invoice("INV2", "s2-h", {{"terminal", 5}, {"sync_status", "SYNCED"}});
        fx.invoiceLine("INV2", "INV2-1", "s2-l1");
        fx.invoice("INV3", "s3-h", {{"branch_id", 4}, {"sync_status", "SYNCED"}});
        fx.invoiceLine("INV3", "INV3-1", "s3-l1");
        fx.exec("PRAGMA foreign_keys = OFF");
        fx.invoiceLine("INV4", "INV4-1", "s4-l1", {{"terminal", 2}});
        // Lines carry branch and terminal too, but their own columns do not decide.
        fx.invoiceLine("INV2", "INV2-2", "s2-l2", {{"terminal", 2}});
        fx.exec("PRAGMA foreign_keys = ON");
        // Just INV1-1 counts. INV2's lines follow their header to terminal 5, INV3-1 follows its
        // header to branch 4, and INV4-1 has no header to place it.
        QCOMPARE(fx.store().dashboard().dashboardSnapshot().pendingRows, std::int64_t(1));
    }

    void aChildTableWhoseRootIsMissingContributesNothing()
    {
        SyncStoreFixture fx;
        fx.prepare();
        const auto header = fx.quotation("Q1", "q1-h");
        fx.quotationLine(header, "q1-l1");
        // With enforcement on, SQLite deletes a table's rows before dropping it, which a line
        // still referring to its header could block.
        fx.exec("PRAGMA foreign_keys = OFF");
        fx.exec("DROP TABLE quotation_header");
        fx.exec("PRAGMA foreign_keys = ON");
        // The orphaned line must neither be counted nor make the snapshot fail on the missing
        // table.
        QCOMPARE(fx.store().dashboard().dashboardSnapshot().pendingRows, std::int64_t(0));
    }

    void checkpointsOfThisDeviceAndItsDownloadTablesAreCounted()
    {
        SyncStoreFixture fx;
        fx.prepare();
        fx.exec("UPDATE sync_checkpoint SET device_id = 'dev-9' WHERE table_name = 'product'");
        // A checkpoint of the right device for a table that is not downloaded.
        fx.insert("sync_checkpoint", {{"table_name", "customer"}, {"device_id", "dev-1"}, {"server_cursor", "0"}});
        const auto snapshot = fx.store().dashboard().dashboardSnapshot();
        // 32 less the product checkpoint now held by dev-9, with customer not added. Leaving out
        // either filter alone would give 32, leaving out both 33.
        QCOMPARE(snapshot.checkpointCount, std::int64_t(31));
        QCOMPARE(snapshot.downloadTableCount, std::int64_t(32));
    }

    void theLastSuccessfulSynchronisationIsReadAsUtc_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDateTime>("shown");
        QTest::newRow("database clock") << QVariant(QStringLiteral("2024-05-01 06:30:00"))
                                        << QDateTime(QDate(2024, 5, 1), QTime(6, 30), Qt::UTC);
        // An invalid QDateTime stands for "no value expected". Text that cannot be read as a time
        // is treated like NULL and raises no error.
        QTest::newRow("never") << QVariant() << QDateTime();
        QTest::newRow("unreadable") << QVariant(QStringLiteral("n/a")) << QDateTime();
    }

    void theLastSuccessfulSynchronisationIsReadAsUtc()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDateTime, shown);
        SyncStoreFixture fx;
        fx.prepare();
        // A null QVariant is bound as SQL NULL; anything else goes in as text, unreadable values
        // included.
        fx.exec("UPDATE device_info SET last_successful_sync_at = ?",
                {stored.isNull() ? sqlite::Value() : sqlite::Value(stored.toString().toStdString())});
        const auto at = fx.store().dashboard().dashboardSnapshot().lastSuccessfulSyncAt;
        QCOMPARE(at.has_value(), shown.isValid());
        if (at) QCOMPARE(*at, shown);
    }

    void anIdentityWithoutTerminalNumberIsRefused()
    {
        SyncStoreFixture fx;
        try {
            // Run without prepare() and expected to throw, hence the empty handler. What matters
            // is the state it leaves: an untouched store answers with counts, as the first test
            // shows, while after this call the snapshot must refuse.
            fx.store().uploadQueue().reconcilePendingRows(fx.identity());
        } catch (const SyncStateError&) {
        }
        try {
            fx.store().dashboard().dashboardSnapshot();
            QFAIL("counted without knowing the terminal");
        } catch (const SyncStateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The sync terminal is not prepared."));
        }
    }
};

// Runs without a GUI application, so no display is needed. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSyncDashboard)
#include "tst_sync_dashboard.moc"
