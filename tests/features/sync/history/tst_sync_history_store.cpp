// History downloads in the store: payout and transfer pages, the invoice history with its lay-by
// renames and the takeover of debtor receipt mirror rows, and the lay-bys still to rename.

#include "../inbound_changes.h"
#include "../sync_store_fixture.h"
#include "features/sync/data/sqlite_sync_history.h"

#include <QTest>

using namespace valtora;
using namespace valtora::test;
using nlohmann::ordered_json;

namespace {

// The state of a row the ERP has acknowledged. History may replace such a row, whereas one with
// pending local work is kept or makes the snapshot fail.
const Columns synced{{"sync_status", "SYNCED"}, {"sync_version", 0}, {"last_modified_source", "SYNC"}};

// Extras go behind the shared columns and nothing is removed, so a name given again, such as
// sync_status in invoiceRowSkips, occurs twice in the result.
Columns syncedWith(Columns extra)
{
    Columns all = synced;
    // Moving out of `extra` is harmless because it is this function's own copy.
    for (auto& entry : extra)
        all.push_back(std::move(entry));
    return all;
}

// The id 9001 is the ERP's key, which must not end up as the local id. Tests tell the ERP's copy
// from the local row by the amount.
ordered_json payoutPayload(const std::string& number, double amount, std::int64_t branch = SyncStoreFixture::branchId)
{
    return {{"id", 9001},          {"pay_out_no", number}, {"type", "EXPENSE"}, {"date", "2024-06-01 09:00:00"},
            {"branch_id", branch}, {"terminal", 2},        {"amount", amount},  {"supplier", "ERP copy"}};
}

// An empty uuid stands for an ERP header that does not name the terminal's transaction. That
// blocks the rename of a lay-by but is accepted for an invoice that keeps its number.
ordered_json headerPayload(const std::string& number, const std::string& uuid,
                           std::int64_t branch = SyncStoreFixture::branchId)
{
    return {{"id", 7001},       {"invoice_no", number}, {"transaction_uuid", uuid}, {"type", "LBY"},
            {"status", "OPEN"}, {"branch_id", branch},  {"total_at", 230},          {"balance", 115}};
}

// The line names its invoice by number only; the snapshot is checked and its rows are grouped by
// that value.
ordered_json linePayload(const std::string& number, const std::string& detailNo)
{
    return {{"id", 7101},    {"invoice_no", number}, {"invoice_det_no", detailNo},
            {"line", 1},     {"branch_id", 3},       {"product_id", 501},
            {"quantity", 2}, {"price", 115},         {"total_at", 230}};
}

// The defaults describe a plain cash tender. Reference, amount, pay type and currency are what the
// mirror row tests compare, hence the parameters; curr_qty follows the amount because the rate is
// 1.
ordered_json paymentPayload(const std::string& number, const std::string& paymentNo, double amount = 115,
                            std::int64_t payTypeId = 1, const std::string& payType = "CASH",
                            const std::string& reference = "")
{
    return {{"id", 7201},
            {"invoice_payment_no", paymentNo},
            {"referrence", reference},
            {"amount", amount},
            {"invoice_no", number},
            {"pay_type", payType},
            {"pay_type_id", payTypeId},
            {"branch_id", 3},
            {"date", "2024-06-01"},
            {"curr_code_id", 1},
            {"curr_qty", amount},
            {"rate", 1}};
}

// Leaves lines and payments as empty lists when not given, which is how a test describes an ERP
// answer that has none.
SyncInvoiceHistory snapshot(std::vector<ServerChange> headers, std::vector<ServerChange> lines = {},
                            std::vector<ServerChange> payments = {})
{
    return {{"invoice_header", std::move(headers)},
            {"invoice_detail", std::move(lines)},
            {"invoice_payment", std::move(payments)}};
}

// A lay-by sold on this terminal under LBY-L1 with one line and one tender, uploaded and
// acknowledged SYNCED by the ERP, which posted it as LB900.
void uploadedLayby(SyncStoreFixture& db, const std::string& erpNumber = "LB900", const std::string& type = "LBY",
                   bool asText = false)
{
    // The transaction tx-lay-1 is what erpLayby sends back by default; without that match the
    // header could not be recognised as this sale.
    db.invoice("LBY-L1", "lay-h", syncedWith({{"type", "LBY"}, {"transaction_uuid", "tx-lay-1"}}));
    db.invoiceLine("LBY-L1", "LBY-L1-1", "lay-l1", synced);
    db.invoicePayment("LBY-L1", "LBY-L1-P1", "lay-p1", synced);
    // The acknowledgement names the ERP's number in procedureResult. pendingLaybyInvoiceRenames
    // finds the lay-by through it, so erpNumber and type decide whether it is listed.
    ordered_json response = {{"idempotencyKey", "k1"},
                             {"status", "SYNCED"},
                             {"serverVersion", 1},
                             {"procedureResult", {{"type", type}, {"invoice_no", erpNumber}}}};
    // A procedure result may be kept as JSON text.
    if (asText) response["procedureResult"] = response["procedureResult"].dump();
    // Leaves one journal row behind, so later checks on sync_log must allow for it.
    db.insert("sync_log", {{"sync_run_id", "r0"},
                           {"direction", "OUTBOUND"},
                           {"table_name", "invoice_header"},
                           {"record_guid", "lay-h"},
                           {"status", "SUCCESS"},
                           {"response_payload", response.dump()}});
}

// The ERP's copy of that lay-by: the header under the GUID the terminal uploaded, one line and one
// payment under the ERP's own GUIDs.
SyncInvoiceHistory erpLayby(const std::string& uuid = "tx-lay-1")
{
    // The number is LB900 whatever uploadedLayby was given. Line and payment carry new GUIDs, so a
    // test can see whether the stored rows are the terminal's or the ERP's.
    return snapshot({inboundChange("invoice_header", "lay-h", headerPayload("LB900", uuid), 2)},
                    {inboundChange("invoice_detail", "erp-l1", linePayload("LB900", "LB900-1"), 2)},
                    {inboundChange("invoice_payment", "erp-p1", paymentPayload("LB900", "LB900-P1"), 2)});
}

// JSON text written with single quotes.
QString J(const char* text)
{
    // Replaces every single quote, so the text cannot contain an apostrophe of its own.
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// Entries are joined into one string, so comparing it with a single expected entry also fails when
// a row was journalled twice or not at all.
QString journalOf(SyncStoreFixture& db, const std::string& guid)
{
    const auto rows =
        db.query("SELECT status || ' ' || message FROM sync_log WHERE record_guid = ? ORDER BY id", {guid});
    QStringList entries;
    for (const auto& row : rows)
        entries << text(row.at(0));
    return entries.join(QStringLiteral(" | "));
}

} // namespace

// Every test opens its own store and calls prepare() first, which yields the device identity that
// the history calls take. Payouts and transfers go through applyBranchHistoryPage, one table at a
// time; invoices go through applyInvoiceHistorySnapshot, which needs headers, lines and payments
// together. The last two tests call static rules of SqliteSyncHistory without a database.
class TestSyncHistoryStore : public QObject {
    Q_OBJECT

private slots:
    // ---- Payout and transfer history ----

