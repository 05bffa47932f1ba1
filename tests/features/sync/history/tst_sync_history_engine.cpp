// History downloads run by the engine against erp-sim: payout and transfer history page by page,
// the ERP's faults ending a download with its error, the journal that never counts as a
// successful synchronisation, and lay-bys the ERP posted under a number of its own renamed after
// the upload, fifty numbers at a time.

#include "../engine/engine_fixture.h"

#include "erp-sim/erp_sim_routes.h"
#include "support/await.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using json = nlohmann::ordered_json;

namespace {

// The row's GUID is "po-" plus the number, so a payout sold here under another GUID shares only
// its number with the ERP's copy. Pass a branch other than 3 for a row that must stay out of the
// download.
void putPayout(SyncApiWire& wire, const QString& number, double amount, int branch = 3)
{
    wire.sync().putRow(QStringLiteral("pay_out"), QStringLiteral("po-") + number,
                       QJsonObject{{QStringLiteral("pay_out_no"), number},
                                   {QStringLiteral("type"), QStringLiteral("EXPENSE")},
                                   {QStringLiteral("branch_id"), branch},
                                   {QStringLiteral("amount"), amount},
                                   {QStringLiteral("supplier"), QStringLiteral("ERP")}});
}

// One change as the history API sends it. The cursor is text, not a number, and the version is
// fixed at 1, so tests that depend on versions belong to the store.
json historyChange(const std::string& table, const std::string& guid, json payload, const std::string& cursor = "1")
{
    return json{{"cursor", cursor},
                {"tableName", table},
                {"recordGuid", guid},
                {"operation", "INSERT"},
                {"payload", std::move(payload)},
                {"serverVersion", 1}};
}

// A page with just these three fields. It does not repeat the invoice numbers asked for, which
// invoiceHistoryWithoutNumberEchoIsRefused relies on.
json historyPage(const std::string& next, bool hasMore, json changes)
{
    return json{{"nextCursor", next}, {"hasMore", hasMore}, {"changes", std::move(changes)}};
}

// A fixed past time: a run that counted as a successful synchronisation would replace it, so
// finding it again proves that the run left the device's stamp alone.
const QString earlier = QStringLiteral("2024-01-01 00:00:00");

// The last successful synchronisation, set to `earlier` before a download.
void markSynchronized(EngineFixture& f)
{
    f.db.exec("UPDATE device_info SET last_successful_sync_at = ?", {earlier.toStdString()});
}

// Read after a run and compared with `earlier`.
QString freshness(EngineFixture& f)
{
    return text(f.db.one("SELECT last_successful_sync_at FROM device_info")["last_successful_sync_at"]);
}

// A lay-by of this terminal acknowledged SYNCED, which the ERP posted as erpNumber; the ERP holds
// its header (with the terminal's transaction UUID) and one line.
void acknowledgedLayby(EngineFixture& f, int n, const QString& erpNumber, bool erpLine = true)
{
    const std::string local = "LBY-" + std::to_string(n);
    const std::string guid = "lay-" + std::to_string(n);
    const std::string uuid = "tx-" + std::to_string(n);
    // SYNCED keeps the header out of the next upload, so a run has only the rename to do.
    f.db.invoice(local, guid,
                 {{"type", "LBY"}, {"transaction_uuid", uuid}, {"sync_status", "SYNCED"}, {"sync_version", 0}});
    // The new number is known only from this stored answer: a procedure result of type LBY whose
    // invoice_no differs from the local one marks the lay-by as waiting for a rename.
    const json response = {{"status", "SYNCED"},
                           {"procedureResult", {{"type", "LBY"}, {"invoice_no", erpNumber.toStdString()}}}};
    // The entry is tied to the lay-by by record_guid and must be an outbound success, as a real
    // upload would leave it.
    f.db.insert("sync_log", {{"direction", "OUTBOUND"},
                             {"table_name", "invoice_header"},
                             {"record_guid", guid},
                             {"status", "SUCCESS"},
                             {"response_payload", response.dump()}});
    // Same GUID and transaction as the local header, another number: this is how the downloaded
    // header is recognised as the same sale.
    f.wire.sync().putRow(QStringLiteral("invoice_header"), QString::fromStdString(guid),
                         QJsonObject{{QStringLiteral("invoice_no"), erpNumber},
                                     {QStringLiteral("transaction_uuid"), QString::fromStdString(uuid)},
                                     {QStringLiteral("type"), QStringLiteral("LBY")},
                                     {QStringLiteral("branch_id"), 3}});
    // Stopping here leaves the ERP with a header but no lines, a snapshot too incomplete to rename
    // with.
    if (!erpLine) return;
    f.wire.sync().putRow(QStringLiteral("invoice_detail"), QString::fromStdString(guid + "-erp-l"),
                         QJsonObject{{QStringLiteral("invoice_no"), erpNumber},
                                     {QStringLiteral("invoice_det_no"), erpNumber + QStringLiteral("-1")},
                                     {QStringLiteral("product_id"), 501},
                                     {QStringLiteral("branch_id"), 3}});
}

} // namespace

