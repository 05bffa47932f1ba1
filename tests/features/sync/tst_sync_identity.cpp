// The terminal's synchronisation identity, its device record, the download checkpoints it seeds
// and the run journal.

#include "sync_store_fixture.h"

#include "features/sync/domain/sync_errors.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

// Each test function builds its own SyncStoreFixture, so the database, the clock and the identity
// held by the store start afresh and no test depends on another having run. fx.prepare() registers
// branch 3 with terminal 7. Times can be compared as exact text because the fixture's clock stands
// at 2024-05-01 08:00:00 until a test advances it. A function ending in _data supplies the rows
// for the function of the same name, which Qt Test then runs once for each row.
class TestSyncIdentity : public QObject {
    Q_OBJECT

private slots:
    // Both getters and the journal share one precondition, a prepared identity, and refuse with
    // SyncStateError rather than hand out a blank value. The getters have different messages, so
    // the texts are compared as well as the exception type.
    void nothingIsPreparedAtFirst()
    {
        SyncStoreFixture fx;
        try {
            fx.store().device().requiredIdentity();
            QFAIL("an identity was kept before any was prepared");
        } catch (const SyncStateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The sync device is not prepared."));
        }
        try {
            fx.store().device().requiredTerminalNo();
            QFAIL("a terminal number was kept before any was prepared");
        } catch (const SyncStateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The sync terminal is not prepared."));
        }
        // A journal entry names the device, so recordRun cannot work before preparation. The empty
        // sync_log afterwards shows that the refusal leaves no partial row behind.
        QVERIFY_THROWS_EXCEPTION(
            SyncStateError, fx.store().journal().recordRun(SyncDirection::outbound, "x", "r", SyncLogStatus::started));
        QCOMPARE(fx.query("SELECT * FROM sync_log").size(), std::size_t(0));
    }

    // Follows one preparation to every place it reaches: the identity it returns, the copy kept
    // for the getters, the row in device_info and the seeded rows in sync_checkpoint.
    void prepareRecordsTheDeviceAndSeedsEveryDownloadCheckpoint()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        QCOMPARE(identity, fx.identity());
        QCOMPARE(fx.store().device().requiredIdentity(), fx.identity());
        QCOMPARE(fx.store().device().requiredTerminalNo(), SyncStoreFixture::terminalNo);

        const auto device = fx.one("SELECT * FROM device_info");
        QCOMPARE(text(device["device_id"]), QStringLiteral("dev-1"));
        QCOMPARE(device["branch_id"], sqlite::Value(3));
        QCOMPARE(device["terminal_id"], sqlite::Value(7));
        QCOMPARE(text(device["device_name"]), QStringLiteral("Valtora POS terminal 7"));
        QCOMPARE(text(device["application_version"]), QStringLiteral("1.0.0"));
        QCOMPARE(device["database_version"], sqlite::Value(1));
        QCOMPARE(text(device["api_base_url"]), QStringLiteral("https://erp.example.test/api"));
        QCOMPARE(text(device["registered_at"]), QStringLiteral("2024-05-01 08:00:00"));
        QCOMPARE(device["is_active"], sqlite::Value(1));
        // Preparing a device is not a synchronisation. This time stays null until a journalled run
        // moves it, as runEntries() shows.
        QVERIFY(device["last_successful_sync_at"].isNull());