    void branchRowSkipsAndWrites_data()
    {
        // An empty localStatus means that no local payout exists, and an amount of -1 that none
        // may exist afterwards. 49.5 is the local amount, 80 the ERP's.
        QTest::addColumn<QString>("localStatus");
        QTest::addColumn<int>("localVersion");
        QTest::addColumn<int>("changeVersion");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("journal");
        QTest::addColumn<double>("amount");

        // Pending work wins over any version: the change has 9 against the local 1 and is still
        // skipped.
        QTest::newRow("pending local payout kept")
            << "PENDING" << 1 << 9 << false << "SKIPPED Branch history skipped to preserve local work." << 49.5;
        // 5 is below 6, so the local row is the newer one.
        QTest::newRow("version 5 against 6 kept")
            << "SYNCED" << 6 << 5 << false << "SKIPPED Branch history skipped because the local cache is newer."
            << 49.5;
        // Only a strictly newer local row is kept; at 6 against 6 the ERP's copy replaces it.
        QTest::newRow("version 6 against 6 replaced")
            << "SYNCED" << 6 << 6 << false << "SUCCESS Cached historical branch row." << 80.0;
        // Nothing to delete is no error: the change is journalled as skipped and the page goes
        // through.
        QTest::newRow("delete without local row")
            << "" << 0 << 3 << true << "SKIPPED Historical delete skipped because the local row was absent." << -1.0;
    }

