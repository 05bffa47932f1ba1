// Whole runs of the engine against erp-sim: which tables are downloaded from which cursor, the
// journal of a run, a cursor that does not advance or a page that cannot be read ending the run
// with its error (never a loop), the terminal snapshot's invoice counter check, the backfill, and
// the event loop's turns between pages (held while a scanner types a code).

#include "engine_fixture.h"

#include "core/database/wal_checkpointer.h"
#include "erp-sim/erp_sim_routes.h"
#include "features/sync/domain/sync_errors.h"
#include "support/await.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using json = nlohmann::ordered_json;

namespace {

void putProduct(SyncApiWire& wire, int id)
{
    wire.sync().putRow(QStringLiteral("product"), QStringLiteral("prod-%1").arg(id),
                       QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("ean"), QStringLiteral("600%1").arg(id)},
                                   {QStringLiteral("description"), QStringLiteral("Product %1").arg(id)},
                                   {QStringLiteral("price"), 10 * id}});
}

void putTag(SyncApiWire& wire, int id)
{
    wire.sync().putRow(QStringLiteral("rfid_tag"), QStringLiteral("tag-%1").arg(id),
                       QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("tag_id"), QStringLiteral("T-%1").arg(id)},
                                   {QStringLiteral("branch_id"), 3}});
}

json tagChange(int id, const std::string& cursor)
{
    return json{{"cursor", cursor},
                {"tableName", "rfid_tag"},
                {"recordGuid", "tag-" + std::to_string(id)},
                {"operation", "INSERT"},
                {"payload", {{"id", id}, {"tag_id", "T-" + std::to_string(id)}, {"branch_id", 3}}},
                {"serverVersion", 1}};
}

void setCursor(EngineFixture& f, const std::string& table, const std::string& cursor)
{
    f.db.exec("UPDATE sync_checkpoint SET server_cursor = ? WHERE table_name = ?", {cursor, table});
}

QCoro::Task<> markRefreshed(bool* refreshed)
{
    *refreshed = true;
    co_return;
}

QString checkpoint(EngineFixture& f, const std::string& table, const std::string& column)
{
    return text(f.db.one("SELECT " + column + " FROM sync_checkpoint WHERE table_name = ?", {table})[column]);
}

// The ERP's change pages handed over at once, by the cursor they follow, and everything else asked
// of erp-sim: with no page to wait for, nothing on the network lets the event loop run between two
// pages, only the run itself.
class PagesAtOnce final : public SyncGateway {
public:
    PagesAtOnce(const SyncGateway& erp, std::map<std::string, SyncChangePage> pages)
        : erp_(erp), pages_(std::move(pages))
    {
    }

    QCoro::Task<> registerDevice(SyncDeviceIdentity identity) const override { return erp_.registerDevice(identity); }
    QCoro::Task<SyncReadiness> readiness() const override { return erp_.readiness(); }
    QCoro::Task<std::map<std::string, std::string>> changeSummary(SyncDeviceIdentity identity) const override
    {
        return erp_.changeSummary(identity);
    }
    QCoro::Task<SyncChangePage> changes(SyncDeviceIdentity, std::string, std::string cursor) const override
    {
        co_return pages_.at(cursor);
    }
    QCoro::Task<std::vector<ServerChange>> customers(SyncDeviceIdentity identity,
                                                     std::optional<std::int64_t> customerId,
                                                     std::optional<std::string> query) const override
    {
        return erp_.customers(identity, customerId, query);
    }
    QCoro::Task<SyncChangePage> historyPage(SyncDeviceIdentity identity, QString path, std::string table,
                                            std::string after,
                                            std::vector<std::string> invoiceNumbers) const override
    {
        return erp_.historyPage(identity, path, table, after, invoiceNumbers);
    }
    QCoro::Task<SyncChangePage> invoiceHistory(SyncDeviceIdentity identity, std::string table, std::string after,
                                               std::vector<std::string> invoiceNumbers) const override
    {
        return erp_.invoiceHistory(identity, table, after, invoiceNumbers);
    }
    QCoro::Task<std::vector<ServerChange>> terminalBootstrap(std::string deviceId) const override
    {
        return erp_.terminalBootstrap(deviceId);
    }

private:
    const SyncGateway& erp_;
    std::map<std::string, SyncChangePage> pages_;
};

