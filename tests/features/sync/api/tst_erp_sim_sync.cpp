// erp-sim's synchronisation side, driven through the terminal's own API client: the upload
// ledger (each command committed once, repeats answered as before, a reused key refused), the
// scripted verdicts and acknowledgement rewrites that engine tests rely on, change pages with
// cursors and versions, and the scoped reads (histories, customers, terminal setup).

#include "sync_api_wire.h"

#include "erp-sim/erp_sim_routes.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"

#include <QJsonArray>
#include <QTest>
#include <QTimeZone>

using namespace valtora;
using namespace valtora::test;
using Json = nlohmann::ordered_json;
using erpsim::ErpSimFault;
using erpsim::ErpSimSyncVerdict;
using Method = erpsim::Method;

namespace {

// Compared word for word with the server's message for a key that returns with other contents.
const QString keyReused = QStringLiteral("The idempotency key was reused with a different payload.");

// Builds a queue entry as the terminal would for a change made on top of baseServerVersion. Base 0
// means the server has never held the row, so the entry is an insert at local version 1. Any other
// base is an update at the next version.
SyncQueueItem item(SyncProcedureCommand command, const std::string& table, const std::string& guid, Json payload,
                   std::int64_t baseServerVersion = 0)
{
    SyncQueueItem result;
    result.id = 1;
    result.command = command;
    result.tableName = table;
    result.localId = 5;
    result.recordGuid = guid;
    result.operation = baseServerVersion == 0 ? SyncOperation::insert : SyncOperation::update;
    result.payload = std::move(payload);
    result.localVersion = baseServerVersion + 1;
    result.baseServerVersion = baseServerVersion;
    // The key joins device, command, record and local version, for example
    // device-7f3a:POST_PAYOUT:po-1:1. The payload has no part in it, so two entries for the same
    // record and version share a key even when their contents differ. The device part is the same
    // id as in the fixture's identity.
    result.idempotencyKey =
        "device-7f3a:" + std::string(toWire(command)) + ":" + guid + ":" + std::to_string(result.localVersion);
    return result;
}

// An invoice is a sale unless the type is CNT, which also gives the payload a credit note number.
SyncQueueItem invoice(const std::string& guid, const std::string& number, const std::string& type = "INV")
{
    Json payload{{"transaction_uuid", guid}, {"invoice_no", number}, {"type", type}, {"total_at", 115.0}};
    if (type == "CNT") payload["credit_note_number"] = "CN0301Z000002";
    return item(SyncProcedureCommand::postInvoice, "invoice_header", guid, payload);
}

// Two calls with one guid and different amounts produce the same key with different payloads,
// which is how a reused key is staged below.
SyncQueueItem payout(const std::string& guid, double amount)
{
    return item(SyncProcedureCommand::postPayout, "pay_out", guid,
                Json{{"guid_pay_out", guid}, {"pay_out_no", 4}, {"branch_id", 3}, {"amount", amount}});
}

QString statusOf(const SyncAcknowledgement& ack)
{
    // Only the pointer is passed on, so this relies on the text from toWire ending in a null.
    return QString::fromLatin1(toWire(ack.status).data());
}

// Writes acknowledgements as key=STATUS, separated by spaces and in the order the server gave
// them, so a single comparison covers count, order and outcome.
QString describe(const std::vector<SyncAcknowledgement>& acks)
{
    QStringList parts;
    for (const auto& ack : acks)
        parts.append(QString::fromStdString(ack.idempotencyKey) + QLatin1Char('=') + statusOf(ack));
    return parts.join(QLatin1Char(' '));
}

// Builds the JSON of a server row from pairs. A name given twice keeps its last value.
QJsonObject row(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    QJsonObject object;
    for (const auto& [key, value] : values)
        object.insert(key, value);
    return object;
}

// Keeps the order of the page, so comparisons check the sequence of changes as well as their
// presence.
QStringList guids(const std::vector<ServerChange>& changes)
{
    QStringList result;
    for (const auto& change : changes)
        result.append(QString::fromStdString(change.recordGuid));
    return result;
}

} // namespace