    void branchRowSkipsAndWrites()
    {
        QFETCH(QString, localStatus);
        QFETCH(int, localVersion);
        QFETCH(int, changeVersion);
        QFETCH(bool, remove);
        QFETCH(QString, journal);
        QFETCH(double, amount);

        SyncStoreFixture db;
        const auto identity = db.prepare();
        // Status and version are set directly, since these two decide between skipping and
        // writing.
        if (!localStatus.isEmpty())
            db.payout("PO-1", "po-g", {{"sync_status", localStatus.toStdString()}, {"server_version", localVersion}});
        // The delete carries the full payload too; if it were taken for an update, a payout of 80
        // would appear and the test would fail.
        const auto page = inboundPage("1", {inboundChange("pay_out", "po-g", payoutPayload("PO-1", 80), changeVersion,
                                                          remove ? SyncOperation::remove : SyncOperation::update)});
        db.store().history().applyBranchHistoryPage("pay_out", page, identity, std::string("run-h"));

        QCOMPARE(journalOf(db, "po-g"), journal);
        // Looked up by number rather than GUID, so that a second row for the same payout would be
        // noticed.
        const auto rows = db.query("SELECT amount FROM pay_out WHERE pay_out_no = 'PO-1'");
        if (amount < 0) {
            QVERIFY(rows.empty());
        } else {
            QCOMPARE(rows.size(), std::size_t(1));
            QCOMPARE(rows.front().at(0).toDouble().value_or(-1), amount);
        }
    }