SyncChangePage tagPage(int id, const std::string& cursor, bool hasMore)
{
    return SyncChangePage{cursor, hasMore, {ServerChange::fromJson(tagChange(id, cursor))}};
}

// A run of three rfid_tag pages that the ERP hands over at once; `afterPage` is called as each
// page's rows are written, with the number of pages written so far; `prepare` before the run.
SyncRunResult runThreeTagPagesAtOnce(const std::function<void(int)>& afterPage,
                                     const std::function<void(EngineFixture&)>& prepare = {})
{
    EngineFixture f;
    if (prepare) prepare(f);
    setCursor(f, "rfid_tag", "0");
    f.answerNextSummary(json{{"rfid_tag", "3"}});
    const PagesAtOnce erp(*f.wire.api,
                          {{"0", tagPage(31, "1", true)}, {"1", tagPage(32, "2", true)}, {"2", tagPage(33, "3", false)}});
    auto& store = f.db.store();
    SyncEngine engine(SyncEngineStores{store.device(), store.journal(), store.uploadQueue(), store.inbound(),
                                       store.customers(), store.terminalSetup(), store.history()},
                      erp, *f.wire.api);
    int applied = 0;
    store.inbound().setAfterPageRows([&] { afterPage(++applied); });
    const auto result = valtora::test::await(engine.synchronize(f.identity, std::set<std::string>{"rfid_tag"}));
    store.inbound().setAfterPageRows({});
    return result;
}

// Types keys as a keyboard-wedge scanner does: one key (pressed and let go) on each turn of the
// event loop, and notes what `seen` says at each.
class Scanner final : public QObject {
public:
    Scanner(QList<int> keys, std::function<int()> seen) : keys_(std::move(keys)), seen_(std::move(seen)) {}

    void start() { QMetaObject::invokeMethod(this, &Scanner::typeNext, Qt::QueuedConnection); }
    // What `seen` said at each key.
    const QList<int>& seenAtKeys() const { return seenAtKeys_; }

private:
    void typeNext()
    {
        const int key = keys_.at(seenAtKeys_.size());
        const QString text = key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde ? QString(QChar(key)) : QString();
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(this, &event);
        }
        seenAtKeys_.append(seen_());
        if (seenAtKeys_.size() < keys_.size()) start();
    }

    QList<int> keys_;
    std::function<int()> seen_;
    QList<int> seenAtKeys_;
};

QList<int> keysOf(const QString& code)
{
    QList<int> keys;
    for (const QChar character : code)
        keys.append(character.unicode());
    return keys;
}

} // namespace

class TstSyncEngineRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.api.warning=false")); }
    void aNormalRunDownloadsTablesThatAreBehind();
    void whichCursorsAreDownloaded_data();
    void whichCursorsAreDownloaded();
    void aRunEndsAtAPageItCannotFollow_data();
    void aRunEndsAtAPageItCannotFollow();
    void aPageThatCannotBeAppliedEndsTheRunAfterThePageAskedAhead();
    void aFailedAcknowledgementStillLetsTheRunDownload();
    void theTerminalSnapshotChecksTheInvoiceCounter_data();
    void theTerminalSnapshotChecksTheInvoiceCounter();
    void aBackfillDownloadsEverythingAgain();
    void theEventLoopTurnsBetweenTwoPages_data();
    void theEventLoopTurnsBetweenTwoPages();
    void aCodeBeingScannedHoldsTheNextPageBack_data();
    void aCodeBeingScannedHoldsTheNextPageBack();
    void theNextPageWaitsWhileALongLogIsCopiedBack();
};

