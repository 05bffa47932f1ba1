// Transfers: the local copy of a sent transfer of 200 lines (the store's saveSentIbt: tag deletes,
// a lookup and a write per row, the read-back) against bare prepared inserts of the same rows in
// one transaction; and the history of 50,000 transfers paged from erp-sim through the real ERP
// transfer client, with the process's peak memory, against the same pages fetched by a bare
// QNetworkAccessManager with each answer parsed and its items counted.

#include "bench_support.h"
#include "support/fixed_session_client.h"

#include "core/api/erp_http_client.h"
#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "core/support/decimal.h"
#include "features/ibt/data/http_online_ibt_repository.h"
#include "features/ibt/data/sqlite_local_ibt_repository.h"

#include "erp-sim/erp_simulator_thread.h"
#include "erp-sim/ibt/ibt_state.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using namespace valtora;

namespace {

// The bare insert writes its line count and totals as literals, so changing this number means
// changing 200, 5994, 899.1 and 6893.1 there too.
constexpr int sentLines = 200;
constexpr int historyTransfers = 50000;
const char* const refreshToken = "bench-ibt-refresh-token";

// The folder is declared before the database, so it is destroyed after it and the file is closed
// before its directory is removed.
struct Database {
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;

    Database()
    {
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
        // The copied schema file may have inherited read-only permissions, and both benchmarks
        // write to it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        database = OperationalDatabaseFactory(path).open();
    }
};

// Branch 10 is also the sending branch of the transfers seeded in the simulator and of the bare
// history query, so the three must agree for the history to be found.
TerminalRegistration terminal()
{
    return TerminalRegistration{.id = 20, .branchId = 10, .branchName = QStringLiteral("Main"), .terminalNo = 2};
}

// The transfer is built in full before timing starts. Its values are the ones the bare insert
// spells out in SQL, so the two have to be edited together.
CreateIbtCommand command()
{
    CreateIbtCommand out;
    out.terminal = terminal();
    out.employee = LocalEmployee{5, QStringLiteral("thandi"), QStringLiteral("Thandi")};
    out.shift.shiftNo = QStringLiteral("SFT-1");
    out.shift.branchId = 10;
    out.shift.terminalNo = 2;
    out.destinationBranchId = 11;
    for (int n = 1; n <= sentLines; ++n) {
        IbtProduct product;
        product.id = n;
        product.ean = QStringLiteral("60090148%1").arg(n, 5, 10, QLatin1Char('0'));
        product.description = QStringLiteral("Product %1").arg(n);
        product.cost = *Decimal::parse("9.99");
        product.price = *Decimal::parse("19.99");
        product.vatPerc = Decimal::fromInt(15);
        product.vatId = 1;
        // Three pieces at a cost of 9.99 make 29.97 a line, the figure the bare detail insert
        // stores before VAT.
        IbtDraftLine line{product, Decimal::fromInt(3), std::nullopt};
        if (n % 10 == 0)
            line.tag = IbtRfidTag{n, QStringLiteral("E2801170%1").arg(n, 16, 10, QLatin1Char('0')), n, QString()};
        out.lines.append(line);
    }
    return out;
}

void BM_SaveSentIbt(benchmark::State& state)
{
    const CreateIbtCommand sent = command();
    for (auto _ : state) {
        // Each iteration gets a new database, made with the clock stopped, so the same transfer
        // number can be stored again without meeting the rows of the iteration before.
        state.PauseTiming();
        Database db;
        SqliteLocalIbtRepository store(*db.database);
        state.ResumeTiming();

        const IbtRecord stored = store.storeSent(sent, QStringLiteral("IBT-BENCH"), std::nullopt);

        // The check on the returned record is kept out of the measured time. It counts the lines
        // that came back, so a partly stored transfer stops the benchmark and does not pass as a
        // fast one.
        state.PauseTiming();
        if (stored.lines.size() != sentLines) {
            state.SkipWithError("the transfer was not stored whole");
            break;
        }
        state.ResumeTiming();
    }
    // The rate is counted in transfer lines, not transfers, so it can be read as the cost per row.
    state.SetItemsProcessed(state.iterations() * sentLines);
}

// The same header and lines, the same column values, written with two prepared inserts.
void BM_BareInsertSameRows(benchmark::State& state)
{
    const CreateIbtCommand sent = command();
    for (auto _ : state) {
        state.PauseTiming();
        Database db;
        auto& connection = db.database->connection();
        state.ResumeTiming();

        // One transaction spans the header and all 200 lines, so the bare side pays for a single
        // commit.
        connection.immediateTransaction([&] {
            // The totals follow from the lines: 200 times 29.97 is 5994, VAT at 15 percent is
            // 899.1, and together they make 6893.1.
            connection.execute(
                "INSERT INTO ibt_header (shift_no, branch_id, branch_to, terminal, date, created_by, updated_by, "
                "updated_at, ibt_no, type, lines, confirmed, total_bt, vat, total_at, reference, jparams, sync_status, "
                "last_modified_source, last_synced_at, sync_error) VALUES ('SFT-1', 10, 11, 2, "
                "'2026-03-01T08:00:00.000Z', 'thandi', 'thandi', '2026-03-01T08:00:00.000Z', 'IBT-BENCH', 'IBT', 200, "
                "0, "
                "'5994', '899.1', '6893.1', '', '{}', 'SYNCED', 'SYNC', '2026-03-01T08:00:00.000Z', NULL)");
            // The id is read before the first detail insert, because each later insert replaces
            // the connection's last row id.
            const std::int64_t header = connection.lastInsertRowId();
            // The statement is compiled once and run 200 times. Columns that are equal on every
            // line are literals, so seven values are left to bind.
            auto insert = connection.prepare(
                "INSERT INTO ibt_detail (shift_no, branch_id, branch_to, terminal, date, created_by, updated_by, "
                "updated_at, ibt_no, ibt_detail_no, line, product_id, ean, description, quantity, cost, price, "
                "total_bt, "
                "vat, total_at, vat_id, rfidtag_id, confirmed, ibt_header_id, sync_status, last_modified_source, "
                "last_synced_at, sync_error) VALUES ('SFT-1', 10, 11, 2, '2026-03-01T08:00:00.000Z', 'thandi', "
                "'thandi', '2026-03-01T08:00:00.000Z', 'IBT-BENCH', ?, ?, ?, ?, ?, '3', '9.99', '19.99', '29.97', "
                "'4.5', '34.47', 1, ?, 0, ?, 'SYNCED', 'SYNC', '2026-03-01T08:00:00.000Z', NULL)");
            int n = 0;
            for (const IbtDraftLine& line : sent.lines) {
                ++n;
                // The values follow the order of the placeholders: detail number, line, product
                // id, ean, description, tag id and header id. Inserting a column in the SQL shifts
                // this list.
                insert.execute({"IBT-BENCH-" + std::to_string(n), n, static_cast<long long>(line.product.id),
                                line.product.ean.toStdString(), line.product.description.toStdString(),
                                line.tag ? sqlite::Value(static_cast<long long>(line.tag->id)) : sqlite::Value(),
                                static_cast<long long>(header)});
                // A stepped SQLite statement has to be reset before it can be run with the next
                // line's values.
                insert.reset();
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * sentLines);
}

struct Erp {
    erpsim::ErpSimulatorThread thread;
    QString accessToken;

    // The device is registered first, then the thread is started, the transfers are added and a
    // token is issued. A simulator that fails to start or to issue a token throws, so no history
    // is read against it.
    Erp()
    {
        thread.state().addDevice(
            QString::fromLatin1(refreshToken),
            erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432});
        if (!thread.start()) throw std::runtime_error("erp-sim did not start");
        // The seeding is handed to the simulator's thread object as a function and not done on its
        // state from here.
        thread.run([](erpsim::ErpSimulator& simulator) {
            for (int n = 1; n <= historyTransfers; ++n) {
                simulator.ibt().putTransfer(
                    QJsonObject{{QStringLiteral("ibtNo"), QStringLiteral("IBT-%1").arg(n)},
                                {QStringLiteral("shiftNo"), QStringLiteral("SFT-1")},
                                {QStringLiteral("branchFromId"), 10},
                                {QStringLiteral("branchToId"), 11},
                                {QStringLiteral("date"), QStringLiteral("2026-02-01T08:00:00Z")},
                                {QStringLiteral("lines"), 3},
                                {QStringLiteral("confirmed"), n % 2 == 0},
                                {QStringLiteral("totalBt"), QStringLiteral("104.5")},
                                {QStringLiteral("vat"), QStringLiteral("15.68")},
                                {QStringLiteral("totalAt"), QStringLiteral("120.18")}});
            }
        });
        // The token is issued straight from the simulator's state, so neither history benchmark
        // goes through a device sign-in.
        const auto issued = thread.state().issueAccessToken(QString::fromLatin1(refreshToken));
        if (!issued) throw std::runtime_error("erp-sim issued no access token");
        accessToken = issued->token;
    }
};

// One erp-sim with the 50,000 transfers, shared by the history and its bare baseline.
Erp& sharedErp()
{
    // Seeding 50,000 transfers is slow, so it happens once, on the first call, which both callers
    // make ahead of their timed loops.
    static Erp instance;
    return instance;
}

// A failure is printed and turned into -1, which can never equal the expected count. Letting the
// exception out would leave QCoro::waitFor waiting.
QCoro::Task<qsizetype> loadHistory(HttpOnlineIbtRepository* repository)
{
    try {
        co_return (co_await repository->loadHistory(terminal())).size();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "history failed: %s\n", e.what());
        co_return -1;
    }
}

// Linux reports ru_maxrss in kilobytes, hence the division by 1024. The figure is the highest
// value since the process started and does not fall when memory is freed.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LoadHistory50000(benchmark::State& state)
{
    Erp& erp = sharedErp();
    Database db;
    SqliteLocalIbtRepository store(*db.database);
    // The local store fills two of the repository's roles and also answers the slip printer
    // lookup. The lambda holds it by reference, so the store is declared before the repository and
    // outlives it.
    HttpOnlineIbtRepository repository(
        ErpApiClient(test::fixedSessionApiClient(
            erp.thread.baseUrl(), erp.accessToken,
            TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432}, {},
            {erp.thread.caCertificate()})),
        store, store, [&store](const TerminalRegistration& t) { return store.loadSlipPrinter(t); });
    for (auto _ : state) {
        if (QCoro::waitFor(loadHistory(&repository)) != historyTransfers) {
            state.SkipWithError("the history was not read whole");
            break;
        }
    }
    // The peak belongs to the whole process, so it includes the simulator with its 50,000
    // transfers and whatever ran earlier, not just the loaded list.
    state.counters["peak_rss_mb"] = peakMegabytes();
    state.SetItemsProcessed(state.iterations() * historyTransfers);
}

// The same pages as the history reads them (1,000 transfers a page, until the total is reached),
// each answer parsed and its items counted, and nothing more.
QCoro::Task<qsizetype> bareHistoryPages(QNetworkAccessManager* manager, QNetworkRequest request)
{
    qsizetype read = 0;
    // Pages count from 1. With 1,000 transfers a page, the running count reaches 50,000 after page
    // 50 and the loop ends without asking for a 51st.
    for (int page = 1;; ++page) {
        QUrl url = request.url();
        // Setting the query replaces the previous one, so the page number of the last round does
        // not linger in the address.
        url.setQuery(QStringLiteral("branchFromId=10&page=%1&pageSize=1000").arg(page));
        request.setUrl(url);
        QNetworkReply* reply = manager->get(request);
        co_await reply;
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        const auto json = nlohmann::ordered_json::parse(answer.constBegin(), answer.constEnd(), nullptr, false);
        // An answer that is not JSON or has no item array gives -1, so the caller sees a wrong
        // count and not an exception.
        if (json.is_discarded() || !json.contains("items") || !json["items"].is_array()) co_return -1;
        const auto items = json["items"].size();
        read += static_cast<qsizetype>(items);
        // An empty page also ends the loop, which would otherwise go on for ever if the total
        // promised more than the pages deliver. A missing total is read as 0 and stops after the
        // current page.
        if (items == 0 || read >= json.value("total", qsizetype(0))) break;
    }
    co_return read;
}

void BM_BareHistoryPages(benchmark::State& state)
{
    Erp& erp = sharedErp();
    QNetworkAccessManager manager;
    // The address and headers are prepared once, and the coroutine puts its own page query on a
    // copy.
    const QNetworkRequest request =
        bench::bareErpRequest(erp.thread.baseUrl(), QStringLiteral("/api/ibt/history"), erp.thread.caCertificate(),
                              erp.accessToken);
    for (auto _ : state) {
        if (QCoro::waitFor(bareHistoryPages(&manager, request)) != historyTransfers) {
            state.SkipWithError("the bare pages did not hold every transfer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * historyTransfers);
}

// Wall-clock time is used for all four, because CPU time of the benchmark thread would leave out
// waiting for the disk or for the simulator's thread.
BENCHMARK(BM_SaveSentIbt)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_BareInsertSameRows)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
// Benchmarks run in the order they are registered, so the peak memory is read here before the bare
// pages are fetched.
BENCHMARK(BM_LoadHistory50000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareHistoryPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

// The application object comes first, since the databases and the simulator are created inside the
// benchmark bodies and the network calls need its event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return valtora::bench::runWithRatios(argc, argv, {{"BM_SaveSentIbt", "BM_BareInsertSameRows", "<= 3"},
                                                  {"BM_LoadHistory50000", "BM_BareHistoryPages", "<= 2.5"}});
}
