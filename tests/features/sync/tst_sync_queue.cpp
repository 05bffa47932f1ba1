// Building and repairing the durable upload queue: one command per pending aggregate, stable
// keys, retirement of what changed, validation, returns that carry other rows, recovery of
// interrupted claims and the integrity check.

#include "sync_store_fixture.h"

#include "features/sync/domain/sync_errors.h"

#include <QtTest>

#include <algorithm>

using namespace valtora;
using namespace valtora::test;
using nlohmann::ordered_json;

namespace {

// One line per queue row: table, guid, status, priority, operation, error.
QStringList queueSummary(SyncStoreFixture& fx)
{
    QStringList out;
    for (const auto& row : fx.queue()) {
        // The arg overload with several strings fills the places in a single pass, so a percent
        // sign inside an error text cannot be taken for another placeholder. A null value shows up
        // as <null> in the expected lists.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(text(row["table_name"]), text(row["record_guid"]), text(row["status"]), text(row["priority"]),
                        text(row["operation"]), text(row["error_message"]));
    }
    return out;
}

// Flattens whole rows, timestamps and payloads included, so that two snapshots are equal only if
// nothing in the queue was touched.
QStringList everyQueueColumn(SyncStoreFixture& fx)
{
    QStringList out;
    for (const auto& row : fx.queue()) {
        QStringList values;
        for (const auto& value : row.values())
            values << text(value);
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Reads the members from the envelope stored in the payload, as table:guid:version. The suffix
// :no-upload marks rows that travel with the command without needing an upload themselves. It
// expects a row written by the reconcile, as a payload without the envelope has no member list to
// read.
QStringList membersOf(const sqlite::Row& queueRow)
{
    QStringList out;
    const auto document = ordered_json::parse(queueRow["payload"].text());
    for (const auto& member : document["_sync"]["members"]) {
        out << q(member["tableName"].get<std::string>() + ":" + member["recordGuid"].get<std::string>() + ":" +
                 std::to_string(member["localVersion"].get<int>()) +
                 (member["needsUpload"].get<bool>() ? "" : ":no-upload"));
    }
    return out;
}

// Checks that the action throws a SyncStateError with exactly this text; an exception of another
// type passes through to the caller. QFAIL and QCOMPARE return from this helper only, so the
// calling test carries on after a failure recorded here.
void expectStateError(const std::function<void()>& action, const QString& text)
{
    try {
        action();
        QFAIL(qPrintable(QStringLiteral("expected the failure: ") + text));
    } catch (const SyncStateError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), text);
    }
}

} // namespace

// The tests seed business rows through the fixture, run the reconcile and then inspect the queue
// rows, the envelopes and the sync columns it leaves behind. A test body or data row gets a
// database of its own.
class TestSyncQueue : public QObject {
    Q_OBJECT

private slots:
    // Follows one sale and one terminal edit from the tables into the queue. The sale's line and
    // payment get no queue rows of their own; they appear as members of the header's command.
    void theRoadOfOneSale()
    {
        SyncStoreFixture fx;
        // Gives the identity used from here on: device dev-1, branch 3 and the terminal row 7. A
        // reconcile without this step is refused, as a later test shows.
        const auto identity = fx.prepare();
        fx.editTerminal({{"next_invoice", 121}});
        fx.sale("INV0302Z000120", "s1");
        fx.store().uploadQueue().reconcilePendingRows(identity);

        // The terminal has priority 10 and the invoice 70. The operations differ because the
        // terminal row already has a server version, 11, and the new invoice has none.
        QCOMPARE(queueSummary(fx), QStringList({"branch_terminal bt-guid PENDING 10 UPDATE <null>",
                                                "invoice_header s1-h PENDING 70 INSERT <null>"}));
        const auto terminal = fx.openItem("bt-guid");
        QCOMPARE(text(terminal["idempotency_key"]),
                 QStringLiteral("dev-1:UPDATE_BRANCH_TERMINAL:bt-guid:branch_terminal:bt-guid:4"));
        // The item's version is the same 4 that ends the idempotency key: both are the terminal
        // row's version after the edit.
        QCOMPARE(terminal["local_version"], sqlite::Value(4));
        QCOMPARE(terminal["server_version"], sqlite::Value(11));
        QCOMPARE(terminal["record_id"], sqlite::Value(7));
        // The terminal's upload payload keeps every column the ERP expects, credentials included.
        const auto terminalDocument = ordered_json::parse(terminal["payload"].text());
        QCOMPARE(q(terminalDocument["payload"]["voucher_terminal_password"].get<std::string>()),
                 QStringLiteral("v0uch3r-s3cret"));
        QCOMPARE(terminalDocument["payload"]["next_invoice"], ordered_json(121));

        const auto sale = fx.openItem("s1-h");
        // All three members are in the key, so a change in the line or the payment alone is enough
        // to make it a different command.
        QCOMPARE(text(sale["idempotency_key"]),
                 QStringLiteral("dev-1:POST_INVOICE:s1-h:invoice_header:s1-h:1|invoice_detail:s1-l1:1|"
                                "invoice_payment:s1-p1:1"));
        QCOMPARE(text(sale["device_id"]), QStringLiteral("dev-1"));
        QCOMPARE(sale["branch_id"], sqlite::Value(3));
        QCOMPARE(sale["attempt_count"], sqlite::Value(0));
        // A null next attempt means that the item is due at once.
        QVERIFY(sale["next_attempt_at"].isNull());
        const auto document = ordered_json::parse(sale["payload"].text());
        // The envelope records which rows, at which versions, the document was built from, next to
        // the document itself and not inside it. The localId is the header's row id.
        QCOMPARE(q(document["_sync"].dump()),
                 QStringLiteral(
                     R"({"command":"POST_INVOICE","localId":1,"members":[)"
                     R"({"tableName":"invoice_header","recordGuid":"s1-h","localVersion":1,"needsUpload":true},)"
                     R"({"tableName":"invoice_detail","recordGuid":"s1-l1","localVersion":1,"needsUpload":true},)"
                     R"({"tableName":"invoice_payment","recordGuid":"s1-p1","localVersion":1,"needsUpload":true}]})"));
        QVERIFY(!document["payload"].contains("pos"));
        // Rows stay PENDING until a batch claims them.
        QCOMPARE(q(fx.status("invoice_header", "s1-h")), QStringLiteral("PENDING"));
    }

    // A reconcile may run at any time, so without a change in the business rows it must leave the
    // queue as it is, down to the last column.
    void reconcilingTwiceChangesNothing()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.editTerminal({{"next_invoice", 121}});
        fx.sale("INV1", "s1");
        fx.shift("S0302-0001", "sh1");
        fx.payout("PO1", "po1");
        fx.tag("E200-1", "tag1");
        const auto q1 = fx.quotation("QTE1", "q1");
        fx.quotationLine(q1, "q1-l1");
        const auto t1 = fx.ibt("IBT1", "t1");
        fx.ibtLine(t1, "t1-l1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto first = everyQueueColumn(fx);
        // One item per aggregate: terminal, sale, shift, payout, tag, quotation and transfer. The
        // lines of the quotation and the transfer add none.
        QCOMPARE(first.size(), 7);
        // The clock moves on so that a timestamp rewritten by the second run would differ from the
        // first snapshot; with a standing clock such a rewrite would go unseen.
        fx.clock().advance(std::chrono::minutes(3));
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(everyQueueColumn(fx), first);
    }