// Each test creates its own SyncApiWire, so ledger, row versions and change cursors start from
// nothing. Tests that expect uploads to be accepted register the device first. The read tests on
// change pages and histories mostly place rows in the simulator directly.
class TestErpSimSync : public QObject {
    Q_OBJECT

private slots:
    // ---- The ledger ---------------------------------------------------------------------------

    void eachCommandIsCommittedOnceAndRepeatsAreAnsweredAsBefore()
    {
        // Uploads the same two commands twice. The second answer must equal the first in full, and
        // the ledger must show one commit and one repeat per command.
        SyncApiWire wire;
        wire.registerDevice();
        const std::vector<SyncQueueItem> batch{payout("po-1", 25.0), invoice("inv-1", "INV0301Z000007")};

        const auto first = await(wire.api->upload(wire.identity, batch));
        QCOMPARE(describe(first), QStringLiteral("device-7f3a:POST_PAYOUT:po-1:1=SYNCED "
                                                 "device-7f3a:POST_INVOICE:inv-1:1=SYNCED"));
        QCOMPARE(first[0].serverVersion, std::optional<std::int64_t>(1));
        // The invoice is confirmed under the number the terminal gave it.
        QCOMPARE(first[1].procedureResult, std::optional<Json>(Json{{"invoice_no", "INV0301Z000007"}}));

        const auto again = await(wire.api->upload(wire.identity, batch));
        // Compares complete acknowledgements, so a repeat that differed only in version or
        // procedure result would fail too.
        QVERIFY2(again == first, "a repeated batch was not answered as before");
        for (const auto& document : wire.sync().uploads().documents()) {
            QVERIFY2(document.commits == 1, qPrintable(document.idempotencyKey + " committed twice"));
            QCOMPARE(document.repeats, 1);
        }
        // Still version 1: the repeat did not write the row again.
        QCOMPARE(wire.sync().row(QStringLiteral("pay_out"), QStringLiteral("po-1"))->version, 1);
    }

    void aReusedKeyWithAnotherPayloadIsRefused()
    {
        SyncApiWire wire;
        wire.registerDevice();
        await(wire.api->upload(wire.identity, {payout("po-1", 25.0)}));

        // Same record and version as before, so the same key, but the amount is now 30 instead of
        // 25.
        const auto refused = await(wire.api->upload(wire.identity, {payout("po-1", 30.0)}));
        QCOMPARE(refused.size(), 1u);
        // The refusal comes back as a failed acknowledgement within a normal answer, and upload
        // does not throw.
        QCOMPARE(refused[0].status, SyncAcknowledgementStatus::failed);
        QCOMPARE(refused[0].message, std::optional<std::string>(keyReused.toStdString()));

        const auto document = wire.sync().uploads().document(QStringLiteral("device-7f3a:POST_PAYOUT:po-1:1"));
        QVERIFY(document.has_value());
        QCOMPARE(document->commits, 1);
        QCOMPARE(document->refusals, 1);
        // Both the ledger and the stored row keep the first amount, so the refused payload changed
        // nothing.
        QCOMPARE(document->payload.value(QStringLiteral("amount")).toDouble(), 25.0);
        QCOMPARE(wire.sync().row(QStringLiteral("pay_out"), QStringLiteral("po-1"))->payload.value("amount").toDouble(),
                 25.0);
    }