    // A skipped row must not hold up the rest of its page: PO-1 stays as it is and PO-2 from the
    // same page is stored.
    void pendingPayoutSkippedWhileOthersAreCached()
    {
        SyncStoreFixture db;
        const auto identity = db.prepare();
        // Given no status, the fixture's payout is PENDING.
        db.payout("PO-1", "po-1");
        const auto page = inboundPage("2", {inboundChange("pay_out", "po-1", payoutPayload("PO-1", 80)),
                                            inboundChange("pay_out", "po-2", payoutPayload("PO-2", 12))});
        // Called without a run id, which is optional here.
        db.store().history().applyBranchHistoryPage("pay_out", page, identity);
        QCOMPARE(db.status("pay_out", "po-1"), std::string("PENDING"));
        const auto cached = db.row("pay_out", "po-2");
        QCOMPARE(text(cached["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(text(cached["last_modified_source"]), QStringLiteral("SYNC"));
        // The ERP's id is never taken over.
        QVERIFY(cached["id"].toInt64() != std::optional<std::int64_t>(9001));
    }

    // Each row breaks one rule, and the message tells which check refused it.
    void branchPageRefusals_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("failure");

        // The third argument puts the payout in branch 4, while the device belongs to the
        // fixture's branch.
        QTest::newRow("payout of another branch")
            << "pay_out" << q(payoutPayload("PO-9", 5, 4).dump()) << "Branch history belongs to another branch.";
        // The text "0" counts as no number.
        QTest::newRow("payout without a number")
            << "pay_out" << q(payoutPayload("0", 5).dump()) << "Branch history requires a valid pay_out_no.";
        // The line is complete in itself, but IBT-NEW has no header in the store.
        QTest::newRow("transfer line before its header")
            << "ibt_detail" << J("{'ibt_no':'IBT-NEW','ibt_detail_no':'IBT-NEW-1','product_id':501,'quantity':1}")
            << "The IBT header must download before its lines.";
        // Without ibt_no the header cannot even be looked up, hence a message different from the
        // one above.
        QTest::newRow("transfer line without its transfer")
            << "ibt_detail" << J("{'ibt_detail_no':'IBT-X-1','product_id':501}")
            << "IBT history requires its owning transfer number.";
        // Invoices are refused here whatever their content, because their three tables must be
        // applied together.
        QTest::newRow("invoice table") << "invoice_header" << J("{'invoice_no':'INV-1','branch_id':3}")
                                       << "Branch history is unavailable for invoice_header.";
    }

    void branchPageRefusals()
    {
        QFETCH(QString, table);
        QFETCH(QString, payload);
        QFETCH(QString, failure);

        SyncStoreFixture db;
        const auto identity = db.prepare();
        // A row before the refused one is rolled back with the page.
        std::vector<ServerChange> changes;
        // Only the payout cases get a valid row in front; in the others the refused change stands
        // alone.
        if (table == QLatin1String("pay_out"))
            changes.push_back(inboundChange("pay_out", "po-ok", payoutPayload("PO-OK", 3)));
        changes.push_back(inboundChange(table.toStdString(), "bad-g", ordered_json::parse(payload.toStdString())));
        QCOMPARE(failureOf([&] {
                     db.store().history().applyBranchHistoryPage(table.toStdString(), inboundPage("1", changes),
                                                                 identity);
                 }),
                 failure);
        // PO-OK was valid and came first, so finding no payout shows that the page is applied as a
        // whole or not at all.
        QCOMPARE(db.one("SELECT count(*) FROM pay_out").at(0).toInt64(), std::optional<std::int64_t>(0));
        // The journal entries of the page are rolled back with it; the caller learns of the
        // failure from the exception.
        QCOMPARE(db.one("SELECT count(*) FROM sync_log").at(0).toInt64(), std::optional<std::int64_t>(0));
    }

    // Headers must be applied before lines, in two calls, because a line takes its owner and its
    // branches from the stored header.
    void transferOfBothBranchesCachedWithLines()
    {
        SyncStoreFixture db;
        const auto identity = db.prepare();
        // Sent by branch 4 to this branch: in scope through branch_to.
        const ordered_json header = {{"ibt_no", "IBT-40"}, {"type", "OUT"},   {"branch_id", 4},
                                     {"branch_to", 3},     {"total_at", 230}, {"confirmed", 0}};
        db.store().history().applyBranchHistoryPage(
            "ibt_header", inboundPage("1", {inboundChange("ibt_header", "ibt-h", header)}), identity);
        // The line names no branch and has a null created_at; the checks below show both being
        // filled in.
        const ordered_json line = {{"ibt_no", "IBT-40"},
                                   {"ibt_detail_no", "IBT-40-1"},
                                   {"product_id", 501},
                                   {"quantity", 2},
                                   {"created_at", nullptr}};
        db.store().history().applyBranchHistoryPage(
            "ibt_detail", inboundPage("1", {inboundChange("ibt_detail", "ibt-l", line)}), identity);
        const auto cached = db.row("ibt_detail", "ibt-l");
        // The link uses the header's local id, found through ibt_no, and not an id from the ERP.
        QCOMPARE(cached["ibt_header_id"].toInt64(), db.row("ibt_header", "ibt-h")["id"].toInt64());
        // 4 and 3 come from the header, since the line's payload has neither.
        QCOMPARE(cached["branch_id"].toInt64(), std::optional<std::int64_t>(4));
        QCOMPARE(cached["branch_to"].toInt64(), std::optional<std::int64_t>(3));
        // The explicit null in the payload must not reach the column.
        QVERIFY(!cached["created_at"].isNull());
    }

    // Confirmation goes one way: once a transfer is confirmed here, an ERP copy that still says
    // unconfirmed must not undo it.
    void confirmedTransferStaysConfirmed()
    {
        SyncStoreFixture db;
        const auto identity = db.prepare();
        // The rows are SYNCED, so it is not the protection of pending work that keeps the
        // confirmation.
        const auto headerId = db.ibt("IBT-1", "ibt-h", syncedWith({{"confirmed", 1}}));
        db.ibtLine(headerId, "ibt-l",
                   syncedWith({{"ibt_no", "IBT-1"},
                               {"ibt_detail_no", "IBT-1-1"},
                               {"confirmed", 1},
                               {"date_confirmed", "2024-05-03 10:00:00"}}));
        const ordered_json header = {{"ibt_no", "IBT-1"}, {"branch_id", 3}, {"branch_to", 4}, {"confirmed", 0}};
        db.store().history().applyBranchHistoryPage(
            "ibt_header", inboundPage("1", {inboundChange("ibt_header", "ibt-h", header)}), identity);
        // Sends confirmed 0 and a null date, which must lose, together with quantity 3, which must
        // win.
        const ordered_json line = {{"ibt_no", "IBT-1"},
                                   {"ibt_detail_no", "IBT-1-1"},
                                   {"confirmed", 0},
                                   {"date_confirmed", nullptr},
                                   {"quantity", 3}};
        db.store().history().applyBranchHistoryPage(
            "ibt_detail", inboundPage("1", {inboundChange("ibt_detail", "ibt-l", line)}), identity);
        QCOMPARE(db.row("ibt_header", "ibt-h")["confirmed"].toInt64(), std::optional<std::int64_t>(1));
        const auto kept = db.row("ibt_detail", "ibt-l");
        QCOMPARE(kept["confirmed"].toInt64(), std::optional<std::int64_t>(1));
        QCOMPARE(text(kept["date_confirmed"]), QStringLiteral("2024-05-03 10:00:00"));
        // The line is not skipped as a whole: confirmation and its date are kept, while the other
        // fields follow the ERP.
        QCOMPARE(kept["quantity"].toInt64(), std::optional<std::int64_t>(3));
    }

    // When no row has the incoming GUID, the payout is matched by its number. The existing row
    // then takes the ERP's GUID, which avoids a second PO-7.
    void payoutMatchedByNumberTakesErpGuid()
    {
        SyncStoreFixture db;
        const auto identity = db.prepare();
        const auto id = db.payout("PO-7", "local-g", synced);
        db.store().history().applyBranchHistoryPage(
            "pay_out", inboundPage("1", {inboundChange("pay_out", "erp-g", payoutPayload("PO-7", 70))}), identity);
        const auto row = db.row("pay_out", "erp-g");
        // The same local id shows that the row was updated in place rather than deleted and
        // inserted again.
        QCOMPARE(row["id"].toInt64(), std::optional<std::int64_t>(id));
        QCOMPARE(db.query("SELECT 1 FROM pay_out WHERE guid_pay_out = 'local-g'").size(), std::size_t(0));
    }

    // ---- Invoice history and lay-by renames ----

    void laybyRenamedThroughItsTransaction()
    {
        SyncStoreFixture db;
        const auto identity = db.prepare();
        uploadedLayby(db);
        auto& history = db.store().history();
        // LB900 is found in the answer journalled by uploadedLayby; the header itself still says
        // LBY-L1.
        QCOMPARE(history.pendingLaybyInvoiceRenames(identity), std::set<std::string>{"LB900"});

        // The numbers passed are those asked of the ERP; rows of other invoices would make the
        // snapshot fail.
        history.applyInvoiceHistorySnapshot(erpLayby(), {"LB900"}, identity, "run-r");

        const auto header = db.row("invoice_header", "lay-h");
        QCOMPARE(text(header["invoice_no"]), QStringLiteral("LB900"));
        QCOMPARE(text(header["transaction_uuid"]), QStringLiteral("tx-lay-1"));
        QCOMPARE(text(header["last_modified_source"]), QStringLiteral("SYNC"));
        // Still one header: the local one was renamed, and the ERP's was not added beside it.
        QCOMPARE(db.query("SELECT 1 FROM invoice_header").size(), std::size_t(1));
        const auto lines = db.query("SELECT guid_invoice_detail, invoice_header_id FROM invoice_detail");
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(text(lines.front().at(0)), QStringLiteral("erp-l1"));
        // Lines written from history have no header id; they belong to the invoice through
        // invoice_no.
        QVERIFY(lines.front().at(1).isNull());
        const auto payments = db.query("SELECT guid_invoice_payment FROM invoice_payment");
        QCOMPARE(payments.size(), std::size_t(1));
        QCOMPARE(text(payments.front().at(0)), QStringLiteral("erp-p1"));
        // The local number now equals the one in the journalled answer, so the lay-by is no longer
        // listed, although the journal row remains.
        QVERIFY(history.pendingLaybyInvoiceRenames(identity).empty());
    }

    // Each row varies the number or the type in the ERP's answer; the local lay-by is LBY-L1
    // throughout.
    void pendingRenamesNeedAnErpLaybyNumber_data()
    {
        QTest::addColumn<QString>("erpNumber");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("listed");

        QTest::newRow("another number") << "LB900"
                                        << "LBY" << true;
        // The ERP kept the terminal's number, so there is nothing to rename.
        QTest::newRow("same number") << "LBY-L1"
                                     << "LBY" << false;
        // An answer without a number gives nothing to ask the ERP for.
        QTest::newRow("no number") << ""
                                   << "LBY" << false;
        // LB900 differs from the local number, but a result of type INV does not speak of a
        // lay-by.
        QTest::newRow("not a lay-by result") << "LB900"
                                             << "INV" << false;
    }

    void pendingRenamesNeedAnErpLaybyNumber()
    {
        QFETCH(QString, erpNumber);
        QFETCH(QString, type);
        QFETCH(bool, listed);
        SyncStoreFixture db;
        const auto identity = db.prepare();
        uploadedLayby(db, erpNumber.toStdString(), type.toStdString(),
                      QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("text")));
        const auto renames = db.store().history().pendingLaybyInvoiceRenames(identity);
        // An exact count, so a lay-by must be listed once or not at all.
        QCOMPARE(renames.size(), std::size_t(listed ? 1 : 0));
        if (listed) QCOMPARE(q(*renames.begin()), QStringLiteral("LB900"));
    }

    // The variant numbers select the change made to an otherwise valid snapshot in the switch of
    // the test below.
    void refusedSnapshotWritesNothing_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("failure");

        // An empty transaction leaves the GUID as the only link, and that is not enough to give a
        // lay-by a new number.
        QTest::newRow("no transaction uuid") << 0 << "ERP has not identified the original local layby.";
        // The local line would be deleted with no ERP line to take its place; the same holds for
        // the payment in the next row.
        QTest::newRow("no lines for the erp number") << 1 << "The selected invoice snapshot is incomplete.";
        QTest::newRow("no payments for the erp number") << 2 << "The selected invoice snapshot is incomplete.";
        // FAILED counts as pending work: the line has not reached the ERP and a rename would lose
        // it.
        QTest::newRow("failed local line") << 3 << "The invoice still has pending local work.";
        QTest::newRow("row of an unrequested invoice") << 4 << "The invoice snapshot contains unrelated rows.";
        QTest::newRow("header of another branch") << 5 << "The invoice snapshot belongs to another branch.";
        QTest::newRow("no header") << 6 << "The selected invoice snapshot is incomplete.";
        QTest::newRow("line of a header not local") << 7 << "The invoice header must download before its rows.";
    }