void TstSyncEngineRun::aNormalRunDownloadsTablesThatAreBehind()
{
    EngineFixture f;
    putProduct(f.wire, 1);
    putProduct(f.wire, 2);
    putTag(f.wire, 31);
    QList<SyncRunProgress> progress;

    const auto first = valtora::test::await(f.sync().synchronize(
        f.identity, std::nullopt, SyncRunMode::normal, [&progress](const SyncRunProgress& p) { progress.append(p); }));

    QCOMPARE(first, (SyncRunResult{0, 3, 0}));
    QCOMPARE(text(f.db.row("product", "prod-2")["description"]), QStringLiteral("Product 2"));
    QCOMPARE(checkpoint(f, "product", "server_cursor"), QStringLiteral("2"));
    const QStringList journal = f.runJournal();
    QVERIFY(journal.contains(QStringLiteral("INBOUND STARTED [product] Downloading changes for product.")));
    QVERIFY(journal.contains(QStringLiteral("INBOUND SUCCESS [product] Checkpoint advanced to 2.")));
    QCOMPARE(journal.last(),
             QStringLiteral("INBOUND SUCCESS Synchronization completed: 0 uploaded, 3 downloaded, 0 conflicts."));
    // Customers and invoices never come through change pages.
    QVERIFY(!f.changeRequests().contains(QStringLiteral("customer")));
    QVERIFY(!f.changeRequests().contains(QStringLiteral("invoice_header")));
    QVERIFY(progress.contains(
        SyncRunProgress{SyncRunPhase::downloading, SyncRunMode::normal, std::string("rfid_tag"), 2, 100}));

    // Every cursor now equals the summary: the next run asks for no page at all.
    const auto requests = f.changeRequests().size();
    QCOMPARE(valtora::test::await(f.sync().synchronize(f.identity)), (SyncRunResult{0, 0, 0}));
    QCOMPARE(f.changeRequests().size(), requests);

    // One new product: only its table is behind.
    putProduct(f.wire, 3);
    QCOMPARE(valtora::test::await(f.sync().synchronize(f.identity)), (SyncRunResult{0, 1, 0}));
    QCOMPARE(f.changeRequests().mid(requests), QStringList{QStringLiteral("product")});
}

void TstSyncEngineRun::whichCursorsAreDownloaded_data()
{
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<bool>("inSummary");
    QTest::addColumn<bool>("requested");
    QTest::newRow("cursor equal to the summary") << QStringLiteral("5") << true << false;
    QTest::newRow("cursor one below the summary") << QStringLiteral("4") << true << true;
    QTest::newRow("behind, but the summary lacks the table") << QStringLiteral("4") << false << false;
    QTest::newRow("BOOTSTRAP although the summary lacks the table") << QStringLiteral("BOOTSTRAP") << false << true;
}

void TstSyncEngineRun::whichCursorsAreDownloaded()
{
    QFETCH(QString, cursor);
    QFETCH(bool, inSummary);
    QFETCH(bool, requested);
    EngineFixture f;
    setCursor(f, "rfid_tag", cursor.toStdString());
    f.answerNextSummary(inSummary ? json{{"rfid_tag", "5"}, {"product", "9"}} : json{{"product", "9"}});

    valtora::test::await(f.sync().synchronize(f.identity, std::set<std::string>{"rfid_tag"}));

    // Only the tables of the download set are considered, whatever else is behind.
    QCOMPARE(f.wire.count(Method::Get, routes::syncSummary), 1);
    QCOMPARE(f.changeRequests(), requested ? QStringList{QStringLiteral("rfid_tag")} : QStringList{});
}