    void aLostAnswerAfterCommitIsRepeatedNotPostedAgain()
    {
        SyncApiWire wire;
        wire.registerDevice();
        // Queued for the next upload: the server does its work and then drops the connection
        // before answering.
        wire.erp.faults().push(Method::Post, erpsim::routes::syncUpload, ErpSimFault::commitThenDrop());
        const SyncQueueItem sale = invoice("inv-9", "INV0301Z000009");

        try {
            await(wire.api->upload(wire.identity, {sale}));
            // QFAIL records the failure and returns from the function. It throws nothing, so the
            // handler below does not catch it.
            QFAIL("the dropped answer reached the client");
        } catch (const SyncApiException& e) {
            // No status code means that no HTTP answer arrived, which sets a lost connection apart
            // from a refusal such as the 403 for an unregistered device.
            QVERIFY(!e.statusCode().has_value());
        }
        // The invoice is already posted although the terminal has seen an error. From the
        // terminal's side this looks the same as an upload that never arrived.
        QCOMPARE(wire.sync().uploads().committedDocumentsFor(QStringLiteral("inv-9")).size(), 1);

        // Sending the same entry with the same key is what makes the retry harmless: the server
        // finds the key and answers from its ledger.
        const auto acks = await(wire.api->upload(wire.identity, {sale}));
        QCOMPARE(statusOf(acks.at(0)), QStringLiteral("SYNCED"));
        const auto documents = wire.sync().uploads().committedDocumentsFor(QStringLiteral("inv-9"));
        // The size is tested first, so the element is not read from an empty list.
        QVERIFY2(documents.size() == 1 && documents[0].commits == 1, "invoice INV0301Z000009 posted twice");
        QCOMPARE(documents[0].repeats, 1);
    }

    void aScriptedFailureIsNotRememberedAndARetryCommits()
    {
        SyncApiWire wire;
        wire.registerDevice();
        // The verdict is tied to the record's guid and is used up by one upload, so the retry
        // below meets the ordinary handling.
        wire.sync().faults().pushVerdict(QStringLiteral("inv-2"),
                                         ErpSimSyncVerdict::failed(QStringLiteral("Stock is locked.")));
        const SyncQueueItem sale = invoice("inv-2", "INV0301Z000002");

        const auto failed = await(wire.api->upload(wire.identity, {sale}));
        QCOMPARE(statusOf(failed.at(0)), QStringLiteral("FAILED"));
        QCOMPARE(failed[0].message, std::optional<std::string>("Stock is locked."));
        // A failure leaves no document under the key. Were it remembered, each retry with that key
        // would receive the same failure and the invoice could never be posted.
        QVERIFY(!wire.sync().uploads().document(QString::fromStdString(sale.idempotencyKey)).has_value());

        const auto retried = await(wire.api->upload(wire.identity, {sale}));
        QCOMPARE(statusOf(retried.at(0)), QStringLiteral("SYNCED"));
        QCOMPARE(wire.sync().uploads().document(QString::fromStdString(sale.idempotencyKey))->commits, 1);
    }

    // A change must be based on the version the server holds now. One based on an older version is
    // answered as a conflict together with the server's row, and the row is left alone.
    void aRowHeldAtAnotherVersionConflicts()
    {
        SyncApiWire wire;
        wire.registerDevice();
        wire.sync().putRow(QStringLiteral("rfid_tag"), QStringLiteral("tag-1"), row({{"id", 9}, {"status", "IN"}}));
        // The second write moves the row from version 1 to version 2, which makes a change based
        // on version 1 stale.
        wire.sync().putRow(QStringLiteral("rfid_tag"), QStringLiteral("tag-1"), row({{"id", 9}, {"status", "SOLD"}}));
        const SyncQueueItem stale = item(SyncProcedureCommand::applyRfidTag, "rfid_tag", "tag-1",
                                         Json{{"guid_rfidtag", "tag-1"}, {"status", "RETURNED"}}, 1);

        const auto acks = await(wire.api->upload(wire.identity, {stale}));
        QCOMPARE(statusOf(acks.at(0)), QStringLiteral("CONFLICT"));
        // The acknowledgement reports the held version and the held row, so the terminal can see
        // what it collided with.
        QCOMPARE(acks[0].serverVersion, std::optional<std::int64_t>(2));
        QVERIFY(acks[0].conflictId.has_value());
        QCOMPARE(acks[0].serverPayload->value("status", ""), std::string("SOLD"));
        QCOMPARE(wire.sync().row(QStringLiteral("rfid_tag"), QStringLiteral("tag-1"))->version, 2);
        // Unlike a scripted failure, a conflict is entered in the ledger under its key, with no
        // commit counted.
        QCOMPARE(wire.sync().uploads().document(QString::fromStdString(stale.idempotencyKey))->commits, 0);

        // The decision stands for the key.
        QVERIFY(await(wire.api->upload(wire.identity, {stale})) == acks);

        // At the held version the change goes through.
        const SyncQueueItem current = item(SyncProcedureCommand::applyRfidTag, "rfid_tag", "tag-1",
                                           Json{{"guid_rfidtag", "tag-1"}, {"status", "RETURNED"}}, 2);
        // Base version 2 gives local version 3, so this key ends in :3 while the stale one ended
        // in :2. The new key is judged afresh and the recorded conflict does not apply to it.
        const auto accepted = await(wire.api->upload(wire.identity, {current}));
        QCOMPARE(statusOf(accepted.at(0)), QStringLiteral("SYNCED"));
        QCOMPARE(accepted[0].serverVersion, std::optional<std::int64_t>(3));
    }