    void refusedSnapshotWritesNothing()
    {
        QFETCH(int, variant);
        QFETCH(QString, failure);

        SyncStoreFixture db;
        const auto identity = db.prepare();
        uploadedLayby(db);
        // Variant 0 needs the change in the header's payload, so it is made while the snapshot is
        // built.
        auto changes = erpLayby(variant == 0 ? "" : "tx-lay-1");
        std::set<std::string> numbers{"LB900"};
        switch (variant) {
        case 1:
            changes["invoice_detail"].clear();
            break;
        case 2:
            changes["invoice_payment"].clear();
            break;
        case 3:
            db.exec("UPDATE invoice_detail SET sync_status = 'FAILED'");
            break;
        case 4:
            // INV-9 is not among the numbers asked for, and one such row is enough to refuse the
            // whole snapshot.
            changes["invoice_detail"].push_back(inboundChange("invoice_detail", "x", linePayload("INV-9", "X-1")));
            break;
        case 5:
            changes["invoice_header"].front().payload["branch_id"] = 4;
            break;
        case 6:
            changes["invoice_header"].clear();
            break;
        case 7:
            // Asking for INV-NEW gets its line past the check for unrelated rows. It then fails
            // because neither the snapshot nor the store has a header for it.
            numbers.insert("INV-NEW");
            changes["invoice_detail"].push_back(inboundChange("invoice_detail", "n1", linePayload("INV-NEW", "N-1")));
            break;
        default:
            break;
        }
        // Taken before the call and not assumed to be 0, because uploadedLayby has already written
        // an entry.
        const auto journalBefore = db.one("SELECT count(*) FROM sync_log").at(0).toInt64();
        QCOMPARE(failureOf([&] { db.store().history().applyInvoiceHistorySnapshot(changes, numbers, identity, "r"); }),
                 failure);
        // The lay-by keeps its number, its line and its payment; nothing of the ERP's is written.
        QCOMPARE(text(db.row("invoice_header", "lay-h")["invoice_no"]), QStringLiteral("LBY-L1"));
        QCOMPARE(db.query("SELECT 1 FROM invoice_detail WHERE invoice_no = 'LBY-L1'").size(), std::size_t(1));
        QCOMPARE(db.query("SELECT 1 FROM invoice_payment WHERE invoice_no = 'LBY-L1'").size(), std::size_t(1));
        QCOMPARE(db.query("SELECT 1 FROM invoice_header WHERE invoice_no = 'LB900'").size(), std::size_t(0));
        // Like a refused branch page, a refused snapshot leaves no journal entries of its own.
        QCOMPARE(db.one("SELECT count(*) FROM sync_log").at(0).toInt64(), journalBefore);
    }

