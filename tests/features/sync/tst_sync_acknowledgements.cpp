// Applying the ERP's acknowledgements: final states of commands and rows, versions, retry times,
// terminal counters that only move forward, returns that must be posted under the terminal's
// numbers, and the stock and tag rows a confirmed return settles.

#include "sync_store_fixture.h"

#include "features/sync/domain/sync_errors.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;
using nlohmann::ordered_json;
using Status = SyncAcknowledgementStatus;

namespace {

// The terminal row as the ERP echoes it in the procedure result of a counter update.
ordered_json terminalResult(const std::string& extra = "{}")
{
    // The four identity values equal the fixture's constants (terminal 7, branch 3, number 2,
    // "bt-guid"), so the unchanged result passes the identity check. If those constants change,
    // this literal has to follow.
    auto result = ordered_json::parse(R"({"id":7,"branch_id":3,"terminal_no":2,"guid_branch_terminal":"bt-guid"})");
    // The parsed changes need a name: items() refers to the object it iterates, so calling it on a
    // temporary in the loop header would leave a dangling reference.
    const auto changes = ordered_json::parse(extra);
    // A key already present is replaced and a new one is added at the end. A null is stored as a
    // null and does not remove the key, so {"id":null} yields a result whose id is null.
    for (const auto& [key, value] : changes.items())
        result[key] = value;
    return result;
}

} // namespace

// The usual path is prepare(), which records the identity that applying acknowledgements demands,
// then seeding or editing rows, reconcilePendingRows() to turn them into queue commands,
// claimDue() to take those as SYNCING, and applyAcknowledgements() with the key of the claimed
// command. The order matters, since a row written after the reconcile has no command yet. Test
// functions share no state: they build a fixture of their own, and slots ending in _data supply
// the rows for the test of the same name.
class TestSyncAcknowledgements : public QObject {
    Q_OBJECT

private slots:
    // One acknowledgement settles the header, line and payment together, because the sale travels
    // as a single command under its root's GUID. one() on sync_queue also proves that, as it
    // throws on a second row.
    void syncedSettlesTheCommandAndItsRows()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.sale("INV1", "s1");
        // Gives the line a version of its own before the upload. Without it the check below could
        // not tell a kept version from one that was never written: the line must still hold 2
        // after the root takes 7.
        fx.exec("UPDATE invoice_detail SET server_version = 2");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        // Moves the clock between claim and acknowledgement, so that 08:00:03 in completed_at and
        // last_synced_at can come only from the moment of applying.
        fx.clock().advance(std::chrono::seconds(3));
        // The run id differs from the fixture's "run-1", so the log entry is shown to carry the
        // run that applied the answer.
        fx.store().uploadQueue().applyAcknowledgements(
            {SyncStoreFixture::ack(batch[0].idempotencyKey, Status::synced, 7)}, "run-2");