void TstSyncEngineRun::aRunEndsAtAPageItCannotFollow_data()
{
    QTest::addColumn<QList<QByteArray>>("pages");
    QTest::addColumn<QString>("expected"); // empty: the API client's own reading error
    QTest::addColumn<int>("requests");
    const QString stuck = QStringLiteral("The synchronization API did not advance the rfid_tag cursor.");
    QTest::newRow("more follow from the same cursor")
        << QList<QByteArray>{QByteArray::fromStdString(
               json{{"nextCursor", "4"}, {"hasMore", true}, {"changes", json::array({tagChange(31, "5")})}}.dump())}
        << stuck << 1;
    QTest::newRow("more follow from a cursor already sent")
        << QList<QByteArray>{QByteArray::fromStdString(json{
                                 {"nextCursor", "6"}, {"hasMore", true}, {"changes", json::array({tagChange(31, "6")})}}
                                                           .dump()),
                             QByteArray::fromStdString(
                                 json{{"nextCursor", "4"}, {"hasMore", true}, {"changes", json::array()}}.dump())}
        << stuck << 2;
    QTest::newRow("hasMore is no boolean")
        << QList<QByteArray>{QByteArray(R"({"nextCursor":"6","hasMore":"yes","changes":[]})")} << QString() << 1;
    QTest::newRow("changes is no list") << QList<QByteArray>{QByteArray(
                                               R"({"nextCursor":"6","hasMore":true,"changes":{}})")}
                                        << QString() << 1;
    QTest::newRow("a change without its table")
        << QList<QByteArray>{QByteArray(
               R"({"nextCursor":"6","hasMore":true,"changes":[{"cursor":"6","recordGuid":"g","operation":"INSERT","payload":{},"serverVersion":1}]})")}
        << QString() << 1;
    QTest::newRow("an answer that is no object")
        << QList<QByteArray>{QByteArray("[]")} << QStringLiteral("The API returned an invalid response.") << 1;
}

void TstSyncEngineRun::aRunEndsAtAPageItCannotFollow()
{
    QFETCH(QList<QByteArray>, pages);
    QFETCH(QString, expected);
    QFETCH(int, requests);
    EngineFixture f;
    setCursor(f, "rfid_tag", "4");
    f.answerNextSummary(json{{"rfid_tag", "9"}, {"product", "9"}});
    for (const auto& page : pages)
        f.wire.answerNext(Method::Get, routes::syncChanges, page);
    // What erp-sim would answer if the engine went on asking.
    putTag(f.wire, 40);

    const QString failure = failureOf(f.sync().synchronize(f.identity, std::set<std::string>{"rfid_tag"}));

    if (!expected.isEmpty()) QCOMPARE(failure, expected);
    QVERIFY2(failure != QStringLiteral("<no failure>"), "the run went on past a page it cannot follow");
    QCOMPARE(f.changeRequests().size(), requests);
    QCOMPARE(checkpoint(f, "rfid_tag", "sync_status"), QStringLiteral("FAILED"));
    QCOMPARE(checkpoint(f, "rfid_tag", "error_message"), failure);
    QCOMPARE(f.runJournal().last(), QStringLiteral("INBOUND FAILED [rfid_tag] ") + failure);
    QVERIFY(!f.sync().isRunning());
    if (expected.startsWith(QStringLiteral("The synchronization API did not advance"))) {
        // The page was applied before its cursor was judged.
        QCOMPARE(q(f.db.status("rfid_tag", "tag-31")), QStringLiteral("SYNCED"));
    }
}