        // The count pins the set of seeded tables, so a table that joins or leaves the ordinary
        // downloads changes this number. A new checkpoint starts at the marker BOOTSTRAP and not
        // at 0, because 0 can also be the cursor of a table that has completed a download.
        const auto checkpoints = fx.query("SELECT * FROM sync_checkpoint");
        QCOMPARE(checkpoints.size(), std::size_t(32));
        for (const auto& checkpoint : checkpoints) {
            QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("BOOTSTRAP"));
            QCOMPARE(text(checkpoint["sync_status"]), QStringLiteral("PENDING"));
            QCOMPARE(text(checkpoint["device_id"]), QStringLiteral("dev-1"));
        }
        // These tables get no checkpoint from a preparation. The inbound store likewise refuses
        // ordinary pages for all three.
        QVERIFY(fx.query("SELECT 1 FROM sync_checkpoint WHERE table_name IN ('customer', 'invoice_header', 'shift')")
                    .empty());
    }

    // A terminal prepares its identity again and again, so a repeat for the same device must keep
    // the download progress. Only last_seen_at moves; a reset cursor here would make the terminal
    // download the product table from the start once more.
    void preparingAgainOnlyMovesTheDeviceTimes()
    {
        SyncStoreFixture fx;
        fx.prepare();
        // Plants values that differ from what the first preparation stored, so that any column
        // rewritten by the second one shows up in the comparisons below.
        fx.exec("UPDATE device_info SET platform = 'old', last_successful_sync_at = '2024-04-30 23:00:00'");
        fx.exec("UPDATE sync_checkpoint SET server_cursor = '812', sync_status = 'SYNCED', records_applied = 40, "
                "last_sync_completed_at = '2024-04-30 23:00:00' WHERE table_name = 'product'");
        // Ten minutes take last_seen_at from 08:00:00 to 08:10:00, while registered_at has to stay
        // at the time of the first preparation.
        fx.clock().advance(std::chrono::minutes(10));
        fx.prepare();
        const auto device = fx.one("SELECT * FROM device_info");
        QCOMPARE(text(device["registered_at"]), QStringLiteral("2024-05-01 08:00:00"));
        QCOMPARE(text(device["last_seen_at"]), QStringLiteral("2024-05-01 08:10:00"));
        QCOMPARE(text(device["platform"]), QStringLiteral("old"));
        QCOMPARE(text(device["last_successful_sync_at"]), QStringLiteral("2024-04-30 23:00:00"));
        const auto product = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        QCOMPARE(text(product["server_cursor"]), QStringLiteral("812"));
        QCOMPARE(product["records_applied"], sqlite::Value(40));
    }

    // A cursor describes what one device has received. When the configured device changes, each
    // existing checkpoint row is handed to the new device with its cursor, counters, version,
    // completion time and error cleared, so nothing of the old progress is taken as its own.
    void anotherDeviceTakesEveryCheckpointOverFromTheStart()
    {
        SyncStoreFixture fx;
        fx.prepare();
        fx.exec("UPDATE sync_checkpoint SET server_cursor = '812', sync_status = 'SYNCED', records_applied = 40, "
                "last_server_version = 9, last_sync_completed_at = '2024-04-30 23:00:00', error_message = 'x'");
        // The blanks around the value check that the device id is trimmed before it is used: "
        // dev-2 " becomes "dev-2" in the identity and in the checkpoints.
        fx.exec("UPDATE config SET device_id = '  dev-2 '");
        QCOMPARE(fx.prepare().deviceId, std::string("dev-2"));
        for (const auto& checkpoint : fx.query("SELECT * FROM sync_checkpoint")) {
            QCOMPARE(text(checkpoint["device_id"]), QStringLiteral("dev-2"));
            QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("BOOTSTRAP"));
            QCOMPARE(text(checkpoint["sync_status"]), QStringLiteral("PENDING"));
            QCOMPARE(checkpoint["records_applied"], sqlite::Value(0));
            QVERIFY(checkpoint["last_server_version"].isNull());
            QVERIFY(checkpoint["last_sync_completed_at"].isNull());
            QVERIFY(checkpoint["error_message"].isNull());
        }
        // The checkpoints are taken over, but the device record is not: dev-1 keeps its row and
        // dev-2 gets a second one.
        QCOMPARE(fx.query("SELECT * FROM device_info").size(), std::size_t(2));
    }

    // The rows spell out when a repeated preparation puts a cursor back to BOOTSTRAP. A null or
    // blank cursor is reset even if a download was completed. A cursor of 0 is reset only without
    // a completion time, since 0 after a completed download is a real position. A cursor of 17 is
    // kept even without one, because pages have already moved it.
    void cursorsThatNeverStartedAreReset_data()
    {
        QTest::addColumn<QVariant>("cursor");
        QTest::addColumn<QString>("completedAt");
        QTest::addColumn<QString>("after");
        QTest::newRow("0 never completed") << QVariant(QStringLiteral("0")) << QString() << "BOOTSTRAP";
        QTest::newRow("0 completed") << QVariant(QStringLiteral("0")) << "2024-04-30 23:00:00"
                                     << "0";
        QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << "2024-04-30 23:00:00"
                               << "BOOTSTRAP";
        QTest::newRow("null") << QVariant() << "2024-04-30 23:00:00"
                              << "BOOTSTRAP";
        QTest::newRow("advanced never completed") << QVariant(QStringLiteral("17")) << QString() << "17";
    }

    // Prepares once to seed the row, puts the case's cursor and completion time into the vat
    // checkpoint, and prepares again. The second call is the one under test.
    void cursorsThatNeverStartedAreReset()
    {
        QFETCH(QVariant, cursor);
        QFETCH(QString, completedAt);
        QFETCH(QString, after);
        SyncStoreFixture fx;
        fx.prepare();
        // A null QVariant and an empty completion text are bound as SQL NULL; the blank cursor is
        // bound as real text, so the two cases stay distinct.
        fx.exec("UPDATE sync_checkpoint SET server_cursor = ?, last_sync_completed_at = ? WHERE table_name = 'vat'",
                {cursor.isNull() ? sqlite::Value() : sqlite::Value(cursor.toString().toStdString()),
                 completedAt.isEmpty() ? sqlite::Value() : sqlite::Value(completedAt.toStdString())});
        fx.prepare();
        QCOMPARE(text(fx.one("SELECT server_cursor FROM sync_checkpoint WHERE table_name = 'vat'")["server_cursor"]),
                 after);
    }

    // Each row breaks one link between the configuration, the branch and the terminal row, either
    // by a statement run first or by the ids passed in. An empty change leaves the fixture's data
    // alone. A blank device id is reported with its own message because the registration itself
    // still matches.
    void mismatchedRegistrationsWriteNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("branch");
        QTest::addColumn<qint64>("terminal");
        QTest::addColumn<QString>("failure");
        const QString mismatch = QStringLiteral("The configuration row does not match this branch terminal.");
        QTest::newRow("terminal number differs from config")
            << "UPDATE branch_terminal SET terminal_no = 9 WHERE id = 7" << qint64(3) << qint64(7) << mismatch;
        QTest::newRow("terminal row deleted") << "UPDATE branch_terminal SET deleted_at = '2024-04-01' WHERE id = 7"
                                              << qint64(3) << qint64(7) << mismatch;
        QTest::newRow("config of another branch")
            << "UPDATE config SET branch_id = 4" << qint64(3) << qint64(7) << mismatch;
        QTest::newRow("terminal of another terminal number") << "" << qint64(3) << qint64(8) << mismatch;
        QTest::newRow("unknown terminal") << "" << qint64(3) << qint64(99) << mismatch;
        QTest::newRow("device id of blanks") << "UPDATE config SET device_id = '   '" << qint64(3) << qint64(7)
                                             << "The configuration row has no device identity.";
    }

    // The checks have to come before the first write: after a refusal there is no device row, no
    // checkpoint, and no identity that a later call could use.
    void mismatchedRegistrationsWriteNothing()
    {
        QFETCH(QString, change);
        QFETCH(qint64, branch);
        QFETCH(qint64, terminal);
        QFETCH(QString, failure);
        SyncStoreFixture fx;
        if (!change.isEmpty()) fx.exec(change.toStdString());
        try {
            fx.store().device().prepareIdentity(branch, terminal);
            QFAIL("a registration that does not match was prepared");
        } catch (const SyncStateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), failure);
        }
        QVERIFY(fx.query("SELECT 1 FROM device_info").empty());
        QVERIFY(fx.query("SELECT 1 FROM sync_checkpoint").empty());
        QVERIFY_THROWS_EXCEPTION(SyncStateError, fx.store().device().requiredIdentity());
    }

    // Terminal 8 does not match the configuration, so the second call throws. The identity and
    // terminal number in memory are replaced only by a preparation that succeeds, and the store
    // therefore stays usable as terminal 7.
    void aFailedPrepareKeepsThePreviousIdentity()
    {
        SyncStoreFixture fx;
        fx.prepare();
        QVERIFY_THROWS_EXCEPTION(SyncStateError, fx.store().device().prepareIdentity(3, 8));
        QCOMPARE(fx.store().device().requiredIdentity(), fx.identity());
        QCOMPARE(fx.store().device().requiredTerminalNo(), SyncStoreFixture::terminalNo);
    }

    // The last successful sync moves only when the run succeeded and its freshness flag is set. A
    // success without the flag, as for a history download, is journalled like any other but leaves
    // the device times as they were.
    void runEntries_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("freshness");
        QTest::addColumn<QString>("completedAt");
        QTest::addColumn<bool>("movesLastSuccess");
        QTest::newRow("started has no completion time") << int(SyncLogStatus::started) << true << "<null>" << false;
        QTest::newRow("success moves the last successful sync")
            << int(SyncLogStatus::success) << true << "2024-05-01T08:00:00.000Z" << true;
        QTest::newRow("history success leaves it")
            << int(SyncLogStatus::success) << false << "2024-05-01T08:00:00.000Z" << false;
        QTest::newRow("failure leaves it") << int(SyncLogStatus::failed) << true << "2024-05-01T08:00:00.000Z" << false;
    }

    void runEntries()
    {
        QFETCH(int, status);
        QFETCH(bool, freshness);
        QFETCH(QString, completedAt);
        QFETCH(bool, movesLastSuccess);
        SyncStoreFixture fx;
        fx.prepare();
        // Moves the clock away from the time of preparation, so a time written by the run
        // (08:01:30) can be told from one left by prepare() (08:00:00).
        fx.clock().advance(std::chrono::seconds(90));
        fx.store().journal().recordRun(SyncDirection::inbound, "Checkpoint advanced to 12.", "run-9",
                                       SyncLogStatus(status), std::string("product"), freshness);
        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(text(entry["sync_run_id"]), QStringLiteral("run-9"));
        QCOMPARE(text(entry["direction"]), QStringLiteral("INBOUND"));
        QCOMPARE(text(entry["table_name"]), QStringLiteral("product"));
        QCOMPARE(text(entry["status"]), QString::fromStdString(std::string(toWire(SyncLogStatus(status)))));
        QCOMPARE(text(entry["message"]), QStringLiteral("Checkpoint advanced to 12."));
        QCOMPARE(text(entry["device_id"]), QStringLiteral("dev-1"));
        QCOMPARE(entry["branch_id"], sqlite::Value(3));
        // A run entry describes a whole run or table and not a single record, so the record
        // columns and both payload columns stay null.
        QVERIFY(entry["record_id"].isNull() && entry["record_guid"].isNull() && entry["operation"].isNull());
        QVERIFY(entry["request_payload"].isNull() && entry["response_payload"].isNull());
        const QString expectedCompletion =
            completedAt == QLatin1String("<null>") ? completedAt : QStringLiteral("2024-05-01T08:01:30.000Z");
        QCOMPARE(text(entry["completed_at"]), expectedCompletion);
        const auto device = fx.one("SELECT * FROM device_info");
        QCOMPARE(text(device["last_successful_sync_at"]),
                 movesLastSuccess ? QStringLiteral("2024-05-01 08:01:30") : QStringLiteral("<null>"));
        // Last seen moves together with the last successful sync; a started, failed or history
        // entry leaves it at the time of preparation.
        QCOMPARE(text(device["last_seen_at"]),
                 movesLastSuccess ? QStringLiteral("2024-05-01 08:01:30") : QStringLiteral("2024-05-01 08:00:00"));
    }

    // Leaves out the optional table argument, as for a step that concerns the run as a whole. The
    // entry then stores NULL and not an empty name.
    void runEntryWithoutTable()
    {
        SyncStoreFixture fx;
        fx.prepare();
        fx.store().journal().recordRun(SyncDirection::outbound, "Preparing the durable SQLite synchronization queue.",
                                       "r", SyncLogStatus::started);
        const auto entry = fx.one("SELECT * FROM sync_log");
        QVERIFY(entry["table_name"].isNull());
        QCOMPARE(text(entry["direction"]), QStringLiteral("OUTBOUND"));
    }
};

QTEST_GUILESS_MAIN(TestSyncIdentity)
#include "tst_sync_identity.moc"