        const auto item = fx.one("SELECT * FROM sync_queue");
        QCOMPARE(text(item["status"]), QStringLiteral("SYNCED"));
        QCOMPARE(text(item["completed_at"]), QStringLiteral("2024-05-01 08:00:03"));
        QVERIFY(item["error_message"].isNull());
        const auto header = fx.row("invoice_header", "s1-h");
        QCOMPARE(text(header["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(header["server_version"], sqlite::Value(7));
        QCOMPARE(text(header["last_modified_source"]), QStringLiteral("SYNC"));
        QCOMPARE(text(header["last_synced_at"]), QStringLiteral("2024-05-01 08:00:03"));
        // The ERP's version belongs to the document's root; the lines keep theirs.
        QCOMPARE(fx.row("invoice_detail", "s1-l1")["server_version"], sqlite::Value(2));
        // The payment started without a version and stays NULL: the root's 7 is not handed down to
        // it, although its status does become SYNCED.
        QVERIFY(fx.row("invoice_payment", "s1-p1")["server_version"].isNull());
        QCOMPARE(q(fx.status("invoice_payment", "s1-p1")), QStringLiteral("SYNCED"));

        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(text(entry["status"]), QStringLiteral("SUCCESS"));
        QCOMPARE(text(entry["message"]), QStringLiteral("ERP acknowledgement: SYNCED."));
        QCOMPARE(text(entry["sync_run_id"]), QStringLiteral("run-2"));
        // The logged response is compared as exact text, so key order counts and absent optional
        // values must appear as explicit nulls. Parsing and dumping gives the compact form in the
        // written order; the key is known only at run time and is therefore put in afterwards by
        // replacing the empty one.
        QCOMPARE(
            text(entry["response_payload"]),
            QString::fromStdString(
                ordered_json::parse(R"({"idempotencyKey":"","status":"SYNCED","serverVersion":7,"conflictId":null,)"
                                    R"("serverPayload":null,"procedureResult":null,"message":null})")
                    .dump())
                .replace(QLatin1String("\"idempotencyKey\":\"\""),
                         QStringLiteral("\"idempotencyKey\":\"%1\"").arg(q(batch[0].idempotencyKey))));

        // Settled: nothing is queued again.
        fx.store().uploadQueue().reconcilePendingRows(identity);
        QCOMPARE(fx.queue().size(), std::size_t(1));
    }

    // The terminal row already holds server version 11 from the fixture. An acknowledgement
    // without a version must leave that 11 in place instead of clearing it, and a missing
    // procedure result does not keep the terminal's command from being settled.
    void aMissingVersionLeavesTheRootsVersion()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.editTerminal({{"next_invoice", 121}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        fx.store().uploadQueue().applyAcknowledgements({SyncStoreFixture::ack(batch[0].idempotencyKey, Status::synced)},
                                                       SyncStoreFixture::runId);
        const auto terminal = fx.row("branch_terminal", SyncStoreFixture::terminalGuid);
        QCOMPARE(terminal["server_version"], sqlite::Value(11));
        QCOMPARE(text(terminal["sync_status"]), QStringLiteral("SYNCED"));
    }

    void failedIsRetriedAfterAMinute_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("with the ERP's message") << "Shift S1 is not open at the ERP."
                                                << "Shift S1 is not open at the ERP.";
        QTest::newRow("without a message") << ""
                                           << "Upload failed.";
    }

    // A FAILED answer marks the command and the rows of its document as FAILED, stores one error
    // text on them and sets the next attempt 60 seconds ahead.
    void failedIsRetriedAfterAMinute()
    {
        QFETCH(QString, message);
        // This local hides the helper function text(), which is why the helper is called by its
        // qualified name in this test.
        QFETCH(QString, text);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // Version 9 would wait 960 s after a transport failure; a FAILED answer always waits 60 s.
        fx.sale("INV1", "s1");
        fx.exec("UPDATE invoice_header SET sync_version = 9");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        // The acknowledgement carries version 3 on purpose, so that the later check can show a
        // failed answer does not pass its version to the header. An empty message column is sent
        // as no message at all.
        fx.store().uploadQueue().applyAcknowledgements(
            {SyncStoreFixture::ack(batch[0].idempotencyKey, Status::failed, 3, std::nullopt,
                                   message.isEmpty() ? std::nullopt : std::optional(message.toStdString()))},
            SyncStoreFixture::runId);
        const auto item = fx.one("SELECT * FROM sync_queue");
        QCOMPARE(valtora::test::text(item["status"]), QStringLiteral("FAILED"));
        QCOMPARE(valtora::test::text(item["error_message"]), text);
        // The clock has not moved since the acknowledgement was applied, so clockText(60) is
        // exactly one minute after that moment.
        QCOMPARE(valtora::test::text(item["next_attempt_at"]), q(fx.clockText(60)));
        // The failure reaches the lines and payments as well as the root; a row left SYNCING here
        // would disagree with its command.
        for (const auto& [table, guid] : std::vector<std::pair<std::string, std::string>>{
                 {"invoice_header", "s1-h"}, {"invoice_detail", "s1-l1"}, {"invoice_payment", "s1-p1"}}) {
            const auto row = fx.row(table, guid);
            QCOMPARE(valtora::test::text(row["sync_status"]), QStringLiteral("FAILED"));
            QCOMPARE(valtora::test::text(row["sync_error"]), text);
        }
        QVERIFY(fx.row("invoice_header", "s1-h")["server_version"].isNull());
        const auto entry = fx.one("SELECT * FROM sync_log");
        QCOMPARE(valtora::test::text(entry["status"]), QStringLiteral("FAILED"));
        // Without a message the two fallbacks differ: the queue and the rows say "Upload failed.",
        // while the log names the acknowledged status.
        QCOMPARE(valtora::test::text(entry["message"]),
                 message.isEmpty() ? QStringLiteral("ERP acknowledgement: FAILED.") : message);

        // Retried under the same key once due, and the next reconcile keeps that key.
        fx.clock().advance(std::chrono::seconds(60));
        // Reconciling sees the FAILED rows at an unchanged sync_version. The key ends in that
        // version, so the waiting command keeps its key and the ERP can recognise the repeat.
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto retry = fx.claimDue();
        // Exactly 60 seconds have passed, so this also fixes the boundary: a command is due at its
        // next_attempt_at, not just after it.
        QCOMPARE(retry.size(), std::size_t(1));
        QCOMPARE(retry[0].idempotencyKey, batch[0].idempotencyKey);
    }

    // A conflict closes the command, with completed_at set, and is not retried. Unlike a FAILED
    // answer it does store the ERP's version on the root, here 4.
    void aConflictIsFinal()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.payout("PO1", "po1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        fx.store().uploadQueue().applyAcknowledgements(
            {SyncStoreFixture::ack(batch[0].idempotencyKey, Status::conflict, 4)}, SyncStoreFixture::runId);
        const auto item = fx.one("SELECT * FROM sync_queue");
        QCOMPARE(text(item["status"]), QStringLiteral("CONFLICT"));
        QCOMPARE(text(item["error_message"]), QStringLiteral("Server version conflict."));
        QCOMPARE(text(item["completed_at"]), q(fx.clockText()));
        const auto row = fx.row("pay_out", "po1");
        QCOMPARE(text(row["sync_status"]), QStringLiteral("CONFLICT"));
        QCOMPARE(text(row["sync_error"]), QStringLiteral("Server version conflict."));
        QCOMPARE(row["server_version"], sqlite::Value(4));
        QCOMPARE(text(fx.one("SELECT status FROM sync_log")["status"]), QStringLiteral("CONFLICT"));

        // Two rounds, an hour apart, rule out both a delayed retry and a second command created by
        // reconciling the CONFLICT row. The second round also covers anything the first reconcile
        // might have left behind.
        for (int i = 0; i < 2; ++i) {
            fx.clock().advance(std::chrono::hours(1));
            fx.store().uploadQueue().reconcilePendingRows(identity);
            QCOMPARE(fx.queue().size(), std::size_t(1));
            QCOMPARE(text(fx.one("SELECT status FROM sync_queue")["status"]), QStringLiteral("CONFLICT"));
            QVERIFY(fx.store().uploadQueue().dueQueueItems(100).empty());
        }
    }

    // The terminal stands at next_invoice 120 and next_quotation 5 before each row is applied. The
    // larger of the local and the offered number wins: an offered 118 leaves 120, while an offered
    // quotation number 9 replaces 5. Where a row offers no quotation number, 5 is expected back.
    void terminalCountersOnlyMoveForward_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("nextInvoice"); // after; "error" when the batch fails
        QTest::addColumn<QString>("nextQuotation");
        QTest::newRow("the ERP is behind") << R"({"next_invoice":118,"next_quotation":9})"
                                           << "120"
                                           << "9";
        QTest::newRow("the ERP is ahead") << R"({"next_invoice":125})"
                                          << "125"
                                          << "5";
        // Text is accepted when it is a whole number once the surrounding spaces are dropped;
        // "12a" further down is not.
        QTest::newRow("a whole number as text") << R"({"next_invoice":" 126 "})"
                                                << "126"
                                                << "5";
        // A decimal passes as long as it has no fractional part, so 127.0 counts as 127 and 125.5
        // is refused.
        QTest::newRow("a whole decimal") << R"({"next_invoice":127.0})"
                                         << "127"
                                         << "5";
        QTest::newRow("null is ignored") << R"({"next_invoice":null,"next_quotation":6})"
                                         << "120"
                                         << "6";
        // The "x" would be invalid as a counter, but it is not checked because the terminal row
        // has no such column. The valid next_invoice beside it is still applied.
        QTest::newRow("a counter the terminal has no column for") << R"({"next_pick":"x","next_invoice":121})"
                                                                  << "121"
                                                                  << "5";
        // A negative number must end in an error. Merely taking the larger value would keep 120
        // and hide the bad answer.
        QTest::newRow("negative") << R"({"next_invoice":-1})"
                                  << "error"
                                  << "";
        QTest::newRow("not a number") << R"({"next_invoice":"12a"})"
                                      << "error"
                                      << "";
        QTest::newRow("a fraction") << R"({"next_invoice":125.5})"
                                    << "error"
                                    << "";
        // A JSON true must not be read as 1, which would be quietly outvoted by the local 120.
        QTest::newRow("a flag") << R"({"next_invoice":true})"
                                << "error"
                                << "";
    }