// The next page is asked for while a page is applied. When that page fails, the run waits for
// the page asked ahead, applies nothing of it and ends with the page's failure; the cursor stays
// after the last applied page, where the next run resumes.
void TstSyncEngineRun::aPageThatCannotBeAppliedEndsTheRunAfterThePageAskedAhead()
{
    EngineFixture f;
    setCursor(f, "rfid_tag", "4");
    f.answerNextSummary(json{{"rfid_tag", "9"}, {"product", "9"}});
    json unusable = tagChange(32, "6");
    unusable["payload"] = json{{"id", 32}};
    f.answerNextChanges(json{{"nextCursor", "5"}, {"hasMore", true}, {"changes", json::array({tagChange(31, "5")})}});
    f.answerNextChanges(json{{"nextCursor", "6"}, {"hasMore", true}, {"changes", json::array({unusable})}});
    f.answerNextChanges(json{{"nextCursor", "7"}, {"hasMore", false}, {"changes", json::array({tagChange(33, "7")})}});

    const QString failure = failureOf(f.sync().synchronize(f.identity, std::set<std::string>{"rfid_tag"}));

    QCOMPARE(failure, QStringLiteral("Failed to apply inbound rfid_tag record tag-32 at cursor 6: Inbound rfid_tag "
                                     "record tag-32 contains no non-null business values."));
    QCOMPARE(f.changeRequests().size(), 3);
    QCOMPARE(checkpoint(f, "rfid_tag", "server_cursor"), QStringLiteral("5"));
    QCOMPARE(checkpoint(f, "rfid_tag", "sync_status"), QStringLiteral("FAILED"));
    QCOMPARE(q(f.db.status("rfid_tag", "tag-31")), QStringLiteral("SYNCED"));
    QVERIFY(f.db.query("SELECT 1 FROM rfid_tag WHERE guid_rfidtag IN ('tag-32', 'tag-33')").empty());
    QVERIFY(!f.sync().isRunning());

    // The next run asks from the last applied page.
    f.answerNextSummary(json{{"rfid_tag", "9"}, {"product", "9"}});
    f.answerNextChanges(json{{"nextCursor", "9"}, {"hasMore", false}, {"changes", json::array({tagChange(32, "9")})}});
    valtora::test::await(f.sync().synchronize(f.identity, std::set<std::string>{"rfid_tag"}));
    const auto asked = f.wire.erp.journal().entries(Method::Get, routes::syncChanges);
    QCOMPARE(asked.size(), 4);
    QCOMPARE(SyncApiWire::query(asked.at(3)).queryItemValue(QStringLiteral("after")), QStringLiteral("5"));
    QCOMPARE(checkpoint(f, "rfid_tag", "server_cursor"), QStringLiteral("9"));
    QCOMPARE(q(f.db.status("rfid_tag", "tag-32")), QStringLiteral("SYNCED"));
}

void TstSyncEngineRun::aFailedAcknowledgementStillLetsTheRunDownload()
{
    EngineFixture f(1);
    f.db.sale("INV-1", "s1");
    f.db.sale("INV-2", "s2");
    f.wire.sync().faults().pushVerdict(QStringLiteral("s1-h"), ErpSimSyncVerdict::failed(QStringLiteral("Held back.")));
    putTag(f.wire, 31);

    const auto result = valtora::test::await(f.sync().synchronize(f.identity, std::set<std::string>{"rfid_tag"}));

    QCOMPARE(result, (SyncRunResult{0, 1, 0}));
    QCOMPARE(f.queueStatuses(), (QStringList{QStringLiteral("FAILED"), QStringLiteral("PENDING")}));
    QCOMPARE(q(f.db.status("rfid_tag", "tag-31")), QStringLiteral("SYNCED"));
}

void TstSyncEngineRun::theTerminalSnapshotChecksTheInvoiceCounter_data()
{
    QTest::addColumn<QJsonValue>("nextInvoice");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("ownRow");
    QTest::addColumn<QString>("expected");
    const QString invalid = QStringLiteral("The server returned an invalid invoice counter.");
    QTest::newRow("0") << QJsonValue(0) << false << true << invalid;
    QTest::newRow("2.5") << QJsonValue(2.5) << false << true << invalid;
    QTest::newRow("empty text") << QJsonValue(QString()) << false << true << invalid;
    QTest::newRow("deleted") << QJsonValue(130) << true << true << invalid;
    QTest::newRow("without the terminal's row")
        << QJsonValue(130) << false << false << QStringLiteral("The server did not refresh the selected terminal.");
    QTest::newRow("a whole counter as text") << QJsonValue(QStringLiteral(" 130 ")) << false << true << QString();
    QTest::newRow("a whole counter as a decimal") << QJsonValue(130.0) << false << true << QString();
}