    // The prepared terminal is number 2 of branch 3. Rows of terminal 5 or of branch 4 in the same
    // database are left alone, and the invoice lines follow the header they belong to.
    void rowsOutsideTheTerminalAreNotQueued()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.sale("INV1", "mine");
        fx.invoice("INV9", "other-terminal", {{"terminal", 5}});
        fx.invoiceLine("INV9", "INV9-1", "other-terminal-l1");
        fx.invoice("INV8", "other-branch", {{"branch_id", 4}});
        fx.invoiceLine("INV8", "INV8-1", "other-branch-l1");
        fx.shift("S0305-0001", "other-shift", {{"terminal_no", 5}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(queueSummary(fx), QStringList({"invoice_header mine-h PENDING 70 INSERT <null>"}));
    }

    // The four changes cover both ways in which a key can alter: two add a member to the list, and
    // two raise the version of a member already there.
    void aChangeOfTheAggregateGivesANewKey_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("new line") << "line";
        QTest::newRow("new payment") << "payment";
        QTest::newRow("line edited") << "edit line";
        QTest::newRow("header edited") << "edit header";
    }

    void aChangeOfTheAggregateGivesANewKey()
    {
        QFETCH(QString, change);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.sale("INV1", "s1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto before = fx.openItem("s1-h");
        // The edits go through the fixture's edit helper, which raises the row's version. A plain
        // UPDATE would leave the version, and with it the key, as it was; the test of the rebuilt
        // payload below relies on that.
        if (change == QLatin1String("line")) fx.invoiceLine("INV1", "INV1-2", "s1-l2");
        if (change == QLatin1String("payment")) fx.invoicePayment("INV1", "INV1-P2", "s1-p2", {{"pay_type_id", 2}});
        if (change == QLatin1String("edit line")) fx.edit("invoice_detail", "s1-l1", {{"quantity", 2}});
        if (change == QLatin1String("edit header")) fx.edit("invoice_header", "s1-h", {{"remarks", "gift"}});
        fx.store().uploadQueue().reconcilePendingRows(identity);

        // The old item is looked up by its id, since openItem would now find its successor.
        // Retirement closes it with the status SYNCED and a reason, although it was never sent, so
        // the status alone does not prove a transmission.
        const auto old = fx.one("SELECT * FROM sync_queue WHERE id = ?", {before["id"]});
        QCOMPARE(text(old["status"]), QStringLiteral("SYNCED"));
        QCOMPARE(text(old["error_message"]), QStringLiteral("Retired because its source row is no longer current."));
        const auto now = fx.openItem("s1-h");
        // The old key must not be used for the changed document, because a key stands for one
        // fixed set of members and versions.
        QVERIFY(now["idempotency_key"] != before["idempotency_key"]);
        QCOMPARE(text(now["status"]), QStringLiteral("PENDING"));
    }

    // The queued item carries version 1, the same as the payout row, so the check for outdated
    // items lets it pass. It is closed in a later step, when the command built for the same payout
    // turns out to have another key, and the different message shows which step it was.
    void aSupersededPayloadIsClosedWhenTheOldItemStillLooksCurrent()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.payout("PO1", "po1");
        // An item of the same payout queued under another key by an earlier release.
        fx.insert("sync_queue", {{"table_name", "pay_out"},
                                 {"record_guid", "po1"},
                                 {"operation", "INSERT"},
                                 {"payload", R"({"pay_out_no":"PO1"})"},
                                 {"status", "FAILED"},
                                 {"priority", 50},
                                 {"idempotency_key", "legacy-po1"},
                                 {"device_id", "dev-1"},
                                 {"branch_id", 3},
                                 {"local_version", 1}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto legacy = fx.one("SELECT * FROM sync_queue WHERE idempotency_key = 'legacy-po1'");
        QCOMPARE(text(legacy["status"]), QStringLiteral("SYNCED"));
        QCOMPARE(text(legacy["error_message"]), QStringLiteral("Superseded by a newer procedure payload."));
        QCOMPARE(text(fx.openItem("po1")["idempotency_key"]), QStringLiteral("dev-1:POST_PAYOUT:po1:pay_out:po1:1"));
    }

    // The same GUIDs at the same versions give the same key, so no second row is added for it; the
    // closed one is opened again.
    void aSentAggregateThatIsPendingAgainAtTheSameVersionsIsReopened()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.sale("INV1", "s1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto item = fx.openItem("s1-h");
        // Closes the queue item only. The business rows stay PENDING, which is the state that
        // makes the next reconcile take up the sale again.
        fx.exec("UPDATE sync_queue SET status = 'SYNCED', completed_at = '2024-05-01 08:00:00', attempt_count = 1, "
                "error_message = 'x'");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto reopened = fx.openItem("s1-h");
        QCOMPARE(reopened["id"], item["id"]);
        QCOMPARE(text(reopened["status"]), QStringLiteral("PENDING"));
        // Completion time, error and next attempt are cleared so that the item is due at once and
        // does not look finished.
        QVERIFY(reopened["completed_at"].isNull() && reopened["error_message"].isNull() &&
                reopened["next_attempt_at"].isNull());
        // The count of attempts is kept across the reopening; it is the one trace of the earlier
        // sending that stays.
        QCOMPARE(reopened["attempt_count"], sqlite::Value(1));
        QCOMPARE(fx.queue().size(), std::size_t(1));
    }

    // As the key does not change here, neither retirement nor a new item would bring the repaired
    // column into the queue. The open item's payload has to be replaced in place.
    void anOpenInvoiceItemReceivesTheRebuiltPayload()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.sale("INV1", "s1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // A column that is no member version (a local repair without a version bump) still reaches
        // the open command.
        fx.exec("UPDATE invoice_header SET remarks = 'repaired' WHERE guid_invoice_header = 's1-h'");
        fx.exec("UPDATE sync_queue SET status = 'FAILED', next_attempt_at = '2024-05-01 09:00:00'");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto item = fx.openItem("s1-h");
        // Only the document is renewed. The failure status and the time of the next attempt stay,
        // so a rebuild does not cut short the waiting time of an item.
        QCOMPARE(text(item["status"]), QStringLiteral("FAILED"));
        QCOMPARE(text(item["next_attempt_at"]), QStringLiteral("2024-05-01 09:00:00"));
        QCOMPARE(q(ordered_json::parse(item["payload"].text())["payload"]["remarks"].get<std::string>()),
                 QStringLiteral("repaired"));
    }

    // Looking tenders up by invoice number goes through what an earlier step learned of the table
    // only while nothing else wrote the database since, be it the store's own connection outside
    // the sync steps or another program.
    void aTenderWrittenAfterAReconcileReachesTheNextOne_data()
    {
        QTest::addColumn<bool>("throughOtherConnection");
        QTest::newRow("through the store's connection") << false;
        QTest::newRow("through another connection") << true;
    }

    // The tender is added between two reconciles of the same store. If the second run used what
    // the first had learned of the payment table, INV2 would keep a command without the new
    // payment.
    void aTenderWrittenAfterAReconcileReachesTheNextOne()
    {
        QFETCH(bool, throughOtherConnection);
        SyncStoreFixture fx;
        // Opened before the first reconcile, so both data rows start from the same situation and
        // differ only in the connection that writes.
        auto other = fx.otherConnection();
        // Several invoices, so that the reconcile looks tenders up more than once.
        const auto identity = fx.queueSales({{"INV1", "s1"}, {"INV2", "s2"}, {"INV3", "s3"}});
        const auto before = fx.openItem("s2-h");

        SyncStoreFixture::addTender(throughOtherConnection ? other : fx.db(), "INV2", "INV2-P2", "s2-p2");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto item = fx.openItem("s2-h");
        // Checked ahead of the full list so that a failure says plainly which tender is missing.
        QVERIFY2(membersOf(item).contains(QStringLiteral("invoice_payment:s2-p2:1")),
                 "INV2 stayed queued without its tender s2-p2");
        QCOMPARE(membersOf(item), (QStringList{"invoice_header:s2-h:1", "invoice_detail:s2-l1:1",
                                               "invoice_payment:s2-p1:1", "invoice_payment:s2-p2:1"}));
        const auto document = ordered_json::parse(item["payload"].text());
        QStringList tenders;
        for (const auto& payment : document["payload"]["payments"])
            tenders << q(payment["invoice_payment_no"].get<std::string>());
        // The new payment must be in the document as well as in the member list; the two could
        // otherwise disagree about what the command sends.
        QCOMPARE(tenders, (QStringList{"INV2-P1", "INV2-P2"}));
        // The command without the new tender is closed, not left to be sent.
        QVERIFY(text(item["idempotency_key"]) != text(before["idempotency_key"]));
        QCOMPARE(text(fx.one("SELECT status FROM sync_queue WHERE id = ?", {before["id"]})["status"]),
                 QStringLiteral("SYNCED"));
        // The other invoices keep their commands.
        QCOMPARE(fx.query("SELECT 1 FROM sync_queue WHERE status = 'PENDING'").size(), std::size_t(3));
    }

    // Lines are required and payments are not, yet the payment table itself has to exist. A
    // deleted line still needs a GUID, because deleted rows are members of the command too.
    void incompleteAggregatesFailWithTheirReason_data()
    {
        QTest::addColumn<QString>("defect");
        QTest::addColumn<QString>("reason");
        QTest::newRow("invoice without lines") << "no lines"
                                               << "The invoice_header aggregate has no invoice_detail rows.";
        QTest::newRow("line without GUID") << "blank line guid"
                                           << "A invoice_detail row has no stable GUID.";
        QTest::newRow("deleted line without GUID") << "deleted null line guid"
                                                   << "A invoice_detail row has no stable GUID.";
        QTest::newRow("payment table missing") << "no payment table"
                                               << "The required invoice_payment table is missing.";
    }

    void incompleteAggregatesFailWithTheirReason()
    {
        QFETCH(QString, defect);
        QFETCH(QString, reason);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.invoice("INV1", "h1");
        // Gives the invoice one sound line in the other cases, so that the defect named by the
        // data row is the reason for the failure and not the absence of lines.
        if (defect != QLatin1String("no lines")) fx.invoiceLine("INV1", "INV1-1", "l1");
        if (defect == QLatin1String("blank line guid")) fx.invoiceLine("INV1", "INV1-2", "  ");
        if (defect == QLatin1String("deleted null line guid")) {
            fx.invoiceLine("INV1", "INV1-2", "x",
                           {{"guid_invoice_detail", sqlite::Value()}, {"deleted_at", "2024-05-01"}});
        }
        if (defect == QLatin1String("no payment table")) {
            fx.exec("DROP TABLE invoice_payment");
        } else {
            fx.invoicePayment("INV1", "INV1-P1", "p1");
            // A payment that is already SYNCED stands beside the pending p1 to show that a failure
            // is written to pending members only.
            fx.invoicePayment("INV1", "INV1-P2", "p2", {{"sync_status", "SYNCED"}});
        }
        fx.store().uploadQueue().reconcilePendingRows(identity);

        // Validation comes before queueing: an aggregate that cannot be sent whole leaves nothing
        // in the queue.
        QVERIFY(fx.queue().empty());
        const auto header = fx.row("invoice_header", "h1");
        QCOMPARE(text(header["sync_status"]), QStringLiteral("FAILED"));
        QCOMPARE(text(header["sync_error"]), reason);
        if (defect != QLatin1String("no payment table")) {
            // The reason is written to the pending payment as well as to the header, so each of
            // these rows tells why it is stuck.
            QCOMPARE(text(fx.row("invoice_payment", "p1")["sync_error"]), reason);
            QCOMPARE(q(fx.status("invoice_payment", "p2")), QStringLiteral("SYNCED"));
        }
        // Still pending: validated again, and failed again, at the next reconcile.
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(text(fx.row("invoice_header", "h1")["sync_error"]), reason);
    }

    // A backlog of several hundred sales, as a till that was offline for a day has: every sale is
    // queued in order, each with the document its own rows give (a credit-note return among them
    // names its note and its original invoice), and an incomplete one still fails on its own.
    void aLargeBacklogIsQueuedInOrderWithEachSalesOwnDocument()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // The run has 450 invoices, of which number 230 has no lines, so 449 items are expected.
        constexpr int sales = 450;
        std::vector<std::string> queued;
        for (int i = 1; i <= sales; ++i) {
            const std::string number = "INV" + std::to_string(100000 + i);
            const std::string prefix = "s" + std::to_string(i);
            if (i == 230) {
                fx.invoice(number, prefix + "-h"); // no lines
                continue;
            }
            if (i == 201) {
                fx.invoice(number, prefix + "-h", {{"type", "CNT"}});
                // The line gives back INV100001-1, the line of the first sale in the backlog, so
                // its original invoice has to be found among hundreds of rows.
                fx.invoiceLine(number, number + "-1", prefix + "-l1", {{"original_invoice_detail_no", "INV100001-1"}});
                fx.creditNote("CN" + number, number, prefix + "-cn");
            } else {
                fx.sale(number, prefix);
            }
            // Collects the header GUIDs in seeding order, without the incomplete invoice, which
            // leaves the loop before it gets here.
            queued.push_back(prefix + "-h");
        }
        fx.store().uploadQueue().reconcilePendingRows(identity);

        // Queue ids grow with insertion, so ordering by id shows the order in which the items were
        // queued.
        const auto rows = fx.query("SELECT record_guid, payload FROM sync_queue ORDER BY id");
        QCOMPARE(rows.size(), queued.size());
        const auto& invoices = *findSyncProcedure(SyncProcedureCommand::postInvoice);
        // Each queued document is compared with one built on its own from the same header. Work
        // done for many sales together must give the same result as work done for one, without
        // lines or payments straying to a neighbour.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(text(rows[i]["record_guid"]), q(queued[i]));
            const auto document = ordered_json::parse(rows[i]["payload"].text());
            const auto expected =
                fx.store().uploadQueue().procedurePayload(invoices, fx.row("invoice_header", queued[i]));
            QCOMPARE(q(document["payload"].dump()), q(expected.dump()));
        }
        // Index 200 is invoice 201: the skipped invoice 230 comes later and does not shift it yet.
        const auto returned = ordered_json::parse(rows[200]["payload"].text())["payload"];
        QCOMPARE(q(returned["credit_note_number"].get<std::string>()), QStringLiteral("CNINV100201"));
        QCOMPARE(q(returned["lines"][0]["original_invoice_no"].get<std::string>()), QStringLiteral("INV100001"));
        QCOMPARE(text(fx.row("invoice_header", "s230-h")["sync_error"]),
                 QStringLiteral("The invoice_header aggregate has no invoice_detail rows."));
    }