    void terminalCountersOnlyMoveForward()
    {
        QFETCH(QString, offered);
        QFETCH(QString, nextInvoice);
        QFETCH(QString, nextQuotation);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        // Sets the local number that the offers are measured against and also makes the terminal
        // row PENDING, without which reconciling would have no terminal command to queue.
        fx.editTerminal({{"next_invoice", 120}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        const auto ack =
            SyncStoreFixture::ack(batch[0].idempotencyKey, Status::synced, 12, terminalResult(offered.toStdString()));
        if (nextInvoice == QLatin1String("error")) {
            try {
                fx.store().uploadQueue().applyAcknowledgements({ack}, SyncStoreFixture::runId);
                QFAIL("an invalid invoice counter was accepted");
            } catch (const SyncStateError& e) {
                QCOMPARE(QString::fromUtf8(e.what()),
                         QStringLiteral("The terminal acknowledgement has an invalid next_invoice."));
            }
            // An invalid counter undoes the whole call: the row and its command are still SYNCING
            // as the claim left them, and no log entry remains.
            QCOMPARE(q(fx.status("branch_terminal", SyncStoreFixture::terminalGuid)), QStringLiteral("SYNCING"));
            QCOMPARE(text(fx.one("SELECT status FROM sync_queue")["status"]), QStringLiteral("SYNCING"));
            QVERIFY(fx.query("SELECT 1 FROM sync_log").empty());
            return;
        }
        fx.store().uploadQueue().applyAcknowledgements({ack}, SyncStoreFixture::runId);
        const auto terminal = fx.row("branch_terminal", SyncStoreFixture::terminalGuid);
        QCOMPARE(text(terminal["next_invoice"]), nextInvoice);
        // The column must hold an integer even if the ERP sent the number as text or as a decimal;
        // comparing texts alone would not notice a stored string.
        QCOMPARE(terminal["next_invoice"].type(), sqlite::Value::Type::integer);
        QCOMPARE(text(terminal["next_quotation"]), nextQuotation);
        // next_credit_note was not part of any offer, so it keeps the fixture's 9.
        QCOMPARE(text(terminal["next_credit_note"]), QStringLiteral("9"));
        QCOMPARE(text(terminal["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(terminal["server_version"], sqlite::Value(12));
    }

    // A local NULL or a text such as "n/a" gives nothing to compare with, so the ERP's number is
    // taken as it is. The offered 0 shows that zero is a real value here and not a sign of a
    // missing one.
    void aCounterWithoutANumberTakesTheErps()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.editTerminal({{"next_payment", sqlite::Value()}, {"next_customer", "n/a"}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        fx.store().uploadQueue().applyAcknowledgements(
            {SyncStoreFixture::ack(batch[0].idempotencyKey, Status::synced, 12,
                                   terminalResult(R"({"next_payment":3,"next_customer":0})"))},
            SyncStoreFixture::runId);
        const auto terminal = fx.row("branch_terminal", SyncStoreFixture::terminalGuid);
        QCOMPARE(terminal["next_payment"], sqlite::Value(3));
        QCOMPARE(terminal["next_customer"], sqlite::Value(0));
    }

    // Each row changes one identity value of an otherwise matching result, so every value is shown
    // to be checked on its own. A null id counts as a different identity, not as one that may be
    // skipped.
    void theCounterResultMustNameThisTerminal_data()
    {
        QTest::addColumn<QString>("result");
        QTest::newRow("another terminal number") << R"({"terminal_no":5})";
        QTest::newRow("another row") << R"({"id":8})";
        QTest::newRow("another branch") << R"({"branch_id":4})";
        QTest::newRow("another GUID") << R"({"guid_branch_terminal":"bt-other"})";
        QTest::newRow("no id") << R"({"id":null})";
    }

    void theCounterResultMustNameThisTerminal()
    {
        QFETCH(QString, result);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.editTerminal({{"next_invoice", 121}});
        fx.sale("INV1", "s1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // This claim takes the terminal's command and leaves the sale open; openItem() on the next
        // line would throw if the sale were already SYNCING.
        const auto terminal = fx.claimDue();
        auto sale = readSyncQueueItem(fx.openItem("s1-h"));
        // Puts the sale in flight by hand, so that both commands can be answered in one batch.
        fx.store().uploadQueue().markQueueSyncing({sale});
        try {
            // The sale's valid acknowledgement stands first, so it is handled before the
            // terminal's is refused. Only then does the sale's unchanged status prove a rollback
            // and not just an early stop.
            fx.store().uploadQueue().applyAcknowledgements(
                {SyncStoreFixture::ack(sale.idempotencyKey, Status::synced, 2),
                 SyncStoreFixture::ack(terminal[0].idempotencyKey, Status::synced, 12,
                                       terminalResult(result.toStdString()))},
                SyncStoreFixture::runId);
            QFAIL("a counter result of another terminal was applied");
        } catch (const SyncStateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("The terminal acknowledgement has a different identity."));
        }
        // The whole batch is rolled back, the sale's acknowledgement included; the engine then
        // records the exchange as failed.
        QCOMPARE(q(fx.status("invoice_header", "s1-h")), QStringLiteral("SYNCING"));
        QCOMPARE(fx.query("SELECT 1 FROM sync_queue WHERE status = 'SYNCING'").size(), std::size_t(2));
        // The rollback leaves both commands SYNCING, so recording the failure is a separate call
        // that moves them, with their rows, to FAILED. The terminal keeps its own 121.
        fx.store().uploadQueue().markOutboundFailure(
            {terminal[0], sale}, "The terminal acknowledgement has a different identity.", SyncStoreFixture::runId);
        QCOMPARE(fx.query("SELECT 1 FROM sync_queue WHERE status = 'FAILED'").size(), std::size_t(2));
        QCOMPARE(q(fx.status("invoice_header", "s1-h")), QStringLiteral("FAILED"));
        QCOMPARE(text(fx.row("branch_terminal", SyncStoreFixture::terminalGuid)["next_invoice"]),
                 QStringLiteral("121"));
    }

    // A refund (RFD) must come back under its invoice number. A credit note (CNT) must have its
    // note number confirmed as well, and that number may arrive under more than one key.
    void returnsMustBePostedUnderTheTerminalsNumbers_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("result");  // procedure result JSON, or empty for none
        QTest::addColumn<QString>("refusal"); // empty: accepted
        const QString invoiceText = QStringLiteral(
            "ERP did not confirm the issued return invoice number. Install the return sync migration and reconcile the "
            "ERP response.");
        const QString noteText = QStringLiteral(
            "ERP did not confirm the issued credit-note number. Install the return sync migration and reconcile the "
            "ERP response.");
        QTest::newRow("refund echoing its number") << "RFD"
                                                   << R"({"invoice_no":"INV0302Z000131"})"
                                                   << "";
        QTest::newRow("refund without a result") << "RFD"
                                                 << "" << invoiceText;
        QTest::newRow("refund under another number") << "RFD"
                                                     << R"({"invoice_no":"INV0302Z000999"})" << invoiceText;
        // The issued number is text and is compared as such, so the bare integer 131 does not
        // match even though the issued number ends in those digits.
        QTest::newRow("number as an integer") << "RFD"
                                              << R"({"invoice_no":131})" << invoiceText;
        QTest::newRow("credit note under credit_note_no")
            << "CNT"
            << R"({"invoice_no":"INV0302Z000131","credit_note_no":"CN0302Z000010"})"
            << "";
        // A null under credit_note_no does not end the search; the number under cred_note_number
        // is still found and accepted.
        QTest::newRow("credit note only under cred_note_number")
            << "CNT"
            << R"({"invoice_no":"INV0302Z000131","credit_note_no":null,"cred_note_number":"CN0302Z000010"})"
            << "";
        // The invoice number matches in this row and the next, so the refusal can come only from
        // the check of the note number.
        QTest::newRow("credit note under another number")
            << "CNT"
            << R"({"invoice_no":"INV0302Z000131","credit_note_number":"CN0302Z000011"})" << noteText;
        QTest::newRow("credit note not confirmed") << "CNT"
                                                   << R"({"invoice_no":"INV0302Z000131"})" << noteText;
    }

    void returnsMustBePostedUnderTheTerminalsNumbers()
    {
        QFETCH(QString, type);
        QFETCH(QString, result);
        QFETCH(QString, refusal);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.invoice("INV0302Z000131", "ret", {{"type", type.toStdString()}});
        fx.invoiceLine("INV0302Z000131", "INV0302Z000131-1", "ret-l1");
        // The credit note is seeded for refunds too. The RFD row that echoes only its invoice
        // number is still accepted, so a refund does not depend on the note being confirmed.
        fx.creditNote("CN0302Z000010", "INV0302Z000131", "cn1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        auto ack = SyncStoreFixture::ack(batch[0].idempotencyKey, Status::synced, 5,
                                         result.isEmpty() ? std::nullopt
                                                          : std::optional(ordered_json::parse(result.toStdString())));
        // A conflict id and a server payload are added to make the logged responses
        // distinguishable: an accepted return keeps the conflict id, while a refused one logs both
        // as null.
        ack.conflictId = "c-1";
        ack.serverPayload = ordered_json::parse(R"({"id":1})");
        fx.store().uploadQueue().applyAcknowledgements({ack}, SyncStoreFixture::runId);

        // The return and its credit note share one command, since one() would throw on a second
        // queue row.
        const auto item = fx.one("SELECT * FROM sync_queue");
        const auto response =
            ordered_json::parse(fx.one("SELECT response_payload FROM sync_log")["response_payload"].text());
        if (refusal.isEmpty()) {
            QCOMPARE(text(item["status"]), QStringLiteral("SYNCED"));
            QCOMPARE(q(fx.status("invoice_header", "ret")), QStringLiteral("SYNCED"));
            QCOMPARE(response["conflictId"], ordered_json("c-1"));
            return;
        }
        // The ERP answered SYNCED, yet the unconfirmed number turns the answer into a FAILED one
        // with the usual 60 second retry.
        QCOMPARE(text(item["status"]), QStringLiteral("FAILED"));
        QCOMPARE(text(item["error_message"]), refusal);
        QCOMPARE(text(item["next_attempt_at"]), q(fx.clockText(60)));
        const auto header = fx.row("invoice_header", "ret");
        QCOMPARE(text(header["sync_status"]), QStringLiteral("FAILED"));
        QCOMPARE(text(header["sync_error"]), refusal);
        QVERIFY2(header["server_version"].isNull(), "a refused return took the ERP's version");
        QCOMPARE(response["status"], ordered_json("FAILED"));
        // The log keeps the version the ERP sent, 5, although the header did not take it. The
        // trace of the answer and the state of the row differ here on purpose.
        QCOMPARE(response["serverVersion"], ordered_json(5));
        QVERIFY(response["conflictId"].is_null() && response["serverPayload"].is_null());
        QCOMPARE(q(response["message"].get<std::string>()), refusal);
        QCOMPARE(text(fx.one("SELECT message FROM sync_log")["message"]), refusal);
    }

    void aConfirmedReturnSettlesItsStockAndTags_data()
    {
        QTest::addColumn<bool>("otherPendingSale");
        QTest::newRow("nothing else pending") << false;
        QTest::newRow("another pending sale of the product") << true;
    }

    // Product 501 tests whether another unsent sale holds its stock row back, and product 502 is
    // the control that settles in both cases. The tag shows that an edit made in flight is not
    // overwritten.
    void aConfirmedReturnSettlesItsStockAndTags()
    {
        QFETCH(bool, otherPendingSale);
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.stock(501, "stock-501");
        // Starting from FAILED shows that settling covers stock rows whose earlier upload failed,
        // not just PENDING ones.
        fx.stock(502, "stock-502", {{"sync_status", "FAILED"}});
        // The row id is kept because the second return line refers to the tag by it.
        const auto tagId = fx.tag("E200-1", "tag1", {{"product_id", 502}});
        fx.invoice("INV0302Z000131", "ret", {{"type", "RFD"}});
        fx.invoiceLine("INV0302Z000131", "R-1", "ret-l1", {{"product_id", 501}});
        fx.invoiceLine("INV0302Z000131", "R-2", "ret-l2", {{"product_id", 502}, {"rfidtag_id", tagId}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        QCOMPARE(batch[0].recordGuid, std::string("ret"));
        // A sale rung up while the return was in flight, not yet sent.
        if (otherPendingSale) {
            // Inserted after the reconcile and the claim, so this sale has no queue command. Its
            // PENDING rows alone must be enough to keep the stock of product 501 from being
            // settled.
            fx.invoice("INV0302Z000132", "sale");
            fx.invoiceLine("INV0302Z000132", "S-1", "sale-l1", {{"product_id", 501}});
        }
        // The tag was edited again after the return was queued: it stays for its own command.
        fx.edit("rfid_tag", "tag1", {{"bin_no", "B2"}});
        // The echoed invoice number is needed: without it the return would be refused and no stock
        // would settle.
        fx.store().uploadQueue().applyAcknowledgements(
            {SyncStoreFixture::ack(batch[0].idempotencyKey, Status::synced, 5,
                                   ordered_json::parse(R"({"invoice_no":"INV0302Z000131"})"))},
            SyncStoreFixture::runId);

        QCOMPARE(q(fx.status("stock", "stock-501")),
                 otherPendingSale ? QStringLiteral("PENDING") : QStringLiteral("SYNCED"));
        const auto settled = fx.row("stock", "stock-502");
        QCOMPARE(text(settled["sync_status"]), QStringLiteral("SYNCED"));
        QCOMPARE(text(settled["last_modified_source"]), QStringLiteral("SYNC"));
        QCOMPARE(text(settled["last_synced_at"]), q(fx.clockText()));
        // The edit raised the tag's sync_version after queueing, so the return's acknowledgement
        // no longer speaks for the tag's present state.
        QCOMPARE(q(fx.status("rfid_tag", "tag1")), QStringLiteral("PENDING"));
    }

    // The ERP says SYNCED but sends no procedure result, so the return ends as FAILED. Its stock
    // must then stay PENDING, because the issued number was not confirmed.
    void anUnrefusedReturnDoesNotSettleInventory()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.stock(501, "stock-501");
        fx.invoice("INV0302Z000131", "ret", {{"type", "RFD"}});
        fx.invoiceLine("INV0302Z000131", "R-1", "ret-l1", {{"product_id", 501}});
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        fx.store().uploadQueue().applyAcknowledgements(
            {SyncStoreFixture::ack(batch[0].idempotencyKey, Status::synced, 5)}, SyncStoreFixture::runId);
        QCOMPARE(q(fx.status("invoice_header", "ret")), QStringLiteral("FAILED"));
        QCOMPARE(q(fx.status("stock", "stock-501")), QStringLiteral("PENDING"));
    }

    // The unknown key comes first, so it is shown neither to stop the batch nor to leave a log
    // entry: the single entry belongs to the payout.
    void unknownKeysAreIgnored()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.payout("PO1", "po1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        fx.store().uploadQueue().applyAcknowledgements(
            {SyncStoreFixture::ack("dev-1:POST_PAYOUT:unknown", Status::synced, 4),
             SyncStoreFixture::ack(batch[0].idempotencyKey, Status::synced, 4)},
            SyncStoreFixture::runId);
        QCOMPARE(fx.query("SELECT 1 FROM sync_log").size(), std::size_t(1));
        QCOMPARE(q(fx.status("pay_out", "po1")), QStringLiteral("SYNCED"));
    }

    // The claimed command stands for version 1, and the edit moves the row to version 2 and back
    // to PENDING. The late answer must not mark the new amount as sent or store its version 4 on
    // the row.
    void aRowEditedInFlightIsSentAgain()
    {
        SyncStoreFixture fx;
        const auto identity = fx.prepare();
        fx.payout("PO1", "po1");
        fx.store().uploadQueue().reconcilePendingRows(identity);
        const auto batch = fx.claimDue();
        fx.edit("pay_out", "po1", {{"amount", 50}});
        fx.store().uploadQueue().applyAcknowledgements(
            {SyncStoreFixture::ack(batch[0].idempotencyKey, Status::synced, 4)}, SyncStoreFixture::runId);
        const auto row = fx.row("pay_out", "po1");
        QCOMPARE(text(row["sync_status"]), QStringLiteral("PENDING"));
        QVERIFY(row["server_version"].isNull());
        fx.store().uploadQueue().reconcilePendingRows(identity);
        // The next reconcile queues the edit under a new key ending in 2. openItem() throws unless
        // exactly one command is open, so the first one must be closed by now.
        QCOMPARE(text(fx.openItem("po1")["idempotency_key"]), QStringLiteral("dev-1:POST_PAYOUT:po1:pay_out:po1:2"));
    }

    // prepare() is left out on purpose. The identity is demanded even for an empty list, so the
    // check does not depend on there being something to apply.
    void acknowledgementsNeedAnIdentity()
    {
        SyncStoreFixture fx;
        QVERIFY_THROWS_EXCEPTION(SyncStateError,
                                 fx.store().uploadQueue().applyAcknowledgements({}, SyncStoreFixture::runId));
    }
};

// The guiless main starts a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSyncAcknowledgements)
#include "tst_sync_acknowledgements.moc"