    // Each counter ends at the larger of the server's value and the uploaded one, so a terminal
    // that has fallen behind cannot cause numbers to be given out twice.
    void terminalCountersNeverGoBack()
    {
        SyncApiWire wire;
        wire.registerDevice();
        // Chosen so that the two counters disagree in opposite directions: the server is ahead on
        // invoices, 40 against 12, and behind on quotations, 5 against 9.
        wire.sync().putRow(QStringLiteral("branch_terminal"), QStringLiteral("bt-1"),
                           row({{"branch_id", 3}, {"terminal_no", 2}, {"next_invoice", 40}, {"next_quotation", 5}}));
        const SyncQueueItem counters =
            item(SyncProcedureCommand::updateBranchTerminal, "branch_terminal", "bt-1",
                 Json{{"branch_id", 3}, {"terminal_no", 2}, {"next_invoice", 12}, {"next_quotation", 9}}, 1);

        const auto acks = await(wire.api->upload(wire.identity, {counters}));
        // Lower numbers in the upload are not an error. The command succeeds and the merged values
        // come back in the result.
        QCOMPARE(statusOf(acks.at(0)), QStringLiteral("SYNCED"));
        QCOMPARE(acks[0].serverVersion, std::optional<std::int64_t>(2));
        const Json& result = *acks[0].procedureResult;
        // Neither the stored row nor the payload has an id. The 12 is the terminal id of the
        // fixture's identity, and that the uploaded next_invoice is also 12 is a coincidence.
        QCOMPARE(dumped(result["id"]), dumped(Json(12)));
        QCOMPARE(dumped(result["branch_id"]), dumped(Json(3)));
        QCOMPARE(dumped(result["terminal_no"]), dumped(Json(2)));
        QCOMPARE(dumped(result["guid_branch_terminal"]), dumped(Json("bt-1")));
        // The server's 40 wins over the uploaded 12.
        QCOMPARE(dumped(result["next_invoice"]), dumped(Json(40)));
        // The uploaded 9 wins over the server's 5.
        QCOMPARE(dumped(result["next_quotation"]), dumped(Json(9)));
    }

    void aCreditNoteReturnIsConfirmedUnderItsNumbers()
    {
        SyncApiWire wire;
        wire.registerDevice();
        const auto acks = await(wire.api->upload(wire.identity, {invoice("ret-1", "INV0301Z000011", "CNT")}));
        // ordered_json compares the order of keys as well as their values, so credit_note_no has
        // to stand before invoice_no here.
        QCOMPARE(acks.at(0).procedureResult,
                 std::optional<Json>(Json{{"credit_note_no", "CN0301Z000002"}, {"invoice_no", "INV0301Z000011"}}));
    }

    // A command the simulator has no handler for is answered with a message naming it, and the
    // rest of the exchange stays a normal answer.
    void unsupportedCommandsAreFailedNotRemembered()
    {
        SyncApiWire wire;
        wire.registerDevice();
        const SyncQueueItem customer =
            item(SyncProcedureCommand::upsertCustomer, "customer", "c-1", Json{{"customer_no", "C1"}});
        const auto acks = await(wire.api->upload(wire.identity, {customer}));
        QCOMPARE(acks.at(0).message,
                 std::optional<std::string>("Unsupported synchronization procedure command: UPSERT_CUSTOMER"));
        // Nothing is kept under the key, so the same entry could be sent again once the command is
        // supported.
        QVERIFY(wire.sync().uploads().documents().isEmpty());
    }