    void invoiceRowSkips_data()
    {
        QTest::addColumn<QString>("headerStatus");
        QTest::addColumn<int>("localVersion");
        QTest::addColumn<QString>("journal");

        // The incoming header has version 2, so the local 9 is newer and stays.
        QTest::newRow("newer local copy")
            << "SYNCED" << 9 << "SKIPPED Invoice history skipped because the local cache is newer.";
        // 2 against 2 is replaced, the same rule as for branch rows.
        QTest::newRow("same version replaced") << "SYNCED" << 2 << "SUCCESS Cached historical invoice row.";
    }

    void invoiceRowSkips()
    {
        QFETCH(QString, headerStatus);
        QFETCH(int, localVersion);
        QFETCH(QString, journal);
        SyncStoreFixture db;
        const auto identity = db.prepare();
        db.invoice("INV-5", "inv-h",
                   syncedWith({{"sync_status", headerStatus.toStdString()}, {"server_version", localVersion}}));
        // No transaction UUID, yet not refused: the invoice keeps its number INV-5, so no lay-by
        // has to be identified.
        ordered_json payload = headerPayload("INV-5", "");
        payload["type"] = "INV";
        // A header alone is enough here; lines and payments are demanded when a rename would
        // delete the local ones.
        db.store().history().applyInvoiceHistorySnapshot(
            snapshot({inboundChange("invoice_header", "inv-h", payload, 2)}), {"INV-5"}, identity, "r");
        QCOMPARE(journalOf(db, "inv-h"), journal);
        // A header without a transaction UUID keeps its own.
        QCOMPARE(text(db.row("invoice_header", "inv-h")["transaction_uuid"]), QStringLiteral("inv-h-uuid"));
    }