void TstSyncEngineRun::theTerminalSnapshotChecksTheInvoiceCounter()
{
    QFETCH(QJsonValue, nextInvoice);
    QFETCH(bool, deleted);
    QFETCH(bool, ownRow);
    QFETCH(QString, expected);
    EngineFixture f;
    const QString guid = ownRow ? QStringLiteral("bt-guid") : QStringLiteral("bt-elsewhere");
    const QJsonObject payload{{QStringLiteral("id"), ownRow ? 7 : 9},
                              {QStringLiteral("branch_id"), ownRow ? 3 : 4},
                              {QStringLiteral("terminal_no"), 2},
                              {QStringLiteral("next_invoice"), nextInvoice}};
    // Newer than the local row's server version 11.
    while (f.wire.sync().putRow(QStringLiteral("branch_terminal"), guid, payload) < 12) {
    }
    if (deleted) f.wire.sync().deleteRow(QStringLiteral("branch_terminal"), guid);
    // The invoice the refresh fetches afterwards.
    f.wire.sync().putRow(QStringLiteral("invoice_header"), QStringLiteral("inv-1"),
                         QJsonObject{{QStringLiteral("invoice_no"), QStringLiteral("INV-1")},
                                     {QStringLiteral("type"), QStringLiteral("INV")},
                                     {QStringLiteral("branch_id"), 3}});
    // The cursor is current: only the snapshot makes the engine download the table.
    setCursor(f, "branch_terminal", std::to_string(f.wire.sync().head(QStringLiteral("branch_terminal"))));
    bool refreshed = false;

    const QString failure = failureOf(f.sync().refreshAfterDebtorPayment(
        f.identity, {"INV-1"}, {}, [&refreshed]() -> QCoro::Task<> { return markRefreshed(&refreshed); }, true));

    if (expected.isEmpty()) {
        QCOMPARE(failure, QStringLiteral("<no failure>"));
        QVERIFY(refreshed);
        QCOMPARE(text(f.db.row("branch_terminal", "bt-guid")["next_invoice"]), QStringLiteral("130"));
        return;
    }
    QCOMPARE(failure, expected);
    QVERIFY2(!refreshed, "afterRefresh ran after a failed refresh");
    QCOMPARE(f.runJournal().last(), QStringLiteral("INBOUND FAILED [branch_terminal] ") + expected);
    if (ownRow) {
        // Checked before the page was applied.
        QCOMPARE(text(f.db.row("branch_terminal", "bt-guid")["next_invoice"]), QStringLiteral("120"));
    }
}

void TstSyncEngineRun::aBackfillDownloadsEverythingAgain()
{
    EngineFixture f;
    putProduct(f.wire, 1);
    putProduct(f.wire, 2);
    valtora::test::await(f.sync().synchronize(f.identity, std::set<std::string>{"product"}));

    const auto result = valtora::test::await(
        f.sync().synchronize(f.identity, std::set<std::string>{"product"}, SyncRunMode::downloadBackfill));

    QCOMPARE(result, (SyncRunResult{0, 2, 0}));
    QVERIFY(f.runJournal().contains(QStringLiteral("INBOUND STARTED [product] Backfilling product from PostgreSQL.")));
    QCOMPARE(SyncApiWire::query(f.wire.last(Method::Get, routes::syncChanges)).queryItemValue(QStringLiteral("after")),
             QStringLiteral("BOOTSTRAP"));
}

void TstSyncEngineRun::theEventLoopTurnsBetweenTwoPages_data()
{
    // What the first page sets going while it is applied, and the most pages that may be applied
    // before it runs.
    QTest::addColumn<bool>("timer");
    QTest::addColumn<int>("pagesBefore");
    // A timer due at once fires between two pages, not after the last.
    QTest::newRow("a timer") << true << 2;
    // An event posted meanwhile (what a key a cashier typed sets going) runs before the next page.
    QTest::newRow("a posted event") << false << 1;
}

void TstSyncEngineRun::theEventLoopTurnsBetweenTwoPages()
{
    QFETCH(bool, timer);
    QFETCH(int, pagesBefore);
    int applied = 0;
    std::optional<int> appliedWhenRun;
    QObject context;
    const auto result = runThreeTagPagesAtOnce([&](int pages) {
        applied = pages;
        if (applied != 1) return;
        const auto note = [&] { appliedWhenRun = applied; };
        if (timer) {
            QTimer::singleShot(0, &context, note);
        } else {
            QMetaObject::invokeMethod(&context, note, Qt::QueuedConnection);
        }
    });

    QCOMPARE(result, (SyncRunResult{0, 3, 0}));
    QVERIFY2(appliedWhenRun, "what the first page set going never ran during the run");
    QVERIFY2(*appliedWhenRun <= pagesBefore,
             qPrintable(QStringLiteral("it ran only after %1 of the 3 pages").arg(*appliedWhenRun)));
}

