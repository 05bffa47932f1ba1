// The download of a large catalogue: 200,000 products paged from erp-sim on loopback (pages of
// 100, as a run asks for them) and applied through the real HttpSyncApi and store, each page in its
// own transaction with its checkpoint and journal rows, against a bare prepared-statement insert of
// the same rows into the same table in one transaction.
//
// Besides the mean times, the drain reports the longest single page application: the store works on
// the application's one thread, so that is the longest the screen can stall on a page. As in the
// engine, each page is applied on a turn of the event loop of its own, where the run also waits
// (without holding the thread) while a long log is copied back.

#include "bench_support.h"
#include "support/fixed_session_client.h"

#include "core/api/erp_http_client.h"
#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "features/sync/application/sync_event_loop_turn.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/data/sqlite_sync_storage.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator_thread.h"
#include "erp-sim/sync/sync_state.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace valtora;

namespace {

constexpr int catalogueProducts = 200000;
const char* const refreshToken = "bench-download-refresh-token";
const char* const deviceId = "bench-download-device";

// One simulator for the whole run, seeded once with the large catalogue: pages are reads, so every
// iteration downloads the same rows.
struct Erp {
    erpsim::ErpSimulatorThread thread;
    erpsim::DemoCatalogue catalogue;
    QString accessToken;

    Erp()
    {
        thread.state().addDevice(
            QString::fromLatin1(refreshToken),
            erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432});
        if (!thread.start()) throw std::runtime_error("erp-sim did not start");
        // Seeded in the simulator's own thread: the ERP's tables live in its memory, as they would in
        // the ERP's process, not in the heap of the thread that downloads and applies them.
        thread.run([this](erpsim::ErpSimulator& simulator) {
            catalogue = erpsim::seedDemoCatalogue(simulator.sync(),
                                                  erpsim::DemoCatalogueOptions{.products = catalogueProducts});
        });
        const auto issued = thread.state().issueAccessToken(QString::fromLatin1(refreshToken));
        if (!issued) throw std::runtime_error("erp-sim issued no access token");
        accessToken = issued->token;
    }
};

Erp& erp()
{
    static Erp instance;
    return instance;
}

std::shared_ptr<HttpClient> apiClient(Erp& sim)
{
    const QString token = sim.accessToken;
    return test::fixedSessionApiClient(
        sim.thread.baseUrl(), token,
        TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432}, {},
        {sim.thread.caCertificate()});
}

// A provisioned terminal database: the setup catalogue from erp-sim, the config row of the first
// demo terminal and its prepared identity, as registration leaves a terminal.
struct Terminal {
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<SqliteSyncStorage> store;
    std::unique_ptr<HttpSyncApi> api;
    SyncDeviceIdentity identity;
};

QCoro::Task<void> provision(Terminal* terminal, Erp* sim)
{
    const QString path = terminal->folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
    if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    terminal->database = OperationalDatabaseFactory(path).open();
    auto& db = terminal->database->connection();
    terminal->store =
        std::make_unique<SqliteSyncStorage>(db, SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.test/api")));
    terminal->api =
        std::make_unique<HttpSyncApi>(SyncRuntimeConfig{}, ErpApiClient(apiClient(*sim)), [](const QString&) {});
    const auto setup = co_await terminal->api->terminalBootstrap(deviceId);
    terminal->store->terminalSetup().applyTerminalBootstrap(deviceId, setup);
    const auto& demoTerminal = sim->catalogue.terminals.front();
    db.execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, "
               "terminal_no) VALUES (1, 1, 'not-used', ?, 'tenant_db', 'db.internal', 5432, ?, ?)",
               {deviceId, static_cast<std::int64_t>(demoTerminal.branchId),
                static_cast<std::int64_t>(demoTerminal.terminalNo)});
    terminal->identity = terminal->store->device().prepareIdentity(demoTerminal.branchId, demoTerminal.id);
}

struct DrainOutcome {
    std::int64_t rows = 0;
    double longestPageMs = 0;
    // Where the time went: waiting for pages (erp-sim, loopback HTTPS, parsing) and applying them.
    double fetchMs = 0;
    double applyMs = 0;
};

// The engine's page loop for one table: ask from the cursor, ask for the next page while this one
// is applied, follow the next cursor.
QCoro::Task<std::optional<DrainOutcome>> drainProducts(Terminal* terminal)
{
    try {
        DrainOutcome outcome;
        std::string cursor = terminal->store->inbound().checkpointFor("product");
        terminal->store->inbound().markCheckpointStarted("product");
        QElapsedTimer clock;
        std::optional<QCoro::Task<SyncChangePage>> ahead;
        for (;;) {
            clock.start();
            std::optional<QCoro::Task<SyncChangePage>> asked = std::move(ahead);
            ahead.reset();
            const auto page = asked ? co_await std::move(*asked)
                                    : co_await terminal->api->changes(terminal->identity, "product", cursor);
            // Only the wait that applying did not cover.
            outcome.fetchMs += clock.nsecsElapsed() / 1e6;
            if (page.hasMore && page.nextCursor != cursor)
                ahead.emplace(terminal->api->changes(terminal->identity, "product", page.nextCursor));
            // The page is applied on a turn of its own, as the engine does.
            co_await nextEventLoopTurn();
            clock.start();
            terminal->store->inbound().applyInboundPage("product", page, terminal->identity, false,
                                                        std::string("bench-run"));
            const double pageMs = clock.nsecsElapsed() / 1e6;
            outcome.applyMs += pageMs;
            outcome.longestPageMs = std::max(outcome.longestPageMs, pageMs);
            outcome.rows += static_cast<std::int64_t>(page.changes.size());
            if (!page.hasMore) break;
            if (page.nextCursor == cursor) throw std::runtime_error("the cursor did not advance");
            cursor = page.nextCursor;
        }
        co_return outcome;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "download failed: %s\n", e.what());
        co_return std::nullopt;
    }
}