    // The device check comes before any command is looked at: the whole request is refused with
    // 403, and the ledger stays empty.
    void anUnregisteredDeviceCannotUpload()
    {
        SyncApiWire wire;
        try {
            await(wire.api->upload(wire.identity, {payout("po-1", 1.0)}));
            QFAIL("an unregistered device uploaded");
        } catch (const SyncApiException& e) {
            QCOMPARE(e.statusCode(), std::optional<int>(403));
            QCOMPARE(e.message(), std::string("The device is not registered for this branch terminal."));
        }
        QVERIFY(wire.sync().uploads().documents().isEmpty());
    }

    // A rewrite changes what is reported, not what is done, and applies to one answer. Engine
    // tests use it to stage faulty acknowledgements.
    void aRewriteReplacesTheNextAcknowledgementListOnly()
    {
        SyncApiWire wire;
        wire.registerDevice();
        // A duplicate of the first, the second lost, and one for a command of an earlier batch.
        wire.sync().faults().rewriteNextAcknowledgements([](const QJsonArray& acks) {
            QJsonObject stale = acks.at(0).toObject();
            stale.insert(QStringLiteral("idempotencyKey"), QStringLiteral("device-7f3a:POST_PAYOUT:old:1"));
            return QJsonArray{acks.at(0), acks.at(0), stale};
        });
        const std::vector<SyncQueueItem> batch{payout("po-1", 1.0), payout("po-2", 2.0)};

        // The client hands the list on as received, with the duplicate and the foreign key still
        // in it. Matching acknowledgements to the batch is left to whoever calls upload.
        const auto rewritten = await(wire.api->upload(wire.identity, batch));
        QCOMPARE(describe(rewritten), QStringLiteral("device-7f3a:POST_PAYOUT:po-1:1=SYNCED "
                                                     "device-7f3a:POST_PAYOUT:po-1:1=SYNCED "
                                                     "device-7f3a:POST_PAYOUT:old:1=SYNCED"));
        // The work was done all the same, and the next answer is whole again.
        QCOMPARE(wire.sync().uploads().documents().size(), 2);
        // This second upload repeats both keys, so the plain SYNCED answers come from the ledger.
        QCOMPARE(describe(await(wire.api->upload(wire.identity, batch))),
                 QStringLiteral("device-7f3a:POST_PAYOUT:po-1:1=SYNCED device-7f3a:POST_PAYOUT:po-2:1=SYNCED"));
    }

    // A test can give a command its own outcome, chosen by the command's wire name.
    void aCommandHandlerCanBeReplaced()
    {
        SyncApiWire wire;
        wire.registerDevice();
        // This handler ignores the payload and the tables, so the version 7 and the number LBY99
        // below can come from nowhere but its return value.
        wire.sync().commands().setHandler(
            QStringLiteral("POST_INVOICE"),
            [](const QJsonObject&, const erpsim::ErpSimSyncIdentity&, erpsim::ErpSimSyncTables&) {
                erpsim::ErpSimSyncCommit commit;
                commit.serverVersion = 7;
                commit.procedureResult = {{QStringLiteral("invoice_no"), QStringLiteral("LBY99")}};
                return commit;
            });
        const auto acks = await(wire.api->upload(wire.identity, {invoice("lby-1", "INV0301Z000003")}));
        QCOMPARE(acks.at(0).serverVersion, std::optional<std::int64_t>(7));
        QCOMPARE(acks.at(0).procedureResult, std::optional<Json>(Json{{"invoice_no", "LBY99"}}));
    }

    // ---- Readiness and registration ----------------------------------------------------------