    // A mirror row is a local payment that stands for a debtor receipt until the ERP's own payment
    // arrives. The second case differs in that the pay type ids do not agree.
    void mirrorRowsTakenOver_data()
    {
        QTest::addColumn<bool>("settlementDiscount");
        QTest::newRow("two mirror rows of one receipt") << false;
        QTest::newRow("settlement discount mirror row") << true;
    }

    void mirrorRowsTakenOver()
    {
        QFETCH(bool, settlementDiscount);
        SyncStoreFixture db;
        const auto identity = db.prepare();
        const std::string payType = settlementDiscount ? "SD" : "CASH";
        // The receipt as the terminal keeps it inside the payment's metadata. It must survive the
        // takeover unchanged.
        const ordered_json receipt = {{"receiptNo", "RC1"},
                                      {"payments",
                                       {{{"settlementDiscount", settlementDiscount},
                                         {"payType", payType},
                                         {"payTypeId", 1},
                                         {"currCodeId", 1},
                                         {"reference", "R1"}}}}};
        // The flag makes the payment a mirror row, and the receipt travels along with it.
        const ordered_json mirror = {
            {"debtorReceiptMirror", true}, {"debtorPaymentReceipt", receipt}, {"transactionUuid", "tx-rc1"}};
        std::vector<ServerChange> headers;
        std::vector<ServerChange> payments;
        // One receipt pays two invoices, so both payments have the number RC1. The payment number
        // alone does not tell them apart; the invoice has to be part of the match.
        for (const std::string number : {"INV-A", "INV-B"}) {
            db.invoice(number, number + "-h", syncedWith({{"type", "DBT"}}));
            db.invoicePayment(
                number, "RC1", number + "-mirror",
                syncedWith({{"referrence", "R1"}, {"amount", 40}, {"pay_type", payType}, {"jparams", mirror.dump()}}));
            ordered_json header = headerPayload(number, "");
            header["type"] = "DBT";
            headers.push_back(inboundChange("invoice_header", number + "-h", header, 2));
            // The ERP's pay type id of a settlement discount is its own.
            ordered_json payment = paymentPayload(number, "RC1", 40, settlementDiscount ? 2 : 1, payType, "R1");
            // The ERP sends metadata of its own, which has to be merged with the receipt and not
            // replaced by it or replace it.
            payment["jparams"] = {{"erpNote", "posted"}};
            // The GUID differs from that of the mirror row, so the match has to come from the
            // tender's fields.
            payments.push_back(inboundChange("invoice_payment", number + "-erp-p", payment, 2));
        }
        db.store().history().applyInvoiceHistorySnapshot(snapshot(headers, {}, payments), {"INV-A", "INV-B"}, identity,
                                                         "r");
        for (const std::string number : {"INV-A", "INV-B"}) {
            const auto row = db.row("invoice_payment", number + "-erp-p");
            const auto meta = ordered_json::parse(row["jparams"].text());
            // The default is true, so a flag that went missing fails the test just as one left set
            // would.
            QCOMPARE(meta.value("debtorReceiptMirror", true), false);
            // Compared as text, key order included.
            QCOMPARE(dumpText(meta["debtorPaymentReceipt"]), dumpText(receipt));
            QCOMPARE(meta.value("erpNote", std::string()), std::string("posted"));
        }
        // Two payments for two invoices: each mirror row became the ERP's payment and none was
        // left beside it.
        QCOMPARE(db.query("SELECT 1 FROM invoice_payment").size(), std::size_t(2));
    }

    // `local` describes the stored row and `payload` the ERP's payment. A wrong match would
    // overwrite an unrelated payment, so most rows here expect a refusal.
    void mirrorMatchRules_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("matches");