// The tests start runs in two ways. With a history mode, synchronize only downloads that history;
// with an empty set of invoice numbers and no mode it uploads what waits and then renames the
// lay-bys the ERP numbered itself. Every test builds its own EngineFixture, so queued answers,
// request counts and journals do not carry over.
class TstSyncHistoryEngine : public QObject {
    Q_OBJECT

private slots:
    // Switches off only the warnings of this one category, for the whole process.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }

    // PO-1 exists on both sides with local work pending, PO-2 only at the ERP, and PO-9 belongs to
    // branch 4. The run must keep the first, cache the second and never receive the third.
    void payoutHistoryCompletesAroundLocalWork()
    {
        EngineFixture f;
        markSynchronized(f);
        f.db.payout("PO-1", "local-po-1");
        putPayout(f.wire, QStringLiteral("PO-1"), 80);
        putPayout(f.wire, QStringLiteral("PO-2"), 12);
        putPayout(f.wire, QStringLiteral("PO-9"), 5, 4);
        std::vector<SyncRunProgress> progress;
        const auto result = await(f.sync().synchronize(f.identity, std::nullopt, SyncRunMode::payoutHistory,
                                                       [&](const SyncRunProgress& p) { progress.push_back(p); }));
        // Two downloaded, none uploaded: PO-1 counts as downloaded although its local row was
        // kept, and PO-9 is not among the rows sent for branch 3.
        QCOMPARE(result, (SyncRunResult{0, 2, 0}));
        QCOMPARE(f.db.status("pay_out", "local-po-1"), std::string("PENDING"));
        QCOMPARE(f.db.status("pay_out", "po-PO-2"), std::string("SYNCED"));
        QCOMPARE(f.runJournal(), (QStringList{QStringLiteral("INBOUND STARTED Downloading payoutHistory for branch 3."),
                                              QStringLiteral("INBOUND SUCCESS payoutHistory download completed: 2 "
                                                             "records downloaded.")}));
        // Checked first because back() on an empty vector is undefined.
        QVERIFY(!progress.empty());
        QCOMPARE(progress.back().mode, SyncRunMode::payoutHistory);
        QCOMPARE(progress.back().processed, std::int64_t(2));
        // The history journal never counts as a synchronisation.
        QCOMPARE(freshness(f), earlier);
        // The only page said that no more follow, so no second request is made.
        QCOMPARE(f.wire.count(Method::Get, routes::syncBranchHistory), 1);
    }

    // The mode travels as int and is cast back in the test. An empty `second` means that the fault
    // already shows in the first answer.
    void historyFaultsEndTheDownload_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("journal");