void TstSyncEngineRun::aCodeBeingScannedHoldsTheNextPageBack_data()
{
    // The keys typed once the first page is in, and whether the second page waits until they end.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("held");
    QTest::newRow("a code and its Enter") << keysOf(QStringLiteral("6001234567890")) + QList<int>{Qt::Key_Return}
                                          << true;
    QTest::newRow("a code ended by the keypad's Enter") << keysOf(QStringLiteral("T-0042")) + QList<int>{Qt::Key_Enter}
                                                        << true;
    // Keys that stop without an Enter hold the page back only until they have stopped.
    QTest::newRow("a code without its Enter") << keysOf(QStringLiteral("6001234567890")) << true;
    // Keys that type nothing (moving about the screen) are no code.
    QTest::newRow("arrow keys") << QList<int>(8, Qt::Key_Down) << false;
}

void TstSyncEngineRun::aCodeBeingScannedHoldsTheNextPageBack()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, held);
    int applied = 0;
    Scanner scanner(keys, [&applied] { return applied; });
    const auto result = runThreeTagPagesAtOnce([&](int pages) {
        applied = pages;
        if (applied == 1) scanner.start();
    });

    QCOMPARE(result, (SyncRunResult{0, 3, 0}));
    const QList<int>& seen = scanner.seenAtKeys();
    QVERIFY2(!seen.isEmpty(), "no key was typed during the run");
    if (!held) {
        // The run goes on between them, and may end before the last.
        QVERIFY2(seen.last() > 1, "keys that type nothing held the next page back");
        return;
    }
    QStringList pages;
    for (const int count : seen)
        pages.append(QString::number(count));
    QVERIFY2(seen.last() == 1, qPrintable(QStringLiteral("pages were applied between two keys of the code (pages in at "
                                                         "each key: %1)")
                                              .arg(pages.join(QLatin1Char(' ')))));
    QCOMPARE(seen.size(), keys.size());
}

// Writes that make the database's log long (a large download's pages) are copied back off this
// thread before the next page: the run waits for it, and copying it back never becomes part of a
// page's commit.
void TstSyncEngineRun::theNextPageWaitsWhileALongLogIsCopiedBack()
{
    sqlite::Connection* db = nullptr;
    QObject context;
    QElapsedTimer sinceLongLog;
    std::optional<bool> askedAtSecondPage;
    qint64 waited = 0;
    const auto result = runThreeTagPagesAtOnce(
        [&](int pages) {
            if (pages == 2) {
                askedAtSecondPage = WalCheckpointer::pauseAskedOnThisThread();
                waited = sinceLongLog.elapsed();
            }
            if (pages != 1) return;
            // Between the first and the second page, as another step of the till would.
            QMetaObject::invokeMethod(
                &context,
                [&] {
                    auto insert = db->prepare("INSERT INTO bulk (body) VALUES (zeroblob(3000))");
                    for (int commits = 0; commits < 100 && !WalCheckpointer::pauseAskedOnThisThread(); ++commits) {
                        db->immediateTransaction([&] {
                            for (int row = 0; row < 400; ++row)
                                insert.execute();
                        });
                    }
                    sinceLongLog.start();
                },
                Qt::QueuedConnection);
        },
        [&](EngineFixture& f) {
            db = &f.db.db();
            f.db.exec("CREATE TABLE bulk (id INTEGER PRIMARY KEY, body BLOB NOT NULL)");
        });

    QCOMPARE(result, (SyncRunResult{0, 3, 0}));
    QVERIFY2(sinceLongLog.isValid(), "the long log was not written before the second page");
    QVERIFY(askedAtSecondPage.has_value());
    QVERIFY2(!*askedAtSecondPage || waited >= WalCheckpointer::longestPause.count(),
             qPrintable(QStringLiteral("the second page was applied %1 ms after the long log, before it was copied "
                                       "back")
                            .arg(waited)));
}

QTEST_GUILESS_MAIN(TstSyncEngineRun)
#include "tst_sync_engine_run.moc"