    void readinessFollowsTheLastSuccessfulUpload()
    {
        // Follows the readiness answer through three states: registered but never synchronised,
        // synchronised, and switched off by script.
        SyncApiWire wire;
        const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
        // A fixed clock lets the reported sync time be compared exactly.
        wire.erp.state().setClock([now] { return now; });

        // Registration goes through the API here, not through the fixture's shortcut. It must not
        // count as a synchronisation, as the next checks show.
        await(wire.api->registerDevice(wire.identity));
        const SyncReadiness before = await(wire.api->readiness());
        QVERIFY(before.ready);
        QVERIFY(!before.recentSuccessfulSync);
        QVERIFY(!before.lastSuccessfulSyncAt.has_value());

        await(wire.api->upload(wire.identity, {payout("po-1", 1.0)}));
        const SyncReadiness after = await(wire.api->readiness());
        QVERIFY(after.recentSuccessfulSync);
        QCOMPARE(after.lastSuccessfulSyncAt, std::optional<QDateTime>(now));

        // The scripted switch overrides readiness even though a successful upload has just taken
        // place.
        wire.sync().faults().setReady(false);
        QVERIFY(!await(wire.api->readiness()).ready);
    }

    // ---- Change pages -------------------------------------------------------------------------

    void changePagesWalkTheTableByCursor()
    {
        // Reads one table from its start to its latest change and beyond, always passing the
        // previous page's nextCursor. A page holds at most 100 changes.
        SyncApiWire wire;
        // 150 rows are enough to need a second page and leave it half full. Each write takes the
        // next change number, so brand-1 is at cursor 1 and brand-150 at 150.
        for (int i = 1; i <= 150; ++i) {
            wire.sync().putRow(QStringLiteral("brand"), QStringLiteral("brand-%1").arg(i),
                               row({{"id", i}, {"name", QStringLiteral("Brand %1").arg(i)}}));
        }
        // The summary gives the table's latest cursor as text, which tells a terminal whether it
        // has anything left to read.
        QCOMPARE(await(wire.api->changeSummary(wire.identity)).at("brand"), std::string("150"));

        // BOOTSTRAP stands in place of a number and starts from the first change.
        const SyncChangePage first = await(wire.api->changes(wire.identity, "brand", "BOOTSTRAP"));
        QCOMPARE(first.changes.size(), 100u);
        QVERIFY(first.hasMore);
        QCOMPARE(first.nextCursor, std::string("100"));
        QCOMPARE(first.changes.front().cursor, std::string("1"));
        QCOMPARE(first.changes.front().operation, SyncOperation::insert);

        // The cursor names the last change already seen and is itself excluded, so this page
        // begins at 101 and holds the remaining 50.
        const SyncChangePage second = await(wire.api->changes(wire.identity, "brand", first.nextCursor));
        QCOMPARE(second.changes.size(), 50u);
        QVERIFY(!second.hasMore);
        QCOMPARE(second.nextCursor, std::string("150"));

        // An edit and a delete move their rows behind the cursor, with new versions.
        wire.sync().putRow(QStringLiteral("brand"), QStringLiteral("brand-3"), row({{"id", 3}, {"name", "Renamed"}}));
        wire.sync().deleteRow(QStringLiteral("brand"), QStringLiteral("brand-4"));
        // The edit took number 151 and the delete 152. A terminal that had read up to 150 finds
        // both after its cursor, although the rows themselves were first written as 3 and 4.
        const SyncChangePage edits = await(wire.api->changes(wire.identity, "brand", "150"));
        QCOMPARE(guids(edits.changes), (QStringList{"brand-3", "brand-4"}));
        QCOMPARE(edits.changes[0].operation, SyncOperation::update);
        QCOMPARE(edits.changes[0].serverVersion, 2);
        QCOMPARE(edits.changes[1].operation, SyncOperation::remove);
        // A deleted row still arrives as a change, marked with deleted_at, because a terminal that
        // already holds a copy would otherwise never learn of the deletion.
        QVERIFY(edits.changes[1].payload.contains("deleted_at"));
        QCOMPARE(edits.nextCursor, std::string("152"));

        const SyncChangePage caughtUp = await(wire.api->changes(wire.identity, "brand", "152"));
        QVERIFY(caughtUp.changes.empty());
        // An empty page returns the cursor it was asked with, so a caller can store nextCursor
        // every time without losing its place.
        QCOMPARE(caughtUp.nextCursor, std::string("152"));
    }