        // A valid payout of this branch, so that the cursor alone is at fault in the row below.
        const json ownPayout =
            historyChange("pay_out", "p1", {{"pay_out_no", "PO-1"}, {"branch_id", 3}, {"amount", 1}});
        // The page promises more but leaves the cursor at 0; following it would fetch the same
        // page for ever.
        QTest::newRow("stuck cursor") << int(SyncRunMode::payoutHistory)
                                      << q(historyPage("0", true, json::array({ownPayout})).dump()) << QString()
                                      << "INBOUND FAILED [pay_out] The history API did not advance the pay_out cursor.";
        // Here the cursor does move, to 5, yet a page without rows that promises more is refused
        // just the same.
        QTest::newRow("more pages promised without rows")
            << int(SyncRunMode::payoutHistory) << q(historyPage("5", true, json::array()).dump()) << QString()
            << "INBOUND FAILED [pay_out] The history API did not advance the pay_out cursor.";
        // The cursor is in order this time; the refusal comes from applying the row, whose
        // branch_id is 4 instead of 3.
        QTest::newRow("a payout of another branch")
            << int(SyncRunMode::payoutHistory)
            << q(historyPage("1", false,
                             json::array({historyChange("pay_out", "p9",
                                                        {{"pay_out_no", "PO-9"}, {"branch_id", 4}, {"amount", 1}})}))
                     .dump())
            << QString() << "INBOUND FAILED [pay_out] Branch history belongs to another branch.";
        // Transfer history asks for headers first and lines second. The empty first answer leaves
        // IBT-7 unknown, so the line in the second has no header to attach to.
        QTest::newRow("a transfer line before its header")
            << int(SyncRunMode::ibtHistory) << q(historyPage("0", false, json::array()).dump())
            << q(historyPage("1", false,
                             json::array({historyChange("ibt_detail", "l1",
                                                        {{"ibt_no", "IBT-7"}, {"ibt_detail_no", "IBT-7-1"}})}))
                     .dump())
            << "INBOUND FAILED [ibt_detail] The IBT header must download before its lines.";
    }

    void historyFaultsEndTheDownload()
    {
        QFETCH(int, mode);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, journal);

        EngineFixture f;
        markSynchronized(f);
        // Answers are used up in the order queued, so the second one must be queued after this
        // one.
        f.wire.answerNext(Method::Get, routes::syncBranchHistory, json::parse(first.toStdString()));
        if (!second.isEmpty())
            f.wire.answerNext(Method::Get, routes::syncBranchHistory, json::parse(second.toStdString()));
        const QString failure =
            failureOf(f.sync().synchronize(f.identity, std::nullopt, static_cast<SyncRunMode>(mode)));
        // section(' ', 2) drops the first two words of the last entry and leaves its message,
        // including the table name in brackets.
        QCOMPARE(QStringLiteral("INBOUND FAILED ") + f.runJournal().last().section(QLatin1Char(' '), 2), journal);
        // endsWith rather than equality, because the journal puts the table in front of the error
        // which the caller receives.
        QVERIFY(journal.endsWith(failure));
        QCOMPARE(freshness(f), earlier);
        // A failed download must give up the engine's slot, or no later run could start.
        QVERIFY(!f.sync().isRunning());
    }

    // The two calls meet different checks: synchronize rejects the invoice mode outright, while
    // downloadHistory, called directly inside an exclusive slot, gets further and misses the
    // numbers.
    void refusedHistoryRequests()
    {
        EngineFixture f;
        QCOMPARE(failureOf(f.sync().synchronize(f.identity, std::nullopt, SyncRunMode::invoiceHistory)),
                 QStringLiteral("Invoices can only be fetched by invoice number."));
        QCOMPARE(failureOf(f.sync().runExclusive(
                     SyncEngine::SlotPolicy::refuse,
                     [&] { return f.sync().downloadHistory(f.identity, SyncRunMode::invoiceHistory); })),
                 QStringLiteral("At least one invoice number is required."));
        // Both refusals come before anything is sent to the ERP.
        QCOMPARE(f.wire.count(Method::Get, routes::syncInvoiceHistory), 0);
    }

    void invoiceHistoryWithoutNumberEchoIsRefused()
    {
        EngineFixture f;
        acknowledgedLayby(f, 1, QStringLiteral("LB3-00001"));
        markSynchronized(f);
        // Replaces the simulator's own answer with a page that does not say which invoices it
        // covers; it cannot be told whether LB3-00001 was looked up at all.
        f.wire.answerNext(Method::Get, routes::syncInvoiceHistory, historyPage("0", false, json::array()));
        const QString failure = failureOf(f.sync().synchronize(f.identity, std::set<std::string>{}));
        // Only the word is checked, not the full message.
        QVERIFY2(failure.contains(QStringLiteral("invoice")), qPrintable(failure));
        QCOMPARE(text(f.db.row("invoice_header", "lay-1")["invoice_no"]), QStringLiteral("LBY-1"));
        QCOMPARE(freshness(f), earlier);
    }

    // The local lines are deleted in a rename, so going ahead without ERP lines would leave a
    // lay-by with no lines at all. The snapshot must be refused and the old number kept.
    void laybyWithoutErpLinesKeepsItsOwn()
    {
        EngineFixture f;
        acknowledgedLayby(f, 1, QStringLiteral("LB3-00001"), false);
        // SYNCED, so that the missing ERP line is the reason for the refusal and not pending local
        // work.
        f.db.invoiceLine("LBY-1", "LBY-1-1", "lay-1-l", {{"sync_status", "SYNCED"}});
        QCOMPARE(failureOf(f.sync().synchronize(f.identity, std::set<std::string>{})),
                 QStringLiteral("The selected invoice snapshot is incomplete."));
        QCOMPARE(text(f.db.row("invoice_header", "lay-1")["invoice_no"]), QStringLiteral("LBY-1"));
        QCOMPARE(f.db.query("SELECT 1 FROM invoice_detail WHERE invoice_no = 'LBY-1'").size(), std::size_t(1));
        QCOMPARE(f.runJournal().last(), QStringLiteral("INBOUND FAILED The selected invoice snapshot is incomplete."));
    }

    void renamesGoFiftyNumbersAtATime()
    {
        EngineFixture f;
        // Zero padding to five digits gives LB3-00001 to LB3-00120.
        for (int n = 1; n <= 120; ++n)
            acknowledgedLayby(f, n, QStringLiteral("LB3-%1").arg(n, 5, 10, QLatin1Char('0')));
        const auto result = await(f.sync().synchronize(f.identity, std::set<std::string>{}));
        // 120 headers and 120 lines; the ERP holds no payments for these lay-bys.
        QCOMPARE(result.downloaded, std::int64_t(240));
        QList<int> asked;
        for (const auto& entry : f.wire.erp.journal().entries(Method::Get, routes::syncInvoiceHistory)) {
            const auto query = SyncApiWire::query(entry);
            // Each group of numbers is asked for once per table, so counting the header requests
            // alone gives one entry per group.
            if (query.queryItemValue(QStringLiteral("table")) == QLatin1String("invoice_header"))
                asked.append(query.allQueryItemValues(QStringLiteral("invoiceNumbers")).size());
        }
        // 120 numbers split into 50, 50 and the remaining 20.
        QCOMPARE(asked, (QList<int>{50, 50, 20}));
        QCOMPARE(f.db.query("SELECT 1 FROM invoice_header WHERE invoice_no LIKE 'LB3-%'").size(), std::size_t(120));
        QCOMPARE(f.db.store().history().pendingLaybyInvoiceRenames(f.identity).size(), std::size_t(0));
        // A second run finds nothing left to rename.
        await(f.sync().synchronize(f.identity, std::set<std::string>{}));
        // Three groups times three tables make 9 requests, all from the first run; a tenth would
        // mean the second run asked again.
        QCOMPARE(f.wire.count(Method::Get, routes::syncInvoiceHistory), 9);
    }

    // The whole path in one run: the sale is uploaded, the ERP posts it as LB3-00001, and the
    // rename follows before synchronize returns.
    void laybySoldHereIsRenamedWithTheErpRows()
    {
        EngineFixture f;
        f.db.invoice("LBY-L1", "lay-h", {{"type", "LBY"}, {"status", "OPEN"}, {"transaction_uuid", "tx-lay"}});
        f.db.invoiceLine("LBY-L1", "LBY-L1-1", "lay-l1");
        f.db.invoicePayment("LBY-L1", "LBY-L1-P1", "lay-p1", {{"amount", 50}});
        const auto result = await(f.sync().synchronize(f.identity, std::set<std::string>{}));
        // The sale itself is one upload; its line and tender are not counted separately.
        QCOMPARE(result.uploaded, std::int64_t(1));

        const auto header = f.db.row("invoice_header", "lay-h");
        QCOMPARE(text(header["invoice_no"]), QStringLiteral("LB3-00001"));
        QCOMPARE(text(header["transaction_uuid"]), QStringLiteral("tx-lay"));
        QCOMPARE(text(header["sync_status"]), QStringLiteral("SYNCED"));
        const auto lines = f.db.query("SELECT invoice_det_no, guid_invoice_detail FROM invoice_detail");
        // One line, not two: the terminal's line is replaced, not kept beside the ERP's.
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(text(lines.front().at(0)), QStringLiteral("LB3-00001-1"));
        // Another GUID shows that the row was written from the ERP's copy and not merely
        // renumbered.
        QVERIFY(text(lines.front().at(1)) != QStringLiteral("lay-l1"));
        const auto payments = f.db.query("SELECT invoice_no, amount FROM invoice_payment");
        QCOMPARE(payments.size(), std::size_t(1));
        QCOMPARE(text(payments.front().at(0)), QStringLiteral("LB3-00001"));
        QCOMPARE(payments.front().at(1).toDouble(), std::optional<double>(50));

        await(f.sync().synchronize(f.identity, std::set<std::string>{}));
        // One request for each of the three invoice tables in the first run, none in the second.
        QCOMPARE(f.wire.count(Method::Get, routes::syncInvoiceHistory), 3);
    }
};

// Runs with a QCoreApplication, which gives await an event loop without needing a display.
QTEST_GUILESS_MAIN(TstSyncHistoryEngine)
#include "tst_sync_history_engine.moc"
