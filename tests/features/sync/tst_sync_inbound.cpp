// Downloaded change pages: rows written as synchronised, rows with local work marked as conflicts,
// the terminal row's version rule, soft deletes, value conversion, the journal, and the checkpoint
// that advances with each page or not at all.

#include "inbound_changes.h"
#include "sync_store_fixture.h"

#include "features/sync/domain/sync_errors.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;
using nlohmann::ordered_json;

namespace {

// Builds the smallest useful product row: four keys, all of them columns, which is where the "4
// columns written" in the journal messages comes from. ordered_json keeps the keys in this order,
// and the column lists in the journal are compared in that order too.
ordered_json productPayload(std::int64_t id, const std::string& guid, const std::string& description)
{
    return ordered_json::object({{"id", id}, {"guid_product", guid}, {"description", description}, {"price", 99.5}});
}

// Puts the same GUID on the change and in its payload; a test that needs them to differ calls
// inboundChange directly. The cursor given here belongs to the single change and is quoted in
// failure messages, whereas the cursor passed to inboundPage is the one the checkpoint takes over.
ServerChange productChange(std::int64_t id, const std::string& guid, const std::string& description,
                           std::int64_t version = 5, SyncOperation operation = SyncOperation::update,
                           const std::string& cursor = "c1")
{
    return inboundChange("product", guid, productPayload(id, guid, description), version, operation, cursor);
}

} // namespace

// The tests hand pages to applyInboundPage and then read the tables back with plain SQL: the
// business row, the sync_log entry of each change and the checkpoint of the table. These three
// have to agree, since the page is applied as one transaction. The identity returned by prepare()
// is passed along with each page. The optional arguments after it are the customer snapshot flag
// and the run id.
class TestSyncInbound : public QObject {
    Q_OBJECT

private slots:
    // A page without changes still has a cursor, and the checkpoint must take it over or the same
    // empty stretch would be asked for again. The counters stay at 5, 4 and 1 because nothing was
    // received.
    void emptyPageOnlyAdvancesTheCursor()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // Starts from a checkpoint in mid-run with an old error, so that the move to SYNCED and
        // the clearing of the error are visible.
        fx.exec("UPDATE sync_checkpoint SET server_cursor = '30', last_server_version = 9, records_received = 5, "
                "records_applied = 4, records_skipped = 1, sync_status = 'SYNCING', error_message = 'old' "
                "WHERE table_name = 'product'");
        fx.clock().advance(std::chrono::minutes(5));
        fx.store().inbound().applyInboundPage("product", inboundPage("40", {}), identity, false, std::string("run-9"));