    // Uploads and change pages share the same tables: a row sent up by the terminal appears in the
    // next read of its table at version 1.
    void uploadedRowsComeBackInTheirTablesPages()
    {
        SyncApiWire wire;
        wire.registerDevice();
        await(wire.api->upload(wire.identity, {item(SyncProcedureCommand::applyRfidTag, "rfid_tag", "tag-5",
                                                    Json{{"guid_rfidtag", "tag-5"}, {"status", "IN"}})}));
        const SyncChangePage page = await(wire.api->changes(wire.identity, "rfid_tag", "BOOTSTRAP"));
        QCOMPARE(guids(page.changes), QStringList{"tag-5"});
        QCOMPARE(page.changes[0].serverVersion, 1);
    }

    void aMalformedPageRequestIsRefused()
    {
        SyncApiWire wire;
        try {
            // The word is neither a number nor BOOTSTRAP, so it has no place in the sequence of
            // changes.
            await(wire.api->changes(wire.identity, "brand", "yesterday"));
            QFAIL("a cursor that is no cursor was served");
        } catch (const SyncApiException&) {
        }
        // The status is read from the simulator's journal, which shows that the server refused the
        // request and that the client did not stop it before sending.
        QCOMPARE(wire.last(Method::Get, erpsim::routes::syncChanges).status, 400);
    }

    // ---- Scoped reads -------------------------------------------------------------------------

    void branchHistoryShowsOnlyTheBranchsRows()
    {
        // Rows are limited to branch 3, the branch of the fixture's identity. Payouts belong to a
        // branch by branch_id alone, while a transfer belongs to both its sender and its receiver.
        SyncApiWire wire;
        wire.sync().putRow(QStringLiteral("pay_out"), QStringLiteral("po-own"), row({{"branch_id", 3}}));
        wire.sync().putRow(QStringLiteral("pay_out"), QStringLiteral("po-other"), row({{"branch_id", 4}}));
        wire.sync().putRow(QStringLiteral("ibt_header"), QStringLiteral("ibt-sent"),
                           row({{"branch_id", 3}, {"branch_to", 5}}));
        wire.sync().putRow(QStringLiteral("ibt_header"), QStringLiteral("ibt-received"),
                           row({{"branch_id", 5}, {"branch_to", 3}}));
        wire.sync().putRow(QStringLiteral("ibt_header"), QStringLiteral("ibt-elsewhere"),
                           row({{"branch_id", 5}, {"branch_to", 6}}));

        const auto payouts =
            await(wire.api->historyPage(wire.identity, HttpSyncApi::branchHistoryPath, "pay_out", "0"));
        QCOMPARE(guids(payouts.changes), QStringList{"po-own"});
        const auto transfers =
            await(wire.api->historyPage(wire.identity, HttpSyncApi::branchHistoryPath, "ibt_header", "0"));
        // ibt-sent matches by branch_id and ibt-received by branch_to. ibt-elsewhere runs from
        // branch 5 to branch 6 and is left out.
        QCOMPARE(guids(transfers.changes), (QStringList{"ibt-sent", "ibt-received"}));
        QVERIFY(!transfers.hasMore);
    }

    void invoiceHistoryShowsTheRequestedInvoices()
    {
        SyncApiWire wire;
        wire.sync().putRow(QStringLiteral("invoice_payment"), QStringLiteral("pay-1"),
                           row({{"invoice_no", "INV1"}, {"amount", 10}}));
        wire.sync().putRow(QStringLiteral("invoice_payment"), QStringLiteral("pay-2"),
                           row({{"invoice_no", "INV2"}, {"amount", 20}}));
        wire.sync().putRow(QStringLiteral("invoice_payment"), QStringLiteral("pay-3"),
                           row({{"invoice_no", "INV3"}, {"amount", 30}}));
        const auto page = await(wire.api->invoiceHistory(wire.identity, "invoice_payment", "0", {"INV3", "INV1"}));
        // Asked for INV3 before INV1, the server still answers in the order the rows were written.
        // The payment of INV2 is absent.
        QCOMPARE(guids(page.changes), (QStringList{"pay-1", "pay-3"}));
    }