        // The reference has blanks around it on purpose; the first row below expects them to be
        // ignored.
        const QString mirror = J(
            "{'referrence':' R1 "
            "','amount':40,'pay_type':'CASH','pay_type_id':1,'curr_code_id':1,'jparams':{'debtorReceiptMirror':true}}");
        // Amount and pay type id arrive as text: "40.0" equals 40 and "1" equals 1 because they
        // are compared as numbers.
        QTest::newRow("same tender") << mirror
                                     << J("{'referrence':'R1','amount':'40.0','pay_type_id':'1','curr_code_id':1}")
                                     << true;
        QTest::newRow("other amount") << mirror << J("{'referrence':'R1','amount':41,'pay_type_id':1,'curr_code_id':1}")
                                      << false;
        // Both sides hold the same text, but amounts that cannot be read as numbers do not count
        // as equal.
        QTest::newRow("unreadable amounts")
            << J("{'referrence':'R1','amount':'x','pay_type_id':1,'curr_code_id':1,'jparams':{'debtorReceiptMirror':"
                 "true}}")
            << J("{'referrence':'R1','amount':'x','pay_type_id':1,'curr_code_id':1}") << false;
        QTest::newRow("other reference") << mirror
                                         << J("{'referrence':'R2','amount':40,'pay_type_id':1,'curr_code_id':1}")
                                         << false;
        // The flag is the text "true" and not the JSON value true, which does not make a mirror
        // row.
        QTest::newRow("not a mirror row")
            << J("{'referrence':'R1','amount':40,'pay_type_id':1,'curr_code_id':1,'jparams':{'debtorReceiptMirror':'"
                 "true'}}")
            << J("{'referrence':'R1','amount':40,'pay_type_id':1,'curr_code_id':1}") << false;
        // Metadata that cannot be parsed means no match; it must not throw and end the download.
        QTest::newRow("malformed metadata")
            << J("{'referrence':'R1','amount':40,'pay_type_id':1,'curr_code_id':1,'jparams':'{oops'}")
            << J("{'referrence':'R1','amount':40,'pay_type_id':1,'curr_code_id':1}") << false;
        // Settlement discounts may differ in pay type id, here 1 against 2, only when the stored
        // receipt lists such a payment. This receipt's list is empty, so the ids decide and there
        // is no match.
        QTest::newRow("settlement discount not in the receipt")
            << J("{'referrence':'R1','amount':40,'pay_type':'SD','pay_type_id':1,'curr_code_id':1,'jparams':{'"
                 "debtorReceiptMirror':true,'debtorPaymentReceipt':{'payments':[]}}}")
            << J("{'referrence':'R1','amount':40,'pay_type':'sd','pay_type_id':2,'curr_code_id':1}") << false;
    }

    void mirrorMatchRules()
    {
        QFETCH(QString, local);
        QFETCH(QString, payload);
        QFETCH(bool, matches);
        const auto fields = ordered_json::parse(local.toStdString());
        // The row shares its column names through a pointer, so names and values must be filled in
        // the same order.
        auto names = std::make_shared<std::vector<std::string>>();
        std::vector<sqlite::Value> values;
        for (const auto& [name, value] : fields.items()) {
            names->push_back(name);
            if (value.is_object()) {
                // Metadata is kept as JSON text in its column, so an object has to be written out
                // first.
                values.emplace_back(value.dump());
            } else if (value.is_string()) {
                values.emplace_back(value.get<std::string>());
            } else {
                // Takes what is left as a whole number: a fraction would be cut off, and a null or
                // boolean would throw.
                values.emplace_back(static_cast<long long>(value.get<std::int64_t>()));
            }
        }
        const sqlite::Row row(names, values);
        QCOMPARE(SqliteSyncHistory::matchesDebtorReceiptMirror(row, ordered_json::parse(payload.toStdString())),
                 matches);
    }

    void branchScope()
    {
        auto names = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"branch_id", "branch_to"});
        // Branch 4 is given as text and 3 as a number, because both forms must compare equal to
        // the device's branch.
        const sqlite::Row received(names, {sqlite::Value("4"), sqlite::Value(3)});
        // A transfer concerns the branch that receives it as well as the one that sends it, so
        // branch_to 3 is enough.
        QVERIFY(SqliteSyncHistory::branchHistoryInScope("ibt_header", received, 3));
        // For a payout branch_to has no meaning: the same row is out of scope for branch 3 and in
        // scope for its branch_id 4.
        QVERIFY(!SqliteSyncHistory::branchHistoryInScope("pay_out", received, 3));
        QVERIFY(SqliteSyncHistory::branchHistoryInScope("pay_out", received, 4));
    }

private:
    // As a QString a mismatch is printed readably by QCOMPARE; ordered_json keeps the order of the
    // keys, so that order counts in the comparison.
    static QString dumpText(const ordered_json& value) { return q(value.dump()); }
};

QTEST_GUILESS_MAIN(TestSyncHistoryStore)
#include "tst_sync_history_store.moc"