    // What the queue already holds of one sale in the middle of a backlog of fresh ones (queued in
    // runs of statements): the sale is settled in its place, the fresh ones around it are queued in
    // order with their own documents, and what the reconcile reports as queued is what is due.
    void anEarlierItemInTheMiddleOfABacklogKeepsItsPlace_data()
    {
        // In the first two cases the key is unchanged and the old queue row lives on, reopened or
        // still FAILED. In the third the key differs, so the old row is closed and the sale gets a
        // new one.
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("middleStatus");
        QTest::addColumn<bool>("middleKeepsItsRow");
        QTest::newRow("sent, pending again at the same versions") << "sent" << "PENDING" << true;
        QTest::newRow("open, repaired without a version bump") << "repaired" << "FAILED" << true;
        QTest::newRow("open under a key of an earlier release") << "legacy" << "PENDING" << false;
    }

    void anEarlierItemInTheMiddleOfABacklogKeepsItsPlace()
    {
        QFETCH(QString, earlier);
        QFETCH(QString, middleStatus);
        QFETCH(bool, middleKeepsItsRow);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        constexpr int sales = 260;
        constexpr int middle = 130;
        // Every seventh sale has no tender; the middle one is seeded (and queued) first.
        const auto seed = [&fx](int i) {
            const std::string number = "INV" + std::to_string(100000 + i);
            const std::string prefix = "s" + std::to_string(i);
            fx.invoice(number, prefix + "-h", {{"id", i}});
            fx.invoiceLine(number, number + "-1", prefix + "-l1");
            if (i % 3 == 0) fx.invoiceLine(number, number + "-2", prefix + "-l2");
            if (i % 7 != 0) fx.invoicePayment(number, number + "-P1", prefix + "-p1");
        };
        // Alone in the database, the middle sale gets the first queue id. The remaining sales are
        // added only after its item has been put into the state under test.
        seed(middle);
        fx.store().uploadQueue().reconcilePendingRows(identity);
        if (earlier == QLatin1String("legacy")) {
            // The same command under the key an earlier release gave it.
            fx.exec("UPDATE sync_queue SET idempotency_key = 'legacy-s130'");
        }
        if (earlier == QLatin1String("sent")) {
            fx.exec("UPDATE sync_queue SET status = 'SYNCED', completed_at = '2024-05-01 08:00:00'");
        }
        if (earlier == QLatin1String("repaired")) {
            // Changes the header without raising its version, so the key stays the same and the
            // open item has to take over the new document.
            fx.exec("UPDATE invoice_header SET remarks = 'repaired' WHERE id = ?", {middle});
            fx.exec("UPDATE sync_queue SET status = 'FAILED', next_attempt_at = '2024-05-01 09:00:00'");
        }
        const auto before = fx.queue();
        for (int i = 1; i <= sales; ++i) {
            if (i != middle) seed(i);
        }
        fx.store().uploadQueue().reconcilePendingRows(identity);

        // By id: what was there before, then one new row per sale in the sales' order.
        QStringList expected;
        // The middle sale heads the list in each case, as its item has the lowest id. If that row
        // is kept, no other appears for the sale.
        if (middleKeepsItsRow) {
            expected << QStringLiteral("s130-h %1").arg(middleStatus);
        } else {
            expected << QStringLiteral("s130-h SYNCED Superseded by a newer procedure payload.");
        }
        for (int i = 1; i <= sales; ++i) {
            // Under a differing key the middle sale is queued afresh and takes its turn between
            // its neighbours; otherwise it is left out here, having been listed above.
            if (i != middle || !middleKeepsItsRow) expected << QStringLiteral("s%1-h PENDING").arg(i);
        }
        QStringList actual;
        for (const auto& row : fx.queue()) {
            const QString error = row["error_message"].isNull() ? QString() : QLatin1Char(' ') + text(row["error_message"]);
            actual << text(row["record_guid"]) + QLatin1Char(' ') + text(row["status"]) + error;
        }
        QCOMPARE(actual, expected);
        // The first row must be the very one from before, not a replacement that happens to look
        // the same.
        QCOMPARE(fx.queue().front()["id"], before.front()["id"]);

        const auto& invoices = *findSyncProcedure(SyncProcedureCommand::postInvoice);
        // Closed rows are left out because the superseded item may hold its old document; what
        // matters is what can still be sent.
        for (const auto& row : fx.query("SELECT record_guid, payload FROM sync_queue WHERE status <> 'SYNCED'")) {
            const auto document = ordered_json::parse(row["payload"].text());
            const auto own = fx.store().uploadQueue().procedurePayload(
                invoices, fx.row("invoice_header", row["record_guid"].text()));
            QVERIFY2(document["payload"] == own,
                     qPrintable(text(row["record_guid"]) + QStringLiteral(" carries another sale's document")));
        }

        // The limit of 270 is above the 261 rows the queue can hold here, so it cuts nothing off.
        // Both id lists are in ascending order, which leaves the sending order out of this
        // comparison.
        std::vector<std::int64_t> due;
        for (const auto& item : fx.store().uploadQueue().dueQueueItems(sales + 10))
            due.push_back(item.id);
        std::sort(due.begin(), due.end());
        std::vector<std::int64_t> open;
        // Restates the rule for due items in plain SQL: open, and with no next attempt or one that
        // is not in the future by the fixture's clock. The repaired item, with its set time, is
        // thus judged by the same clock on both sides.
        for (const auto& row : fx.query("SELECT id FROM sync_queue WHERE status IN ('PENDING', 'FAILED') AND "
                                        "(next_attempt_at IS NULL OR next_attempt_at <= ?) ORDER BY id",
                                        {fx.clockText()}))
            open.push_back(row.at(0).integer());
        QCOMPARE(due, open);
    }