        const auto checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("40"));
        // The version comes from the changes of the page. An empty page has none, so the earlier 9
        // gives way to null instead of being carried along.
        QVERIFY(checkpoint["last_server_version"].isNull());
        QCOMPARE(text(checkpoint["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(checkpoint["records_received"], sqlite::Value(5));
        QCOMPARE(checkpoint["records_applied"], sqlite::Value(4));
        QCOMPARE(checkpoint["records_skipped"], sqlite::Value(1));
        QVERIFY(checkpoint["error_message"].isNull());
        QCOMPARE(text(checkpoint["last_sync_completed_at"]), QStringLiteral("2024-05-01 08:05:00"));
        // The journal gets one entry for each change, not for each page, so an empty page leaves
        // none.
        QVERIFY(fx.query("SELECT * FROM sync_log").empty());
        QVERIFY(fx.query("SELECT * FROM product").empty());
    }

    // The operation sent by the ERP does not decide between INSERT and UPDATE; whether the GUID is
    // known locally does. The messages name the statement that was carried out, which in both rows
    // is the opposite of what was sent.
    void insertAndUpdateAreHandledAlike_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("existsLocally");
        QTest::addColumn<QString>("message");
        QTest::newRow("INSERT of a known GUID updates it")
            << int(SyncOperation::insert) << true << "Applied inbound UPDATE; 4 columns written, 0 ignored.";
        QTest::newRow("UPDATE of an unknown GUID inserts it")
            << int(SyncOperation::update) << false << "Applied inbound INSERT; 4 columns written, 0 ignored.";
    }

    // Runs one change against a database that either holds the GUID under local id 77 or does not
    // hold it at all, while the ERP calls the row 501. This separates the local id from the ERP's
    // in everything that is checked afterwards.
    void insertAndUpdateAreHandledAlike()
    {
        QFETCH(int, operation);
        QFETCH(bool, existsLocally);
        QFETCH(QString, message);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        if (existsLocally) fx.product(77, "p-1", {{"description", "Old name"}});
        fx.store().inbound().applyInboundPage(
            "product",
            inboundPage("12", {productChange(501, "p-1", "New name", 6, static_cast<SyncOperation>(operation))}),
            identity, false, std::string("run-1"));

        const auto rows = fx.query("SELECT * FROM product");
        QCOMPARE(rows.size(), std::size_t(1));
        const auto& row = rows.front();
        // An update keeps the local id; an insert takes the ERP's.
        QCOMPARE(row["id"], sqlite::Value(existsLocally ? 77 : 501));
        QCOMPARE(text(row["description"]), QStringLiteral("New name"));
        QCOMPARE(row["price"], sqlite::Value(99.5));
        // An applied row is stamped as synchronised from the ERP: status, server version, source
        // and time are set by the store. sync_version stays 0, since a download is not a local
        // edit.
        QCOMPARE(text(row["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(row["server_version"], sqlite::Value(6));
        QCOMPARE(text(row["last_modified_source"]), QStringLiteral("SYNC"));
        QCOMPARE(text(row["last_synced_at"]), QStringLiteral("2024-05-01T08:00:00.000Z"));
        QCOMPARE(row["sync_version"], sqlite::Value(0));

        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(text(entry["message"]), message);
        QCOMPARE(text(entry["status"]), QStringLiteral("SUCCESS"));
        QCOMPARE(text(entry["direction"]), QStringLiteral("INBOUND"));
        QCOMPARE(text(entry["table_name"]), QStringLiteral("product"));
        // The journal names the record by the ERP's id, even when the local row keeps 77.
        QCOMPARE(entry["record_id"], sqlite::Value(501));
        QCOMPARE(text(entry["record_guid"]), QStringLiteral("p-1"));
        // The operation column keeps what the ERP sent; only the message tells what was done with
        // it.
        QCOMPARE(text(entry["operation"]), QString::fromLatin1(toWire(static_cast<SyncOperation>(operation))));
        QCOMPARE(text(entry["sync_run_id"]), QStringLiteral("run-1"));
        QCOMPARE(text(entry["device_id"]), QStringLiteral("dev-1"));
        QCOMPARE(entry["branch_id"], sqlite::Value(3));
        QCOMPARE(text(entry["completed_at"]), QStringLiteral("2024-05-01T08:00:00.000Z"));
        // The payload is compared as parsed JSON, so the spacing of the stored text does not
        // matter.
        QCOMPARE(ordered_json::parse(text(entry["request_payload"]).toStdString()),
                 productPayload(501, "p-1", "New name"));

        const auto checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("12"));
        QCOMPARE(checkpoint["last_server_version"], sqlite::Value(6));
        QCOMPARE(checkpoint["records_received"], sqlite::Value(1));
        QCOMPARE(checkpoint["records_applied"], sqlite::Value(1));
    }

    // A null and a blank GUID mean the same: the local row has no ERP identity yet.
    void aRowWithoutGuidIsAdoptedByTheErpRowOfItsId_data()
    {
        QTest::addColumn<QVariant>("localGuid");
        QTest::newRow("null GUID") << QVariant();
        QTest::newRow("blank GUID") << QVariant(QStringLiteral("  "));
    }

    // No row is found by GUID, so the change falls back to the ERP's id. Row 501 has no GUID of
    // its own and is therefore taken as the same product: it is updated in place and receives
    // p-501, and the table still holds one row and not two.
    void aRowWithoutGuidIsAdoptedByTheErpRowOfItsId()
    {
        QFETCH(QVariant, localGuid);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // The explicit guid_product value decides between SQL NULL and text of blanks, which the
        // plain GUID argument could not express.
        fx.product(501, "", {{"guid_product", localGuid.isNull() ? sqlite::Value() : sqlite::Value("  ")}});
        fx.store().inbound().applyInboundPage("product", inboundPage("2", {productChange(501, "p-501", "Adopted")}),
                                              identity);
        const auto rows = fx.query("SELECT * FROM product");
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front()["id"], sqlite::Value(501));
        QCOMPARE(text(rows.front()["guid_product"]), QStringLiteral("p-501"));
        QCOMPARE(text(rows.front()["description"]), QStringLiteral("Adopted"));
    }

    // The counterpart to adoption: the fallback to the id applies only to a row without a GUID.
    // Only the start of the message is compared, because what follows the colon is the text of the
    // underlying error.
    void aRowWithAnotherGuidIsNotAdoptedById()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.product(501, "p-other");
        // The ERP's id is taken by a row of another GUID: the insert cannot take the id, and the
        // page fails rather than overwrite the other row.
        const QString failure = failureOf([&] {
            fx.store().inbound().applyInboundPage("product", inboundPage("2", {productChange(501, "p-501", "Clash")}),
                                                  identity);
        });
        QVERIFY2(failure.startsWith(QStringLiteral("Failed to apply inbound product record p-501 at cursor c1: ")),
                 qPrintable(failure));
        // The description is still the one the fixture gave the row, so the failed page did not
        // touch it.
        QCOMPARE(text(fx.row("product", "p-other")["description"]), QStringLiteral("Product 501"));
    }

    // Every status other than SYNCED used here stands for work the ERP has not confirmed, and the
    // operation sent makes no difference: an update, an insert and a delete all end as a conflict.
    void localWorkIsMarkedConflictAndKept_data()
    {
        QTest::addColumn<QString>("localStatus");
        QTest::addColumn<int>("operation");
        QTest::newRow("PENDING update") << "PENDING" << int(SyncOperation::update);
        QTest::newRow("SYNCING update") << "SYNCING" << int(SyncOperation::update);
        QTest::newRow("FAILED insert") << "FAILED" << int(SyncOperation::insert);
        QTest::newRow("CONFLICT update") << "CONFLICT" << int(SyncOperation::update);
        QTest::newRow("PENDING delete") << "PENDING" << int(SyncOperation::remove);
    }

    // A conflict concerns one row and does not fail the page. The local edit stays, the row is
    // marked, and the next change on the same page is still applied.
    void localWorkIsMarkedConflictAndKept()
    {
        QFETCH(QString, localStatus);
        QFETCH(int, operation);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // Gives the row values of its own in each column the conflict might touch, so that kept
        // and changed columns can be told apart.
        fx.product(501, "p-501",
                   {{"description", "Local edit"},
                    {"sync_status", localStatus.toStdString()},
                    {"sync_version", 4},
                    {"server_version", 2},
                    {"last_modified_source", "TERMINAL"}});
        fx.product(502, "p-502");
        fx.store().inbound().applyInboundPage(
            "product",
            inboundPage("9", {productChange(501, "p-501", "ERP name", 8, static_cast<SyncOperation>(operation)),
                              productChange(502, "p-502", "ERP other", 9)}),
            identity);

        const auto row = fx.row("product", "p-501");
        QCOMPARE(text(row["description"]), QStringLiteral("Local edit"));
        QCOMPARE(text(row["sync_status"]), QStringLiteral("CONFLICT"));
        // The server version moves from 2 to 8 although the ERP's values are not taken, so the row
        // records which version it conflicts with. The local sync_version stays at 4.
        QCOMPARE(row["server_version"], sqlite::Value(8));
        QCOMPARE(row["sync_version"], sqlite::Value(4));
        QCOMPARE(text(row["last_modified_source"]), QStringLiteral("TERMINAL"));
        QCOMPARE(text(row["sync_error"]), QStringLiteral("Inbound server change conflicts with local work."));
        // For the delete case this shows that a row with local work does not receive the deletion
        // mark.
        QVERIFY(row["deleted_at"].isNull());
        QCOMPARE(text(fx.row("product", "p-502")["description"]), QStringLiteral("ERP other"));

        const auto checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("9"));
        // Two changes were received, one was applied and the conflict counts as skipped, so
        // applied and skipped add up to received.
        QCOMPARE(checkpoint["records_received"], sqlite::Value(2));
        QCOMPARE(checkpoint["records_applied"], sqlite::Value(1));
        QCOMPARE(checkpoint["records_skipped"], sqlite::Value(1));
        const auto conflict = fx.one("SELECT * FROM sync_log WHERE record_guid = 'p-501'");
        QCOMPARE(text(conflict["status"]), QStringLiteral("CONFLICT"));
        QCOMPARE(text(conflict["message"]), QStringLiteral("Inbound server change conflicts with local work."));
        QCOMPARE(conflict["record_id"], sqlite::Value(501));
    }

    // The local row stands at version 7. Version 6 is skipped whatever the local status. Version 7
    // is applied to a SYNCED row, but skipped if the row has local work. Version 8 on a row with
    // local work is a conflict. An ordinary table such as product has no such exception in the
    // conflict cases above.
    void terminalRowFollowsItsVersionRule_data()
    {
        QTest::addColumn<QString>("localStatus");
        QTest::addColumn<int>("changeVersion");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("same version, local SYNCED") << "SYNCED" << 7 << "SUCCESS";
        QTest::newRow("same version, local PENDING") << "PENDING" << 7 << "SKIPPED";
        QTest::newRow("newer version, local PENDING") << "PENDING" << 8 << "CONFLICT";
        QTest::newRow("older version, local SYNCED") << "SYNCED" << 6 << "SKIPPED";
        QTest::newRow("older version, local PENDING") << "PENDING" << 6 << "SKIPPED";
    }

    // The terminal's own row holds its invoice counter, which makes an outdated copy from the ERP
    // harmful: taking 90 over a local 120 would hand out invoice numbers a second time.
    // next_invoice is therefore the value that shows which side won.
    void terminalRowFollowsItsVersionRule()
    {
        QFETCH(QString, localStatus);
        QFETCH(int, changeVersion);
        QFETCH(QString, outcome);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.exec("UPDATE branch_terminal SET server_version = 7, sync_status = ?, next_invoice = 120 WHERE id = 7",
                {localStatus.toStdString()});
        const auto payload = ordered_json::object({{"id", 7},
                                                   {"branch_id", 3},
                                                   {"terminal_no", 2},
                                                   {"guid_branch_terminal", "bt-guid"},
                                                   {"next_invoice", 90}});
        fx.store().inbound().applyInboundPage(
            "branch_terminal", inboundPage("3", {inboundChange("branch_terminal", "bt-guid", payload, changeVersion)}),
            identity);

        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(text(entry["status"]), outcome);
        const auto row = fx.row("branch_terminal", "bt-guid");
        if (outcome == QLatin1String("SUCCESS")) {
            QCOMPARE(row["next_invoice"], sqlite::Value(90));
            QCOMPARE(row["server_version"], sqlite::Value(changeVersion));
        } else if (outcome == QLatin1String("SKIPPED")) {
            // The message is the same for an equal version that meets local work, not only for one
            // that is really older.
            QCOMPARE(text(entry["message"]), QStringLiteral("Skipped an older terminal server version."));
            QCOMPARE(row["next_invoice"], sqlite::Value(120));
            QCOMPARE(row["server_version"], sqlite::Value(7));
            QCOMPARE(text(row["sync_status"]), localStatus);
        } else {
            // In a conflict the counter stays at the local 120, while the version and the status
            // change, as for a conflict in any other table.
            QCOMPARE(row["next_invoice"], sqlite::Value(120));
            QCOMPARE(row["server_version"], sqlite::Value(changeVersion));
            QCOMPARE(text(row["sync_status"]), QStringLiteral("CONFLICT"));
        }
        const auto checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'branch_terminal'");
        QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("3"));
        // A skipped and a conflicting change both count as skipped, and the cursor moves on in
        // either case, so the change is not asked for again.
        QCOMPARE(checkpoint["records_skipped"], sqlite::Value(outcome == QLatin1String("SUCCESS") ? 0 : 1));
    }

    // A change has to carry at least one business value. The id, the GUID, created_by, updated_at
    // and a description of null do not count as such, so the second change fails and takes the
    // valid first one back with it.
    void aRowWithoutBusinessValuesFailsTheWholePage()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        const auto empty = ordered_json::object({{"id", 502},
                                                 {"guid_product", "p-502"},
                                                 {"created_by", "erp"},
                                                 {"updated_at", "2024-05-01"},
                                                 {"description", nullptr}});
        const QString failure = failureOf([&] {
            fx.store().inbound().applyInboundPage(
                "product",
                inboundPage("9", {productChange(501, "p-501", "Fine", 5, SyncOperation::update, "c1"),
                                  inboundChange("product", "p-502", empty, 6, SyncOperation::insert, "c2")}),
                identity, false, std::string("run-4"));
        });
        // The exception adds the table, GUID and cursor in front of the reason. The journal entry
        // has columns for the record, so its message holds the reason alone.
        QCOMPARE(failure, QStringLiteral("Failed to apply inbound product record p-502 at cursor c2: Inbound product "
                                         "record p-502 contains no non-null business values."));
        QVERIFY(fx.query("SELECT * FROM product").empty());
        const auto checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        // The checkpoint is still as prepare() seeded it, so the next run asks for the same page.
        QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("BOOTSTRAP"));
        QCOMPARE(checkpoint["records_received"], sqlite::Value(0));
        // Only the failure is journalled: the first change's entry went with the rollback.
        const auto entry = fx.one("SELECT * FROM sync_log");
        // The failure entry has to be written after the rollback, otherwise it would disappear
        // together with the page.
        QCOMPARE(text(entry["status"]), QStringLiteral("FAILED"));
        QCOMPARE(text(entry["record_guid"]), QStringLiteral("p-502"));
        QCOMPARE(entry["record_id"], sqlite::Value(502));
        QCOMPARE(text(entry["sync_run_id"]), QStringLiteral("run-4"));
        QCOMPARE(text(entry["message"]),
                 QStringLiteral("Inbound product record p-502 contains no non-null business values."));
    }

    // A journal that refuses a change's entry fails the page at that change, as any other failure
    // of the change does: the page is taken back and the refusal is journalled as FAILED.
    void aJournalEntryThatCannotBeWrittenFailsThePageAtItsChange_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("cursor");
        QTest::newRow("first change") << "p-501" << "c1";
        QTest::newRow("a later change") << "p-502" << "c2";
    }

    // Puts three changes on the page, so that in both cases at least one change follows the
    // refused one. None of the three may remain in the product table.
    void aJournalEntryThatCannotBeWrittenFailsThePageAtItsChange()
    {
        QFETCH(QString, refused);
        QFETCH(QString, cursor);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // The trigger aborts only SUCCESS entries of the chosen GUID. The FAILED entry for that
        // same GUID must still get through, since it is what the test reads at the end. As a TEMP
        // trigger it belongs to this connection and is not stored in the database schema.
        fx.exec("CREATE TEMP TRIGGER refuse_entry BEFORE INSERT ON sync_log WHEN NEW.status = 'SUCCESS' AND "
                "NEW.record_guid = '" + refused.toStdString() + "' BEGIN SELECT RAISE(ABORT, 'journal full'); END");
        const QString failure = failureOf([&] {
            fx.store().inbound().applyInboundPage(
                "product",
                inboundPage("9", {productChange(501, "p-501", "One", 5, SyncOperation::insert, "c1"),
                                  productChange(502, "p-502", "Two", 6, SyncOperation::insert, "c2"),
                                  productChange(503, "p-503", "Three", 7, SyncOperation::insert, "c3")}),
                identity, false, std::string("run-5"));
        });
        QVERIFY2(failure.startsWith(QStringLiteral("Failed to apply inbound product record %1 at cursor %2: ")
                                        .arg(refused, cursor)),
                 qPrintable(failure));
        QVERIFY2(failure.contains(QLatin1String("journal full")), qPrintable(failure));
        QVERIFY(fx.query("SELECT * FROM product").empty());
        const auto checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("BOOTSTRAP"));
        // fx.one() reads a single entry: the SUCCESS entries of the changes before the refused one
        // went with the rollback.
        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(text(entry["status"]), QStringLiteral("FAILED"));
        QCOMPARE(text(entry["record_guid"]), refused);
        QCOMPARE(text(entry["sync_run_id"]), QStringLiteral("run-5"));
        QVERIFY2(text(entry["message"]).contains(QLatin1String("journal full")), qPrintable(text(entry["message"])));
    }

    // A page and its checkpoint are one: a failure after the page's rows are written and before
    // its checkpoint moves leaves neither, so the next run asks for the same page again.
    void aPageThatFailsBeforeItsCheckpointLeavesNothingApplied()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        auto& inbound = fx.store().inbound();
        inbound.applyInboundPage("product", inboundPage("5", {productChange(501, "p-501", "Before", 5)}), identity,
                                 false, std::string("run-1"));
        const auto products = fx.query("SELECT * FROM product ORDER BY id");
        const auto checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        const auto journal = fx.query("SELECT * FROM sync_log ORDER BY id");

        int rowsWritten = 0;
        // The hook runs once the rows of the page are written and before the checkpoint moves.
        // Throwing from it hits exactly the moment at which rows and cursor could come apart.
        inbound.setAfterPageRows([&] {
            ++rowsWritten;
            throw SyncStateError("The disk is full.");
        });
        const QString failure = failureOf([&] {
            inbound.applyInboundPage("product",
                                     inboundPage("9", {productChange(501, "p-501", "After", 6, SyncOperation::update,
                                                                     "c6"),
                                                       productChange(502, "p-502", "New", 7, SyncOperation::insert,
                                                                     "c7")}),
                                     identity, false, std::string("run-2"));
        });
        // Removes the hook again, so that it cannot fire for a page applied later through the same
        // store.
        inbound.setAfterPageRows({});

        // The message arrives without the usual prefix, because no single change is at fault here.
        QCOMPARE(failure, QStringLiteral("The disk is full."));
        // Shows that the hook was really reached and called once per page, not once per change;
        // without this the test could pass on an earlier failure.
        QCOMPARE(rowsWritten, 1);
        const auto productsAfter = fx.query("SELECT * FROM product ORDER BY id");
        QCOMPARE(productsAfter.size(), products.size());
        for (std::size_t i = 0; i < products.size(); ++i)
            QVERIFY2(productsAfter[i].values() == products[i].values(), "a product row of the failed page stayed");
        QVERIFY2(fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'").values() == checkpoint.values(),
                 "the checkpoint moved without its page");
        const auto journalAfter = fx.query("SELECT * FROM sync_log ORDER BY id");
        // The journal is as long as before: the entries of the two changes are rolled back, and a
        // failure that belongs to no change adds no FAILED entry.
        QCOMPARE(journalAfter.size(), journal.size());
    }

    // A change page commits without waiting for the disk (it is asked for again after a power
    // cut), but the connection must wait again for everything after it: the next sale.
    void theConnectionWaitsForTheDiskAgainAfterAPage_data()
    {
        QTest::addColumn<bool>("pageFails");
        QTest::addColumn<bool>("customerSnapshot");
        QTest::newRow("applied page") << false << false;
        QTest::newRow("failed page") << true << false;
        QTest::newRow("customer snapshot") << false << true;
    }

    void theConnectionWaitsForTheDiskAgainAfterAPage()
    {
        QFETCH(bool, pageFails);
        QFETCH(bool, customerSnapshot);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        const auto synchronous = [&fx] { return fx.one("PRAGMA synchronous").at(0); };
        // In SQLite the value 2 means FULL, where a commit waits until the data has reached the
        // disk.
        QCOMPARE(synchronous(), sqlite::Value(2));
        const std::string table = customerSnapshot ? "customer" : "product";
        // The failing payload has no business value, the same failure as in
        // aRowWithoutBusinessValuesFailsTheWholePage(). The other one carries both description and
        // first_name, so that it has a usable value for product as well as for customer.
        const auto payload = pageFails
                                 ? ordered_json::object({{"id", 7}, {"created_by", "erp"}})
                                 : ordered_json::object({{"id", 7}, {"description", "Seven"}, {"first_name", "Seven"}});
        const QString failure = failureOf([&] {
            fx.store().inbound().applyInboundPage(table, inboundPage("9", {inboundChange(table, "g-7", payload)}),
                                                  identity, customerSnapshot, std::string("run-5"));
        });
        // Checks that the case took the intended way, so that the last comparison really covers a
        // failed page when the row says so.
        QCOMPARE(failure != QStringLiteral("<no failure>"), pageFails);
        QCOMPARE(synchronous(), sqlite::Value(2));
    }

    // The json column is parsed as JSON and the stored column is what SQLite's quote() prints, so
    // the type is visible: X'0AFF' is a BLOB, '0aff' in quotes is text and NULL is null. In a BLOB
    // column, \x followed by pairs of hex digits becomes bytes, and \x alone becomes an empty
    // BLOB. Three digits such as \xabc form no whole pairs, so that text is stored as it came.
    void valuesAreConvertedForTheirColumn_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("stored");
        QTest::newRow("hex text in a BLOB column") << "company"
                                                   << "logo"
                                                   << R"("\\x0aff")"
                                                   << "X'0AFF'";
        QTest::newRow("upper-case hex in a BLOB column") << "company"
                                                         << "logo"
                                                         << R"("\\x0AFF")"
                                                         << "X'0AFF'";
        QTest::newRow("odd hex text in a BLOB column") << "company"
                                                       << "logo"
                                                       << R"("\\xabc")"
                                                       << R"('\xabc')";
        QTest::newRow("bare \\x in a BLOB column") << "company"
                                                   << "logo"
                                                   << R"("\\x")"
                                                   << "X''";
        QTest::newRow("other text in a BLOB column") << "company"
                                                     << "logo"
                                                     << R"("plain")"
                                                     << "'plain'";
        // A text column keeps what was sent, even when it looks like bytes.
        QTest::newRow("hex text in a text column") << "product"
                                                   << "description"
                                                   << R"("\\x0aff")"
                                                   << R"('\x0aff')";
        QTest::newRow("non-hex text in a text column") << "product"
                                                       << "description"
                                                       << R"("\\xzz")"
                                                       << R"('\xzz')";
        // SQLite has no boolean type, so true and false are stored as the integers 1 and 0.
        QTest::newRow("true") << "product"
                              << "weighted"
                              << "true"
                              << "1";
        QTest::newRow("false") << "product"
                               << "weighted"
                               << "false"
                               << "0";
        QTest::newRow("integer") << "product"
                                 << "price"
                                 << "12"
                                 << "12";
        QTest::newRow("decimal") << "product"
                                 << "price"
                                 << "12.5"
                                 << "12.5";
        QTest::newRow("null") << "product"
                              << "int_ean"
                              << "null"
                              << "NULL";
        // Objects and arrays are kept as compact JSON text in the columns meant for them. Other
        // columns refuse them, as the cases of valuesThatCannotBeStoredFailThePage_data() show.
        QTest::newRow("object in jparams") << "product"
                                           << "jparams"
                                           << R"({"a":1,"b":[2]})"
                                           << R"('{"a":1,"b":[2]}')";
        QTest::newRow("array in sub_branches") << "branch"
                                               << "sub_branches"
                                               << "[4,5]"
                                               << "'[4,5]'";
    }

    // Sends one value through a whole page for each row of the table, because the conversion
    // depends on the declared type of the target column and not on the value alone.
    void valuesAreConvertedForTheirColumn()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, json);
        QFETCH(QString, stored);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        const std::string t = table.toStdString();
        // The GUID column has a different name in each table, such as guid_product and
        // guid_company, so it is looked up and not spelled out.
        const std::string guidColumn = SyncSchema::guidColumn(t);
        auto payload = ordered_json::object({{"id", 90}, {guidColumn, "g-90"}});
        // Adds a second, ordinary value. Without it the null case would have no business value at
        // all and the page would fail for that reason before the conversion could be seen.
        payload[t == "product" ? "ean" : t == "company" ? "company_name" : "branch_name"] = "named";
        payload[column.toStdString()] = ordered_json::parse(json.toStdString());
        fx.store().inbound().applyInboundPage(t, inboundPage("1", {inboundChange(t, "g-90", payload)}), identity);
        // quote() keeps the difference between text, BLOB, number and NULL, which a plain SELECT
        // compared as text would lose.
        const auto row = fx.one("SELECT quote(" + sqlite::quoteIdentifier(column.toStdString()) + ") AS v FROM " +
                                sqlite::quoteIdentifier(t) + " WHERE id = 90");
        QCOMPARE(text(row["v"]), stored);
    }

    // Here \x0g has an even number of digits and so looks like bytes, but one of them is not
    // hexadecimal. That fails, unlike the odd-length \xabc, which is kept as text.
    void valuesThatCannotBeStoredFailThePage_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("reason");
        QTest::newRow("non-hex pair in a BLOB column") << "logo"
                                                       << R"("\\x0g")"
                                                       << "A byte value of the ERP is not hexadecimal text.";
        QTest::newRow("object in a plain column") << "company_name"
                                                  << R"({"a":1})"
                                                  << "A JSON object or array cannot be stored in a plain column.";
    }

    // The reason has to reach the caller with the record and the cursor in front, and the company
    // row must not be stored in part.
    void valuesThatCannotBeStoredFailThePage()
    {
        QFETCH(QString, column);
        QFETCH(QString, json);
        QFETCH(QString, reason);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // vat_no is a valid business value, so the page can only fail on the column under test.
        auto payload = ordered_json::object({{"id", 90}, {"guid_company", "g-90"}, {"vat_no", "4000"}});
        payload[column.toStdString()] = ordered_json::parse(json.toStdString());
        const QString failure = failureOf([&] {
            fx.store().inbound().applyInboundPage(
                "company", inboundPage("1", {inboundChange("company", "g-90", payload)}), identity);
        });
        QCOMPARE(failure, "Failed to apply inbound company record g-90 at cursor c1: " + reason);
        QVERIFY(fx.query("SELECT * FROM company WHERE id = 90").empty());
    }

    // Only columns the ERP may set are written. A key is ignored if the table has no such column,
    // if it is one of the store's own synchronisation columns, or if it differs in case, although
    // SQLite itself would accept Description for description. The change is applied all the same.
    void keysThatAreNoColumnsAreIgnored()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        auto payload = productPayload(501, "p-501", "Named");
        payload["erp_only_field"] = "x";
        // Taking these two over would mark a freshly downloaded row as local work, and the next
        // change for it would end as a conflict.
        payload["sync_status"] = "PENDING";
        payload["sync_version"] = 99;
        payload["Description"] = "wrong case";
        fx.store().inbound().applyInboundPage("product", inboundPage("1", {inboundChange("product", "p-501", payload)}),
                                              identity);
        const auto row = fx.row("product", "p-501");
        QCOMPARE(text(row["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(row["sync_version"], sqlite::Value(0));
        QCOMPARE(text(row["description"]), QStringLiteral("Named"));
        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(text(entry["message"]), QStringLiteral("Applied inbound INSERT; 4 columns written, 4 ignored."));
        // The response payload lists the written and the ignored keys, so the journal tells which
        // values did not arrive. Both lists keep the order of the payload.
        const auto response = ordered_json::parse(text(entry["response_payload"]).toStdString());
        QCOMPARE(response["writtenColumns"], ordered_json::parse(R"(["id","guid_product","description","price"])"));
        QCOMPARE(response["ignoredColumns"],
                 ordered_json::parse(R"(["erp_only_field","sync_status","sync_version","Description"])"));
    }

    // The payload has six keys. With shelf_label added all six are columns, which gives 6 written
    // and 0 ignored. With last_cost dropped only the four basic ones remain, and last_cost and
    // shelf_label are ignored.
    void aColumnChangedBetweenPagesIsSeenByTheNextPage_data()
    {
        QTest::addColumn<QString>("alter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("labelStored");
        QTest::newRow("a column added is written")
            << "ALTER TABLE product ADD COLUMN shelf_label TEXT"
            << "Applied inbound INSERT; 6 columns written, 0 ignored."
            << R"(["id","guid_product","description","price","last_cost","shelf_label"])" << true;
        QTest::newRow("a column dropped is ignored")
            << "ALTER TABLE product DROP COLUMN last_cost"
            << "Applied inbound INSERT; 4 columns written, 2 ignored."
            << R"(["id","guid_product","description","price"])" << false;
    }

    // The same store applies both pages, as a run does: what it learned of the table on the first
    // must not outlive the schema change.
    void aColumnChangedBetweenPagesIsSeenByTheNextPage()
    {
        QFETCH(QString, alter);
        QFETCH(QString, message);
        QFETCH(QString, written);
        QFETCH(bool, labelStored);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // Both pages carry the same keys, so any difference between their results comes from the
        // schema alone.
        const auto change = [](std::int64_t id, const std::string& guid) {
            auto payload = productPayload(id, guid, "Shelf " + guid);
            payload["last_cost"] = 12.5;
            payload["shelf_label"] = "A-" + guid;
            return inboundChange("product", guid, std::move(payload));
        };
        auto& inbound = fx.store().inbound();
        // Makes the store look up the columns of product before the table is altered; without this
        // page there would be nothing outdated to use.
        inbound.applyInboundPage("product", inboundPage("1", {change(501, "p-1")}), identity);
        fx.exec(alter.toStdString());
        inbound.applyInboundPage("product", inboundPage("2", {change(502, "p-2")}), identity);

        const auto entry = fx.one("SELECT * FROM sync_log WHERE record_guid = 'p-2'");
        QCOMPARE(text(entry["message"]), message);
        const auto response = ordered_json::parse(text(entry["response_payload"]).toStdString());
        QCOMPARE(QString::fromStdString(response["writtenColumns"].dump()), written);
        const auto row = fx.row("product", "p-2");
        QCOMPARE(text(row["description"]), QStringLiteral("Shelf p-2"));
        // Asks for the column itself and not its value, since after the drop case the table never
        // had a shelf_label.
        QCOMPARE(row.has("shelf_label"), labelStored);
        if (labelStored) QCOMPARE(text(row["shelf_label"]), QStringLiteral("A-p-2"));
    }

    // The GUID of the change identifies the record in the journal and in the lookup, so it is also
    // the one stored. If the payload's GUID were stored, the next change for p-right would not
    // find its row.
    void theChangeGuidWinsOverThePayloadGuid()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.store().inbound().applyInboundPage(
            "product", inboundPage("1", {inboundChange("product", "p-right", productPayload(501, "p-wrong", "X"))}),
            identity);
        QCOMPARE(text(fx.one("SELECT guid_product FROM product WHERE id = 501").at(0)), QStringLiteral("p-right"));
    }

    // A delete for a row the terminal never had is no failure: there is nothing to do. It must not
    // insert a row just to mark it deleted, and the cursor still moves to 4 so that the download
    // does not stop at this change.
    void deleteOfAnAbsentRowIsSkipped()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.store().inbound().applyInboundPage(
            "product", inboundPage("4", {productChange(501, "p-501", "Gone", 3, SyncOperation::remove)}), identity);
        QVERIFY(fx.query("SELECT * FROM product").empty());
        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(text(entry["status"]), QStringLiteral("SKIPPED"));
        QCOMPARE(text(entry["operation"]), QStringLiteral("DELETE"));
        QCOMPARE(text(entry["message"]), QStringLiteral("Delete skipped because the local row was absent."));
        const auto checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        QCOMPARE(checkpoint["records_skipped"], sqlite::Value(1));
        QCOMPARE(checkpoint["records_applied"], sqlite::Value(0));
        QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("4"));
    }

    // A deletion time already present is kept, so a repeated delete does not make an old deletion
    // look new.
    void deleteMarksTheRowDeletedAndKeepsIt_data()
    {
        QTest::addColumn<QString>("localGuid");
        QTest::addColumn<QString>("deletedBefore");
        QTest::addColumn<QString>("deletedAfter");
        QTest::newRow("found by GUID") << "p-501" << QString() << "2024-05-01 08:00:00";
        QTest::newRow("already deleted keeps its mark") << "p-501"
                                                        << "2024-04-01 10:00:00"
                                                        << "2024-04-01 10:00:00";
        // A row adopted by id is the row deleted, and takes the ERP's GUID with the mark.
        QTest::newRow("found by id only") << "" << QString() << "2024-05-01 08:00:00";
    }

    // A delete sets only the mark and the synchronisation columns. The row itself stays, so that
    // local records which refer to it still find it.
    void deleteMarksTheRowDeletedAndKeepsIt()
    {
        QFETCH(QString, localGuid);
        QFETCH(QString, deletedBefore);
        QFETCH(QString, deletedAfter);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // A null QString stands for a row that is not deleted and is stored as SQL NULL. The stale
        // error is there to show that a successful delete clears it.
        fx.product(
            501, localGuid.toStdString(),
            {{"deleted_at", deletedBefore.isNull() ? sqlite::Value() : sqlite::Value(deletedBefore.toStdString())},
             {"sync_error", "stale"}});
        fx.store().inbound().applyInboundPage(
            "product", inboundPage("4", {productChange(501, "p-501", "Gone", 3, SyncOperation::remove)}), identity);
        const auto row = fx.one("SELECT * FROM product WHERE id = 501");
        QCOMPARE(text(row["deleted_at"]), deletedAfter);
        QCOMPARE(text(row["guid_product"]), QStringLiteral("p-501"));
        // The payload says "Gone", yet the description keeps its old value: a delete takes no
        // business values from the payload.
        QCOMPARE(text(row["description"]), QStringLiteral("Product 501"));
        QCOMPARE(text(row["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(row["server_version"], sqlite::Value(3));
        QCOMPARE(text(row["last_modified_source"]), QStringLiteral("SYNC"));
        QVERIFY(row["sync_error"].isNull());
        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(text(entry["status"]), QStringLiteral("SUCCESS"));
        QCOMPARE(text(entry["message"]), QStringLiteral("Applied inbound soft delete."));
        // A delete that marks a row counts as applied, whereas one that finds no row counts as
        // skipped.
        QCOMPARE(fx.one("SELECT records_applied FROM sync_checkpoint WHERE table_name = 'product'").at(0),
                 sqlite::Value(1));
    }

    // The mark is not final. The ERP sends deleted_at as null together with the other values, and
    // the row found by its GUID is in use again under the same id.
    void anUpdateAfterADeleteRevivesTheRow()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.product(501, "p-501", {{"deleted_at", "2024-04-01 10:00:00"}});
        auto payload = productPayload(501, "p-501", "Back");
        payload["deleted_at"] = nullptr;
        fx.store().inbound().applyInboundPage(
            "product", inboundPage("5", {inboundChange("product", "p-501", payload, 4)}), identity);
        QVERIFY(fx.row("product", "p-501")["deleted_at"].isNull());
    }

    // Covers the different reasons for refusing a page: customer outside a snapshot, tables that
    // are not downloaded, and a name the schema does not know. All of them give the same message.
    void pagesOfDisabledTablesAreRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("customerSnapshot");
        QTest::newRow("customer outside a snapshot") << "customer" << false;
        QTest::newRow("invoice_header") << "invoice_header" << false;
        QTest::newRow("upload-only shift") << "shift" << false;
        QTest::newRow("stock of direction NONE") << "stock" << false;
        QTest::newRow("unknown table") << "not_a_table" << false;
    }

    // The table is checked before any change is looked at. The message therefore has no record
    // prefix and, unlike a change that fails, the refusal leaves no FAILED entry.
    void pagesOfDisabledTablesAreRefused()
    {
        QFETCH(QString, table);
        QFETCH(bool, customerSnapshot);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        const std::string t = table.toStdString();
        const QString failure = failureOf([&] {
            fx.store().inbound().applyInboundPage(
                t, inboundPage("1", {inboundChange(t, "g-1", ordered_json::object({{"id", 1}, {"x", 1}}))}), identity,
                customerSnapshot);
        });
        QCOMPARE(failure, "Inbound synchronization is disabled for " + table + ".");
        QVERIFY(fx.query("SELECT * FROM sync_log").empty());
    }

    // A page belongs to one table, and its cursor is stored for that table only. A change of
    // another table on it therefore fails the page, and the valid product change before it is
    // taken back as well.
    void aChangeOfAnotherTableFailsThePage()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        const QString failure = failureOf([&] {
            fx.store().inbound().applyInboundPage(
                "product",
                inboundPage("2", {productChange(501, "p-501", "Fine"),
                                  inboundChange("brand", "b-1", ordered_json::object({{"id", 1}}), 1,
                                                SyncOperation::update, "c7")}),
                identity);
        });
        QCOMPARE(failure, QStringLiteral("Failed to apply inbound product record b-1 at cursor c7: The API returned "
                                         "brand while syncing product."));
        QVERIFY(fx.query("SELECT * FROM product").empty());
        // The entry names the table of the offending change, not the one being synchronised.
        QCOMPARE(text(fx.one("SELECT table_name FROM sync_log WHERE status = 'FAILED'").at(0)),
                 QStringLiteral("brand"));
    }

    // The journal stores payloads for later reading, so credentials have to be removed from that
    // copy while the row itself receives the full value.
    void journalKeepsNoCredentialsAndNamesTheRun()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        const auto payload = ordered_json::object(
            {{"id", 8}, {"branch_id", 3}, {"terminal_no", 5}, {"voucher_terminal_password", "erp-secret"}});
        // A SYNCED row takes the change as applied. With local work on it, version 2 could end as
        // a conflict and the password would not be written.
        fx.exec("UPDATE branch_terminal SET sync_status = 'SYNCED' WHERE id = 8");
        fx.store().inbound().applyInboundPage(
            "branch_terminal", inboundPage("1", {inboundChange("branch_terminal", "bt-other", payload, 2)}), identity);
        // The terminal row itself keeps the password: the voucher module needs it.
        QCOMPARE(text(fx.row("branch_terminal", "bt-other")["voucher_terminal_password"]),
                 QStringLiteral("erp-secret"));
        const auto entry = fx.one("SELECT * FROM sync_log");
        QVERIFY(!text(entry["request_payload"]).contains(QStringLiteral("erp-secret")));
        // No run id was passed, so one is made from the direction, the device id and the clock:
        // 1714550400000000 is 2024-05-01 08:00:00 UTC in microseconds.
        QCOMPARE(text(entry["sync_run_id"]), QStringLiteral("inbound-dev-1-1714550400000000"));
    }

    // BOOTSTRAP is the answer whenever this device has no checkpoint of its own, be it that the
    // row is absent or that it belongs to dev-9, whose 55 says nothing about this terminal. A row
    // of this device with a null cursor gives 0 instead.
    void checkpointForReadsTheDevicesCursor_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("cursor");
        QTest::newRow("seeded") << ""
                                << "BOOTSTRAP";
        QTest::newRow("advanced") << "UPDATE sync_checkpoint SET server_cursor = '812' WHERE table_name = 'product'"
                                  << "812";
        QTest::newRow("null cursor") << "UPDATE sync_checkpoint SET server_cursor = NULL WHERE table_name = 'product'"
                                     << "0";
        QTest::newRow("no row") << "DELETE FROM sync_checkpoint WHERE table_name = 'product'"
                                << "BOOTSTRAP";
        QTest::newRow("row of another device")
            << "UPDATE sync_checkpoint SET device_id = 'dev-9', server_cursor = '55' WHERE table_name = 'product'"
            << "BOOTSTRAP";
    }

    // The row is changed after the preparation, because preparing again would reset a null cursor
    // or take over the row of the other device.
    void checkpointForReadsTheDevicesCursor()
    {
        QFETCH(QString, setup);
        QFETCH(QString, cursor);
        SyncStoreFixture fx;
        fx.prepare();
        if (!setup.isEmpty()) fx.exec(setup.toStdString());
        QCOMPARE(q(fx.store().inbound().checkpointFor("product")), cursor);
    }

    // Moving the cursor cannot rely on an UPDATE alone: without a row it would change nothing, and
    // the page would be downloaded again on each run. The page has to create the missing
    // checkpoint.
    void aPageWithoutCheckpointRowStillKeepsItsCursor()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.exec("DELETE FROM sync_checkpoint WHERE table_name = 'product'");
        fx.store().inbound().applyInboundPage("product", inboundPage("6", {productChange(501, "p-501", "X")}),
                                              identity);
        QCOMPARE(fx.store().inbound().checkpointFor("product"), std::string("6"));
    }

    // Takes one checkpoint through its states in the order of a run: start, failure and then a
    // full reset. Each step may change only its own columns, so the row is filled with
    // recognisable values first.
    void checkpointStartFailAndReset()
    {
        SyncStoreFixture fx;
        fx.prepare();
        fx.exec("UPDATE sync_checkpoint SET server_cursor = '50', last_server_version = 4, records_received = 3, "
                "records_applied = 2, records_skipped = 1, records_failed = 1, last_sync_completed_at = "
                "'2024-04-30 10:00:00', error_message = 'earlier' WHERE table_name = 'product'");
        fx.clock().advance(std::chrono::minutes(1));
        fx.store().inbound().markCheckpointStarted("product");
        auto checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        QCOMPARE(text(checkpoint["sync_status"]), QStringLiteral("SYNCING"));
        QCOMPARE(text(checkpoint["last_sync_started_at"]), QStringLiteral("2024-05-01 08:01:00"));
        // Starting clears the earlier error, so a message found later belongs to the latest
        // attempt.
        QVERIFY(checkpoint["error_message"].isNull());

        fx.store().inbound().markCheckpointFailed("product", "HTTP 502");
        checkpoint = fx.one("SELECT * FROM sync_checkpoint WHERE table_name = 'product'");
        QCOMPARE(text(checkpoint["sync_status"]), QStringLiteral("FAILED"));
        // The failure is added to the earlier count, from 1 to 2, and does not replace it.
        QCOMPARE(checkpoint["records_failed"], sqlite::Value(2));
        QCOMPARE(text(checkpoint["error_message"]), QStringLiteral("HTTP 502"));
        // A failed table resumes where its last page left it.
        QCOMPARE(text(checkpoint["server_cursor"]), QStringLiteral("50"));

        // The reset covers the checkpoints of all tables, not just product, and also clears the
        // start time that markCheckpointStarted() has set.
        fx.store().inbound().resetDownloadCheckpoints();
        for (const auto& row : fx.query("SELECT * FROM sync_checkpoint")) {
            QCOMPARE(text(row["server_cursor"]), QStringLiteral("BOOTSTRAP"));
            QCOMPARE(text(row["sync_status"]), QStringLiteral("PENDING"));
            QVERIFY(row["last_server_version"].isNull());
            QVERIFY(row["last_sync_started_at"].isNull());
            QVERIFY(row["last_sync_completed_at"].isNull());
            QVERIFY(row["error_message"].isNull());
            QCOMPARE(row["records_received"], sqlite::Value(0));
            QCOMPARE(row["records_failed"], sqlite::Value(0));
        }
    }

    // The number picks the call in the switch of the test function; the default branch stands for
    // 3.
    void checkpointOperationsNeedAnIdentity_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("checkpointFor") << 0;
        QTest::newRow("markCheckpointStarted") << 1;
        QTest::newRow("markCheckpointFailed") << 2;
        QTest::newRow("resetDownloadCheckpoints") << 3;
    }

    // The identity is held by the store object and not read back from the database: the device row
    // is present here, yet a store that was not prepared itself refuses all four calls.
    void checkpointOperationsNeedAnIdentity()
    {
        QFETCH(int, operation);
        SyncStoreFixture fx;
        fx.prepare();
        // Kept so that the comparison at the end can show that the refused calls wrote nothing
        // before they threw.
        const auto before = fx.query("SELECT * FROM sync_checkpoint ORDER BY table_name");
        // A second store on the same database that was never prepared.
        SqliteSyncStorage storage(fx.db(), SyncRuntimeConfig{}, fx.clock(), nullptr);
        auto& unprepared = storage.inbound();
        const QString failure = failureOf([&] {
            switch (operation) {
            case 0:
                unprepared.checkpointFor("product");
                break;
            case 1:
                unprepared.markCheckpointStarted("product");
                break;
            case 2:
                unprepared.markCheckpointFailed("product", "x");
                break;
            default:
                unprepared.resetDownloadCheckpoints();
            }
        });
        QCOMPARE(failure, QStringLiteral("The sync device is not prepared."));
        QCOMPARE(fx.query("SELECT * FROM sync_checkpoint ORDER BY table_name").size(), before.size());
        QCOMPARE(fx.query("SELECT * FROM sync_checkpoint ORDER BY table_name").front().values(),
                 before.front().values());
    }

    // Checks the schema lookups that the conversion and the column filter rest on. A column is a
    // BLOB column by its declared type, so this works for an empty table too.
    void columnFactsComeFromTheDeclaration()
    {
        SyncStoreFixture fx;
        const auto company = SyncSchema::tableColumns(fx.db(), "company");
        QVERIFY(company.has("logo") && company.isBlob("logo"));
        QVERIFY(company.has("company_name") && !company.isBlob("company_name"));
        // sync_status is part of this set, although a payload key of that name is ignored when a
        // page is applied. The exclusion is therefore not made by this lookup.
        QVERIFY(SyncSchema::businessColumns(fx.db(), "company").count("sync_status") == 1);
        // An unknown table gives an empty set and no exception, so a caller has to treat "no
        // columns" as "no such table".
        QVERIFY(SyncSchema::businessColumns(fx.db(), "no_such_table").empty());
        QVERIFY(SyncSchema::tableExists(fx.db(), "company"));
        QVERIFY(!SyncSchema::tableExists(fx.db(), "no_such_table"));
        // The name belongs to an index, which SQLite lists in the same catalogue as tables, so the
        // lookup has to ask for the type as well as the name.
        QVERIFY(!SyncSchema::tableExists(fx.db(), "idx_product_guid_product"));
        // Table names can end up in SQL text, where they cannot be bound as parameters. A name
        // that is no plain identifier is therefore refused with SyncArgumentError, unlike one that
        // is merely unknown.
        QVERIFY_THROWS_EXCEPTION(SyncArgumentError, SyncSchema::businessColumns(fx.db(), "company; DROP TABLE x"));
    }
};

QTEST_GUILESS_MAIN(TestSyncInbound)
#include "tst_sync_inbound.moc"