QCoro::Task<bool> provisioned(Terminal* terminal, Erp* sim)
{
    try {
        co_await provision(terminal, sim);
        co_return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "provisioning failed: %s\n", e.what());
        co_return false;
    }
}

double longestPageMs = 0;

void BM_SyncDownloadProducts(benchmark::State& state)
{
    Erp& sim = erp();
    double fetchMs = 0;
    double applyMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto terminal = std::make_unique<Terminal>();
        if (!QCoro::waitFor(provisioned(terminal.get(), &sim))) {
            state.SkipWithError("the terminal could not be provisioned");
            break;
        }
        state.ResumeTiming();

        const auto outcome = QCoro::waitFor(drainProducts(terminal.get()));

        state.PauseTiming();
        const auto stored =
            terminal->database->connection().query("SELECT count(*) FROM product").front().at(0).integer();
        if (!outcome || outcome->rows != catalogueProducts || stored != catalogueProducts) {
            state.SkipWithError("the catalogue was not downloaded whole");
            break;
        }
        longestPageMs = std::max(longestPageMs, outcome->longestPageMs);
        state.counters["longest_page_ms"] = outcome->longestPageMs;
        fetchMs += outcome->fetchMs;
        applyMs += outcome->applyMs;
        terminal.reset();
        state.ResumeTiming();
    }
    state.counters["fetch_ms"] = benchmark::Counter(fetchMs, benchmark::Counter::kAvgIterations);
    state.counters["apply_ms"] = benchmark::Counter(applyMs, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * catalogueProducts);
}

// The same product rows, with the columns the terminal's table has, in the order the ERP sends them.
struct BareRows {
    std::vector<std::string> columns;
    std::vector<std::vector<sqlite::Value>> rows;
};

sqlite::Value bareValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return sqlite::Value(static_cast<std::int64_t>(value.toBool() ? 1 : 0));
    case QJsonValue::Double: {
        const double number = value.toDouble();
        const auto whole = static_cast<std::int64_t>(number);
        if (static_cast<double>(whole) == number) return sqlite::Value(whole);
        return sqlite::Value(number);
    }
    case QJsonValue::String:
        return sqlite::Value(value.toString().toStdString());
    case QJsonValue::Array:
    case QJsonValue::Object:
        return sqlite::Value(
            QJsonDocument(value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                .toJson(QJsonDocument::Compact)
                .toStdString());
    default:
        return sqlite::Value();
    }
}

BareRows& bareRows(sqlite::Connection& db)
{
    static BareRows instance = [&db] {
        BareRows bare;
        std::vector<std::string> tableColumns;
        for (const auto& row : db.query("SELECT name FROM pragma_table_info('product')"))
            tableColumns.push_back(row.at(0).text());
        const auto products = erp().thread.simulator().sync().rows(QStringLiteral("product"));
        if (products.isEmpty()) throw std::runtime_error("erp-sim holds no products");
        for (const QString& key : products.front().payload.keys()) {
            const std::string name = key.toStdString();
            if (std::find(tableColumns.begin(), tableColumns.end(), name) != tableColumns.end())
                bare.columns.push_back(name);
        }
        bare.rows.reserve(static_cast<std::size_t>(products.size()));
        for (const auto& product : products) {
            std::vector<sqlite::Value> values;
            values.reserve(bare.columns.size());
            for (const auto& column : bare.columns)
                values.push_back(bareValue(product.payload.value(QString::fromStdString(column))));
            bare.rows.push_back(std::move(values));
        }
        return bare;
    }();
    return instance;
}

void BM_BarePreparedInsertSameRows(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bare.sqlite3"));
        if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) {
            state.SkipWithError("no schema asset");
            break;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        auto database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        const BareRows& bare = bareRows(db);
        std::string sql = "INSERT INTO product (";
        std::string marks;
        for (std::size_t i = 0; i < bare.columns.size(); ++i) {
            sql += (i ? ", " : "") + SyncSchema::identifier(bare.columns[i]);
            marks += i ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        state.ResumeTiming();

        db.immediateTransaction([&] {
            auto insert = db.prepare(sql);
            for (const auto& row : bare.rows)
                insert.execute(row);
        });

        state.PauseTiming();
        if (db.query("SELECT count(*) FROM product").front().at(0).integer() != catalogueProducts) {
            state.SkipWithError("the bare insert lost rows");
            break;
        }
        database.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * catalogueProducts);
}

BENCHMARK(BM_SyncDownloadProducts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BarePreparedInsertSameRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Rows per second of ours against the bare insert is the inverse of this time ratio: a time
    // ratio of at most 3.33 is a throughput of at least 0.3 of the bare insert.
    const int status = valtora::bench::runWithRatios(
        argc, argv, {{"BM_SyncDownloadProducts", "BM_BarePreparedInsertSameRows", "<= 3.33"}});
    std::printf("longest page application on the application thread: %.1f ms (target < 50 ms)\n", longestPageMs);
    return status;
}