    // The two ways of reading treat deletions differently: a search leaves deleted customers out,
    // while a read by id returns them as removals.
    void customersAreReadByIdOrSearched()
    {
        SyncApiWire wire;
        wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("c-7"),
                           row({{"id", 7}, {"customer_no", "C0007"}, {"surname", "Smith"}}));
        wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("c-8"),
                           row({{"id", 8}, {"customer_no", "C0008"}, {"surname", "Smithers"}}));
        wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("c-9"),
                           row({{"id", 9}, {"customer_no", "C0009"}, {"surname", "Blacksmith"}}));
        wire.sync().deleteRow(QStringLiteral("customer"), QStringLiteral("c-9"));

        // The search text is trimmed and its case ignored, so " SMITH " finds Smith and Smithers.
        // The surname of c-9 also contains those letters, but that customer is deleted.
        QCOMPARE(guids(await(wire.api->customers(wire.identity, std::nullopt, " SMITH "))),
                 (QStringList{"c-7", "c-8"}));
        const auto deleted = await(wire.api->customers(wire.identity, 9, std::nullopt));
        QCOMPARE(guids(deleted), QStringList{"c-9"});
        // A terminal that refreshes a customer it already holds learns in this way that the
        // customer is gone.
        QCOMPARE(deleted[0].operation, SyncOperation::remove);
        // An unknown id gives an empty list and not an error.
        QVERIFY(await(wire.api->customers(wire.identity, 404, std::nullopt)).empty());

        for (int i = 100; i < 160; ++i) {
            wire.sync().putRow(QStringLiteral("customer"), QStringLiteral("c-%1").arg(i),
                               row({{"id", i}, {"customer_no", QStringLiteral("BULK%1").arg(i)}}));
        }
        // 60 customers match by customer number, again regardless of case, but a search returns no
        // more than 50.
        QCOMPARE(await(wire.api->customers(wire.identity, std::nullopt, "bulk")).size(), 50u);
    }

    // A new terminal receives company, branch, currency and its own terminal row, and nothing from
    // other tables.
    void terminalSetupHandsOutTheFourSetupTables()
    {
        SyncApiWire wire;
        wire.sync().putRow(QStringLiteral("branch_terminal"), QStringLiteral("bt-1"), row({{"id", 12}}));
        wire.sync().putRow(QStringLiteral("branch"), QStringLiteral("br-3"), row({{"id", 3}}));
        // The employee row is there to be left out: it must not appear in the result.
        wire.sync().putRow(QStringLiteral("employee"), QStringLiteral("emp-1"), row({{"id", 1}}));
        wire.sync().putRow(QStringLiteral("curr_code"), QStringLiteral("zar"), row({{"id", 1}}));
        wire.sync().putRow(QStringLiteral("company"), QStringLiteral("co-1"), row({{"id", 1}}));
        // Added and then deleted, so that the result also shows deleted rows being skipped during
        // setup.
        wire.sync().putRow(QStringLiteral("branch"), QStringLiteral("br-closed"), row({{"id", 4}}));
        wire.sync().deleteRow(QStringLiteral("branch"), QStringLiteral("br-closed"));

        // The tables come back in a fixed order, company first and terminal last, although the
        // terminal row was written first. The call is made with a device id alone, without the
        // full identity.
        QCOMPARE(guids(await(wire.api->terminalBootstrap("device-7f3a"))),
                 (QStringList{"co-1", "br-3", "zar", "bt-1"}));
    }
};

// These tests use the network and timers but no windows, so a QCoreApplication is enough and no
// display is needed.
QTEST_GUILESS_MAIN(TestErpSimSync)
#include "tst_erp_sim_sync.moc"