    // Payments are optional members: the invoice is queued with header and line, in contrast to
    // one without lines, which fails.
    void anInvoiceWithoutPaymentsIsQueued()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.invoice("INV1", "h1");
        fx.invoiceLine("INV1", "INV1-1", "l1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(membersOf(fx.openItem("h1")), QStringList({"invoice_header:h1:1", "invoice_detail:l1:1"}));
    }

    // Deletion outranks the server version: the last row has version 6 like the one before it and
    // still gives DELETE. A server version of 0 counts as unknown to the ERP, just like null.
    void operationFollowsTheRootRow_data()
    {
        QTest::addColumn<QVariant>("deletedAt");
        QTest::addColumn<QVariant>("serverVersion");
        QTest::addColumn<QString>("operation");
        QTest::newRow("new") << QVariant() << QVariant() << "INSERT";
        QTest::newRow("server version 0") << QVariant() << QVariant(0) << "INSERT";
        QTest::newRow("known to the ERP") << QVariant() << QVariant(6) << "UPDATE";
        QTest::newRow("deleted") << QVariant("2024-05-01 12:00:00") << QVariant(6) << "DELETE";
    }

    void operationFollowsTheRootRow()
    {
        QFETCH(QVariant, deletedAt);
        QFETCH(QVariant, serverVersion);
        QFETCH(QString, operation);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.invoice(
            "INV1", "h1",
            {{"deleted_at", deletedAt.isNull() ? sqlite::Value() : sqlite::Value(deletedAt.toString().toStdString())},
             {"server_version", serverVersion.isNull() ? sqlite::Value() : sqlite::Value(serverVersion.toLongLong())}});
        // The line is deleted and must still appear among the members. It also satisfies the
        // demand for at least one line, so a sale deleted together with its lines can be queued.
        fx.invoiceLine("INV1", "INV1-1", "l1", {{"deleted_at", "2024-05-01 12:00:00"}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto item = fx.openItem("h1");
        QCOMPARE(text(item["operation"]), operation);
        // A null server version is stored in the queue as 0, so the item does not tell the two
        // apart.
        QCOMPARE(item["server_version"], sqlite::Value(serverVersion.isNull() ? 0 : serverVersion.toLongLong()));
        QCOMPARE(membersOf(item), QStringList({"invoice_header:h1:1", "invoice_detail:l1:1"}));
    }

    // A row version of 0 is raised to 1 for the queue item, while the member list in the key keeps
    // what the row says.
    void localVersionIsAtLeastOne()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.payout("PO1", "po1", {{"sync_version", 0}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto item = fx.openItem("po1");
        QCOMPARE(item["local_version"], sqlite::Value(1));
        // The key names the row's own version; the item's version is raised.
        QCOMPARE(text(item["idempotency_key"]), QStringLiteral("dev-1:POST_PAYOUT:po1:pay_out:po1:0"));
    }

    void rootsWithoutGuidFail()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // Null and blank GUIDs fail alike. The row of branch 4 has the same defect but lies
        // outside the scope and must come out untouched.
        fx.payout("PO1", "x", {{"guid_pay_out", sqlite::Value()}});
        fx.payout("PO2", " ");
        fx.payout("PO3", "y", {{"guid_pay_out", sqlite::Value()}, {"branch_id", 4}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // Without a GUID there is nothing stable to name the row by in a key, so it is marked
        // FAILED instead of being queued.
        QVERIFY(fx.queue().empty());
        const auto rows = fx.query("SELECT pay_out_no, sync_status, sync_error FROM pay_out ORDER BY id");
        QCOMPARE(text(rows[0]["sync_error"]), QStringLiteral("A stable GUID is required before this row can sync."));
        QCOMPARE(text(rows[1]["sync_status"]), QStringLiteral("FAILED"));
        // Another branch's row is not this terminal's to judge.
        QCOMPARE(text(rows[2]["sync_status"]), QStringLiteral("PENDING"));
    }

    // Child rows travel inside their aggregate, so an item for a single child row has to be
    // closed. Two steps can do that, and the two halves of the test reach one each.
    void perRowItemsOfChildTablesAreReplaced()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.insert("sync_queue", {{"table_name", "invoice_detail"},
                                 {"record_guid", "l-old"},
                                 {"operation", "INSERT"},
                                 {"payload", "{}"},
                                 {"status", "PENDING"},
                                 {"idempotency_key", "row-item"},
                                 {"device_id", "dev-1"},
                                 {"branch_id", 3}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto item = fx.one("SELECT * FROM sync_queue WHERE idempotency_key = 'row-item'");
        QCOMPARE(text(item["status"]), QStringLiteral("SYNCED"));
        // A per-row item of a child table is not current (no such row), so retirement gets it first.
        QCOMPARE(text(item["error_message"]), QStringLiteral("Retired because its source row is no longer current."));

        // The second half needs an item that retirement regards as current, hence a real line
        // behind it this time.
        fx.invoiceLine("INV1", "INV1-1", "l-live", {{"sync_status", "SYNCED"}});
        fx.insert("sync_queue", {{"table_name", "invoice_detail"},
                                 {"record_guid", "l-live"},
                                 {"operation", "INSERT"},
                                 {"payload", "{}"},
                                 {"status", "FAILED"},
                                 {"idempotency_key", "row-item-2"},
                                 {"device_id", "dev-1"},
                                 {"branch_id", 3},
                                 {"local_version", 1}});
        // The edit without columns makes the line pending again but also raises its version.
        // Setting the version back to 1 lets it match the queued item, which therefore gets past
        // retirement and is closed by the step for child tables.
        fx.edit("invoice_detail", "l-live", {});
        fx.exec("UPDATE invoice_detail SET sync_version = 1 WHERE guid_invoice_detail = 'l-live'");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(text(fx.one("SELECT * FROM sync_queue WHERE idempotency_key = 'row-item-2'")["error_message"]),
                 QStringLiteral("Replaced by its aggregate procedure command."));
    }

    // Product, customer and stock items are closed whatever open status they have, while an
    // invoice item in CONFLICT stays as it is, even though no such invoice exists in the table.
    void tableDirectionPolicy()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        int n = 0;
        for (const auto& [table, status] :
             std::vector<std::pair<std::string, std::string>>{{"product", "CONFLICT"},
                                                              {"customer", "PENDING"},
                                                              {"stock", "SYNCING"},
                                                              {"invoice_header", "CONFLICT"}}) {
            // The attempt time is the present, so the SYNCING stock item cannot be taken for an
            // interrupted claim and changed on that account. No priority is given, which leaves
            // the 1000 seen in the result.
            fx.insert("sync_queue", {{"table_name", table},
                                     {"record_guid", "g" + std::to_string(++n)},
                                     {"operation", "UPDATE"},
                                     {"payload", "{}"},
                                     {"status", status},
                                     {"idempotency_key", "k" + std::to_string(n)},
                                     {"device_id", "dev-1"},
                                     {"branch_id", 3},
                                     {"last_attempt_at", fx.clockText()}});
        }
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const QString policy = QStringLiteral("Not transmitted by the active table-direction policy.");
        QCOMPARE(
            queueSummary(fx),
            QStringList({"product g1 SYNCED 1000 UPDATE " + policy, "customer g2 SYNCED 1000 UPDATE " + policy,
                         "stock g3 SYNCED 1000 UPDATE " + policy, "invoice_header g4 CONFLICT 1000 UPDATE <null>"}));
    }

    // The limit is inclusive: at 300 seconds a claim counts as interrupted, at 240 it may still be
    // running. A claim without a recorded time has no age to judge and is recovered as well.
    void interruptedQueueClaims_data()
    {
        QTest::addColumn<int>("secondsAgo"); // -1: never recorded
        QTest::addColumn<QString>("after");
        QTest::newRow("exactly five minutes") << 300 << "FAILED";
        QTest::newRow("four minutes") << 240 << "SYNCING";
        QTest::newRow("an hour") << 3600 << "FAILED";
        QTest::newRow("no attempt time") << -1 << "FAILED";
    }

    void interruptedQueueClaims()
    {
        QFETCH(int, secondsAgo);
        QFETCH(QString, after);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.shift("S1", "sh1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // Claiming moves both the queue item and the shift row to SYNCING, so the recovery has two
        // places to repair.
        QCOMPARE(fx.claimDue().size(), std::size_t(1));
        const sqlite::Value attempt = secondsAgo < 0 ? sqlite::Value() : sqlite::Value(fx.clockText(-secondsAgo));
        // Item and row get the same time, as each has its own attempt column and the two must come
        // out of the recovery in the same state.
        fx.exec("UPDATE sync_queue SET last_attempt_at = ?", {attempt});
        fx.exec("UPDATE shift SET last_sync_attempt_at = ?", {attempt});
        fx.store().uploadQueue().reconcilePendingRows(identity);

        const auto item = fx.one("SELECT * FROM sync_queue");
        QCOMPARE(text(item["status"]), after);
        QCOMPARE(q(fx.status("shift", "sh1")), after);
        if (after == QLatin1String("FAILED")) {
            QCOMPARE(text(item["error_message"]), QStringLiteral("Recovered an interrupted synchronization attempt."));
            // The next attempt is set to the present moment and not pushed back, since an
            // interruption is no refusal by the ERP.
            QCOMPARE(text(item["next_attempt_at"]), q(fx.clockText()));
            QCOMPARE(text(fx.row("shift", "sh1")["sync_error"]),
                     QStringLiteral("Recovered an interrupted synchronization attempt."));
            // Due again at once, under the same key.
            QCOMPARE(fx.store().uploadQueue().dueQueueItems(100).size(), std::size_t(1));
        }
    }

    // The recovery touches only rows of this terminal. Invoice lines are judged by their header,
    // so a line whose header belongs to terminal 5, or whose header does not exist, stays SYNCING
    // even though its claim is stale.
    void interruptedRowClaimsFollowTheTerminalScope()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // Ten minutes, well past the limit of five, so that age is not what keeps the other rows
        // from being recovered.
        const auto stale = fx.clockText(-600);
        fx.invoice("INV1", "mine", {{"sync_status", "SYNCED"}});
        fx.invoiceLine("INV1", "INV1-1", "mine-l1", {{"sync_status", "SYNCING"}, {"last_sync_attempt_at", stale}});
        fx.invoice("INV9", "theirs", {{"terminal", 5}, {"sync_status", "SYNCED"}});
        fx.invoiceLine("INV9", "INV9-1", "theirs-l1", {{"sync_status", "SYNCING"}, {"last_sync_attempt_at", stale}});
        fx.invoiceLine("INV404", "INV404-1", "orphan-l1",
                       {{"sync_status", "SYNCING"}, {"last_sync_attempt_at", stale}});
        // The stock rows have no attempt time and differ in their branch, which decides here:
        // branch 3 is recovered and branch 4 is not.
        fx.stock(501, "st1", {{"sync_status", "SYNCING"}});
        fx.stock(501, "st2", {{"sync_status", "SYNCING"}, {"branch_id", 4}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(q(fx.status("invoice_detail", "theirs-l1")), QStringLiteral("SYNCING"));
        QCOMPARE(q(fx.status("invoice_detail", "orphan-l1")), QStringLiteral("SYNCING"));
        QCOMPARE(q(fx.status("stock", "st2")), QStringLiteral("SYNCING"));
        QCOMPARE(q(fx.status("stock", "st1")), QStringLiteral("FAILED"));
        // The recovered line makes its invoice pending again, so it is queued at once.
        QCOMPARE(q(fx.status("invoice_detail", "mine-l1")), QStringLiteral("FAILED"));
        // The header is already SYNCED, yet it belongs to the command as its root; it is listed as
        // no-upload, and the recovered line is what needs sending.
        QCOMPARE(membersOf(fx.openItem("mine")),
                 QStringList({"invoice_header:mine:1:no-upload", "invoice_detail:mine-l1:1"}));
    }

    // A tag is queued on its own until a pending return contains it. From then on the return
    // carries it, and its own item has to go, or the tag would be sent twice.
    void aPendingTagOnAPendingReturnTravelsWithTheReturn()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        const auto tagId = fx.tag("E200-1", "tag1");
        // This first run takes place before the return exists, so the tag gets an item of its own
        // that the second run must retire.
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto tagItem = fx.openItem("tag1");
        QCOMPARE(text(tagItem["priority"]), QStringLiteral("40"));

        // The same product has a stock row in two branches; only the one of the terminal's branch
        // may become a member of the return.
        fx.stock(501, "stock-501");
        fx.stock(501, "stock-501-other-branch", {{"branch_id", 4}});
        fx.invoice("INV0302Z000131", "ret", {{"type", "RFD"}});
        // The line refers to the tag by row id and to the stock by product number; the reconcile
        // follows both to find the extra members.
        fx.invoiceLine("INV0302Z000131", "INV0302Z000131-1", "ret-l1", {{"rfidtag_id", tagId}, {"product_id", 501}});
        fx.store().uploadQueue().reconcilePendingRows(identity);

        const auto retired = fx.one("SELECT * FROM sync_queue WHERE id = ?", {tagItem["id"]});
        QCOMPARE(text(retired["status"]), QStringLiteral("SYNCED"));
        QCOMPARE(text(retired["error_message"]),
                 QStringLiteral("Retired because its source row is no longer current."));
        QVERIFY(fx.query("SELECT 1 FROM sync_queue WHERE record_guid = 'tag1' AND status = 'PENDING'").empty());
        // Stock and tag are members in the envelope but marked no-upload, so the return names them
        // and their versions without claiming that they need sending on their own.
        QCOMPARE(membersOf(fx.openItem("ret")),
                 QStringList({"invoice_header:ret:1", "invoice_detail:ret-l1:1", "stock:stock-501:1:no-upload",
                              "rfid_tag:tag1:1:no-upload"}));
        // The tag row itself stays PENDING after losing its item: being listed in the return does
        // not settle it.
        QCOMPARE(q(fx.status("rfid_tag", "tag1")), QStringLiteral("PENDING"));
    }

    // The sale is synced except for one line, which was changed by marking it as given back. That
    // change belongs to the return, so the sale must not be queued again for it.
    void aSaleLineGivenBackByAPendingReturnWaitsForTheReturn()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.invoice("INV0302Z000100", "sale", {{"sync_status", "SYNCED"}});
        // Version 2 is easy to spot in the member list below and shows that the line is carried at
        // its current version.
        fx.invoiceLine("INV0302Z000100", "DET-100-1", "sale-l1", {{"credit_note_ref_used", 1}, {"sync_version", 2}});
        fx.invoicePayment("INV0302Z000100", "P1", "sale-p1", {{"sync_status", "SYNCED"}});
        fx.invoice("INV0302Z000132", "cnt", {{"type", "CNT"}});
        fx.invoiceLine("INV0302Z000132", "DET-132-1", "cnt-l1", {{"original_invoice_detail_no", "DET-100-1"}});
        fx.creditNote("CN0302Z000010", "INV0302Z000132", "cn1");
        fx.store().uploadQueue().reconcilePendingRows(identity);

        QCOMPARE(queueSummary(fx), QStringList({"invoice_header cnt PENDING 70 INSERT <null>"}));
        // The sale's line is a full member that needs uploading, in contrast to the stock and tag
        // rows of a return, which are only named.
        QCOMPARE(membersOf(fx.openItem("cnt")), QStringList({"invoice_header:cnt:1", "invoice_detail:cnt-l1:1",
                                                             "credit_note:cn1:1", "invoice_detail:sale-l1:2"}));
        QCOMPARE(q(fx.status("invoice_detail", "sale-l1")), QStringLiteral("PENDING"));
    }

    // The counterpart of the test above: the line is referred to by a return but its mark is 0, so
    // its pending state is no effect of the return. The sale is queued in its own right, ahead of
    // the refund.
    void aSaleLineNotMarkedAsGivenBackIsSentWithItsSale()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.invoice("INV0302Z000100", "sale", {{"sync_status", "SYNCED"}});
        fx.invoiceLine("INV0302Z000100", "DET-100-1", "sale-l1", {{"credit_note_ref_used", 0}});
        fx.invoice("INV0302Z000132", "rfd", {{"type", "RFD"}});
        fx.invoiceLine("INV0302Z000132", "DET-132-1", "rfd-l1", {{"original_invoice_detail_no", "DET-100-1"}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(queueSummary(fx), QStringList({"invoice_header sale PENDING 70 INSERT <null>",
                                                "invoice_header rfd PENDING 70 INSERT <null>"}));
    }

    // A tag's key ends in a generated UUID where other keys list members and versions. It cannot
    // be worked out again, so the reconcile has to find the stored key and keep using it.
    void tagKeysAreKeptUntilTheErpRefusesThem()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.tag("E200-1", "tag1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto first = text(fx.openItem("tag1")["idempotency_key"]);
        // The fixture's UUIDs count upwards, which makes the number of UUIDs drawn visible in the
        // key.
        QCOMPARE(first, QStringLiteral("dev-1:APPLY_RFID_TAG:tag1:00000000-0000-4000-8000-000000000001"));
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(text(fx.openItem("tag1")["idempotency_key"]), first);

        // Puts the ERP's refusal of a reused key into the item. This is the case in which keeping
        // the key would fail again at each attempt, so a new one is needed.
        fx.exec("UPDATE sync_queue SET status = 'FAILED', error_message = "
                "'The idempotency key was reused with a different payload.'");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // The UUID is the second one and not a later one, so the unchanged reconcile in between
        // drew none.
        QCOMPARE(text(fx.openItem("tag1")["idempotency_key"]),
                 QStringLiteral("dev-1:APPLY_RFID_TAG:tag1:00000000-0000-4000-8000-000000000002"));
        QCOMPARE(text(fx.one("SELECT error_message FROM sync_queue WHERE idempotency_key = ?",
                             {first.toStdString()})["error_message"]),
                 QStringLiteral("Superseded by a newer procedure payload."));
    }

    // The reconcile commits without waiting for the disk (the next reconcile works it out again, and
    // the claim of a batch syncs it), but the connection must wait again for everything after it:
    // the next sale, the claim itself.
    void theConnectionWaitsForTheDiskAgainAfterAReconcile_data()
    {
        // The second case matters because the setting has to be restored on the way out through an
        // exception too, not just after a commit.
        QTest::addColumn<bool>("reconcileFails");
        QTest::newRow("sale queued") << false;
        QTest::newRow("stopped by a broken link") << true;
    }

    void theConnectionWaitsForTheDiskAgainAfterAReconcile()
    {
        QFETCH(bool, reconcileFails);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        const auto synchronous = [&fx] { return fx.one("PRAGMA synchronous").at(0); };
        // In SQLite the value 2 is FULL, the setting that syncs at each commit. Checking it first
        // makes sure that the final comparison means a return to the starting point.
        QCOMPARE(synchronous(), sqlite::Value(2));
        fx.shift("S1", "sh1");
        fx.sale("INV1", "s1");
        if (reconcileFails) {
            // With enforcement on, SQLite would reject a payment in a currency that does not
            // exist. Switching it off for this one insert leaves the broken link in place for the
            // reconcile to find.
            fx.exec("PRAGMA foreign_keys = OFF");
            fx.invoicePayment("INV1", "INV1-P2", "s1-p2", {{"curr_code_id", 77}});
            fx.exec("PRAGMA foreign_keys = ON");
        }
        bool failed = false;
        try {
            fx.store().uploadQueue().reconcilePendingRows(identity);
        } catch (const SyncStateError&) {
            failed = true;
        }
        // Confirms that the data row took the intended path; otherwise the check of the setting
        // could pass without a failure ever having occurred.
        QCOMPARE(failed, reconcileFails);
        // In the failing case the sale is not queued, because the whole reconcile is undone.
        QCOMPARE(fx.query("SELECT 1 FROM sync_queue WHERE record_guid = 's1-h'").size(),
                 std::size_t(reconcileFails ? 0 : 1));
        QCOMPARE(synchronous(), sqlite::Value(2));
    }

    // A broken link counts only in a table that takes part in uploads; the branch row is equally
    // broken and does not stop anything.
    void integrityViolationsStopTheReconcile_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("stops");
        QTest::newRow("payment with an unknown currency") << "invoice_payment" << true;
        QTest::newRow("terminal with an unknown currency") << "branch_terminal" << true;
        QTest::newRow("branch of an unknown company is no upload table") << "branch" << false;
    }

    void integrityViolationsStopTheReconcile()
    {
        QFETCH(QString, table);
        QFETCH(bool, stops);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // Prepares a claim an hour old, which the reconcile would turn into FAILED early on. It
        // serves as a marker: if it is still SYNCING afterwards, the work done before the failure
        // was rolled back.
        fx.shift("S1", "sh1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        fx.claimDue();
        fx.exec("UPDATE sync_queue SET last_attempt_at = ?", {fx.clockText(-3600)});
        fx.sale("INV1", "s1");
        fx.exec("PRAGMA foreign_keys = OFF");
        // Keeps the id of the damaged row, because the error text names the table and the row.
        std::int64_t rowid = 0;
        if (table == QLatin1String("invoice_payment")) {
            rowid = fx.invoicePayment("INV1", "INV1-P2", "s1-p2", {{"curr_code_id", 77}});
        } else if (table == QLatin1String("branch_terminal")) {
            fx.exec("UPDATE branch_terminal SET curr_code_id = 77 WHERE id = 7");
            rowid = 7;
        } else {
            fx.exec("UPDATE branch SET company_id = 99 WHERE id = 4");
        }
        fx.exec("PRAGMA foreign_keys = ON");
        // In the tolerated case the sale gets queued as usual, and the checks for a failure below
        // do not apply.
        if (!stops) {
            fx.store().uploadQueue().reconcilePendingRows(identity);
            QCOMPARE(fx.query("SELECT 1 FROM sync_queue WHERE record_guid = 's1-h'").size(), std::size_t(1));
            return;
        }
        const QString expected =
            QStringLiteral("SQLite referential integrity failed for %1 row %2.").arg(table).arg(rowid);
        expectStateError([&] { fx.store().uploadQueue().reconcilePendingRows(identity); }, expected);
        // Nothing of the reconcile stays: the stale claim is still SYNCING, the sale not queued.
        QCOMPARE(text(fx.one("SELECT status FROM sync_queue")["status"]), QStringLiteral("SYNCING"));
        QCOMPARE(fx.queue().size(), std::size_t(1));
    }

    // Some lines point at their header by id as well as by invoice number. A dead id is forgiven
    // as long as the number still leads to a header; if both lead nowhere, the reconcile stops.
    void legacyLinesLinkedByNumberAreTolerated_data()
    {
        QTest::addColumn<QString>("invoiceNo");
        QTest::addColumn<bool>("tolerated");
        QTest::newRow("number names a header") << "INV1" << true;
        QTest::newRow("number names nothing") << "INV404" << false;
    }

    void legacyLinesLinkedByNumberAreTolerated()
    {
        QFETCH(QString, invoiceNo);
        QFETCH(bool, tolerated);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // An older layout in which lines also point at their header by id.
        fx.exec("DROP TABLE invoice_detail");
        fx.exec("CREATE TABLE invoice_detail (id INTEGER PRIMARY KEY, invoice_header_id INTEGER REFERENCES "
                "invoice_header(id), invoice_no TEXT, invoice_det_no TEXT, quantity NUMERIC, guid_invoice_detail TEXT, "
                "deleted_at TEXT, sync_status TEXT, sync_version INTEGER, server_version INTEGER, "
                "last_modified_source TEXT, last_synced_at TEXT, last_sync_attempt_at TEXT, sync_attempts INTEGER, "
                "sync_error TEXT)");
        fx.invoice("INV1", "h1");
        fx.exec("PRAGMA foreign_keys = OFF");
        // No header has the id 999, so this line breaks the foreign key in both data rows. Only
        // its invoice number differs between them.
        const auto line = fx.insert("invoice_detail", {{"invoice_header_id", 999},
                                                       {"invoice_no", invoiceNo.toStdString()},
                                                       {"invoice_det_no", "D1"},
                                                       {"guid_invoice_detail", "l1"},
                                                       {"sync_status", "PENDING"},
                                                       {"sync_version", 1}});
        // A null header id is no violation in SQLite, so this line is sound. It also gives INV1 a
        // proper line in the case where the first one belongs to nothing.
        fx.insert("invoice_detail", {{"invoice_no", "INV1"},
                                     {"invoice_det_no", "D2"},
                                     {"guid_invoice_detail", "l2"},
                                     {"sync_status", "PENDING"},
                                     {"sync_version", 1}});
        fx.exec("PRAGMA foreign_keys = ON");
        if (tolerated) {
            fx.store().uploadQueue().reconcilePendingRows(identity);
            // Both lines become members, which shows that membership goes by invoice number and
            // not by the header id.
            QCOMPARE(membersOf(fx.openItem("h1")),
                     QStringList({"invoice_header:h1:1", "invoice_detail:l1:1", "invoice_detail:l2:1"}));
        } else {
            expectStateError(
                [&] { fx.store().uploadQueue().reconcilePendingRows(identity); },
                QStringLiteral("SQLite referential integrity failed for invoice_detail row %1.").arg(line));
        }
    }

    // Two forms of payload are read. With a filled _sync object the envelope decides the command,
    // the members and the local id; without one the whole payload is the document, the row itself
    // is the single member, and the table decides the command.
    void readingQueueRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("read"); // command and members, or the failure text
        QTest::newRow("legacy row of a root table") << "pay_out"
                                                    << R"({"amount":5})"
                                                    << "update"
                                                    << "POST_PAYOUT pay_out:g:3 payload={\"amount\":5} localId=41";
        // A table that is not the root of a procedure falls back to the recovery command, with the
        // queue row's own version 3 and record id 41.
        QTest::newRow("legacy row of another table")
            << "stock"
            << R"({"on_hand":2})"
            << "INSERT"
            << "RECOVERY_APPLY_ROW stock:g:3 payload={\"on_hand\":2} localId=41";
        // The envelope wins over the columns: localId is 9 and not 41, and the version is 2 and
        // not 3. The command name is accepted in lower case.
        QTest::newRow("envelope")
            << "invoice_header"
            << R"({"_sync":{"command":"post_invoice","localId":9,"members":[{"tableName":"invoice_header","recordGuid":"g","localVersion":2,"needsUpload":true}]},"payload":{"a":1}})"
            << "DELETE"
            << "POST_INVOICE invoice_header:g:2 payload={\"a\":1} localId=9";
        // The empty _sync object holds no command, so it is treated as ordinary content and stays
        // in the document.
        QTest::newRow("empty envelope is no envelope")
            << "shift"
            << R"({"_sync":{},"x":1})"
            << "INSERT"
            << "UPSERT_SHIFT shift:g:3 payload={\"_sync\":{},\"x\":1} localId=41";
        // The last three rows end in an exception, and their final column holds its text instead
        // of a description of the item.
        QTest::newRow("payload that is no object") << "pay_out"
                                                   << "[1,2]"
                                                   << "INSERT"
                                                   << "A queued synchronization payload is not a JSON object.";
        QTest::newRow("unknown command") << "pay_out"
                                         << R"({"_sync":{"command":"POST_REFUND"}})"
                                         << "INSERT"
                                         << "Unsupported synchronization procedure command: POST_REFUND";
        QTest::newRow("unknown operation") << "pay_out"
                                           << "{}"
                                           << "MERGE"
                                           << "Unsupported sync operation: MERGE";
    }

    void readingQueueRows()
    {
        QFETCH(QString, table);
        QFETCH(QString, payload);
        QFETCH(QString, operation);
        QFETCH(QString, read);
        SyncStoreFixture fx;
        // Rows written by older releases: built here, read through a query of all columns.
        const auto row = fx.one("SELECT 5 AS id, ? AS table_name, 41 AS record_id, 'g' AS record_guid, ? AS operation, "
                                "? AS payload, 3 AS local_version, NULL AS server_version, 'k' AS idempotency_key",
                                {table.toStdString(), operation.toStdString(), payload.toStdString()});
        // One column serves both outcomes: a row that should have failed cannot match its error
        // text here, and one that should have been read cannot match its description in the catch.
        try {
            const auto item = readSyncQueueItem(row);
            QString members;
            for (const auto& m : item.members) {
                members += q(m.tableName + ":" + m.recordGuid + ":" + std::to_string(m.localVersion));
            }
            // Puts command, members, document and local id into one line, so a single comparison
            // covers the item. A missing local id would show as -1.
            QCOMPARE(q(std::string(toWire(item.command))) + " " + members + " payload=" + q(item.payload.dump()) +
                         " localId=" + QString::number(item.localId.value_or(-1)),
                     read);
            // The server version is null in the query and must be read as 0.
            QCOMPARE(item.baseServerVersion, 0);
            // The operation comes back in upper case, so the lower-case update of the first row is
            // accepted and normalised.
            QCOMPARE(q(std::string(toWire(item.operation))), operation.toUpper());
        } catch (const SyncFormatError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), read);
        }
    }

    // The device identity has to survive a reconcile that fails later on, so it must not be lost
    // with the work that is rolled back.
    void anUnreadableOpenItemFailsTheReconcileButKeepsTheIdentity()
    {
        SyncStoreFixture fx;
        fx.prepare();
        // Same branch and terminal but another device, so the final comparison can tell the newly
        // given identity from the prepared one.
        const SyncDeviceIdentity other{"dev-9", 3, 7};
        // The item belongs to the new device and names an unknown command in a well-formed
        // envelope, so reading it throws a SyncFormatError.
        fx.insert("sync_queue", {{"table_name", "pay_out"},
                                 {"record_guid", "g"},
                                 {"operation", "INSERT"},
                                 {"payload", R"({"_sync":{"command":"NOPE"}})"},
                                 {"status", "PENDING"},
                                 {"idempotency_key", "k"},
                                 {"device_id", "dev-9"},
                                 {"branch_id", 3}});
        QVERIFY_THROWS_EXCEPTION(SyncFormatError, fx.store().uploadQueue().reconcilePendingRows(other));
        QCOMPARE(fx.store().device().requiredIdentity(), other);
    }

    void theTerminalNumberIsNeededForTheScope()
    {
        SyncStoreFixture fx;
        // The fixture's identity is used without prepare(), so the store knows no terminal number
        // to limit the rows by, and the reconcile refuses instead of guessing a scope.
        expectStateError([&] { fx.store().uploadQueue().reconcilePendingRows(fx.identity()); },
                         QStringLiteral("The sync terminal is not prepared."));
    }

    // Table names become part of the SQL text, as SQLite cannot bind them like values. The
    // function therefore quotes plain lower-case names and throws for others instead of trying to
    // escape them; even a single capital letter is refused.
    void unsafeIdentifiersAreRefused()
    {
        try {
            SyncSchema::identifier("invoice_header\"; DROP TABLE config; --");
            QFAIL("an unsafe identifier was quoted");
        } catch (const SyncArgumentError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Unsafe SQL identifier"));
        }
        QVERIFY_THROWS_EXCEPTION(SyncArgumentError, SyncSchema::identifier("Invoice"));
        QCOMPARE(q(SyncSchema::identifier("invoice_header")), QStringLiteral("\"invoice_header\""));
    }

    // The predicate is SQL text for a table under the alias row. A root table is compared
    // directly, while a child table without branch and terminal columns goes through EXISTS on its
    // header.
    void dashboardScope()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        QCOMPARE(
            q(fx.store().dashboard().scopePredicate(*findSyncEntityConfig("invoice_payment"), identity)),
            QStringLiteral("EXISTS (SELECT 1 FROM \"invoice_header\" AS \"root\" WHERE \"root\".\"invoice_no\" = "
                           "\"row\".\"invoice_no\" AND (\"root\".\"branch_id\" = 3 AND \"root\".\"terminal\" = 2))"));
        // The terminal's own table is narrowed to a single row: its id 7 is compared along with
        // branch and number, and the number's column is terminal_no here but terminal in the
        // invoice header.
        QCOMPARE(q(fx.store().dashboard().scopePredicate(*findSyncEntityConfig("branch_terminal"), identity)),
                 QStringLiteral("(\"row\".\"id\" = 7 AND \"row\".\"branch_id\" = 3 AND \"row\".\"terminal_no\" = 2)"));
        // A table that belongs to no branch or terminal gets the constant 1, which lets all its
        // rows through.
        QCOMPARE(q(fx.store().dashboard().scopePredicate(*findSyncEntityConfig("colour"), identity)),
                 QStringLiteral("1"));
        // With the header table gone, the scope of a quotation line cannot be decided. The
        // constant 0 then selects no rows, where a query on the missing table would fail.
        fx.exec("DROP TABLE quotation_header");
        QCOMPARE(q(fx.store().dashboard().scopePredicate(*findSyncEntityConfig("quotation_detail"), identity)),
                 QStringLiteral("0"));
    }
};

// Starts the tests without a GUI application object. The moc output is included below it because
// the test class, with its Q_OBJECT macro, lives in this source file.
QTEST_GUILESS_MAIN(TestSyncQueue)
#include "tst_sync_queue.moc"
