// The upload of a terminal's backlog: 10,000 pending sales (3 lines and 2 tenders each) reconciled
// into the queue and drained to erp-sim on loopback in batches of 100, through the real store and
// HttpSyncApi, against a bare QNetworkAccessManager posting the very bodies that run sent, one
// after the other, to the same endpoint of a simulator in the same state. Both sides post to a
// fresh simulator each iteration, so every document is committed, never answered from the ledger.
//
// Also the cost of one reconcile with nothing pending on a database of 200,000 synchronised sales
// (600,000 lines, 400,000 tenders, their closed queue items): what every synchronisation run pays
// before it sends anything, the referential-integrity check included; and of the reconcile that
// queues 1,000 pending sales, the one transaction a run holds the till's thread for before it uploads.

#include "bench_support.h"
#include "support/fixed_session_client.h"

#include "core/api/erp_http_client.h"
#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "features/sync/application/sync_upload_run.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/data/sqlite_sync_storage.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator_thread.h"
#include "erp-sim/sync/sync_state.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace valtora;

namespace {

// Times the upload path and the reconcile step on seeded SQLite files, using a simulator that runs
// in its own thread. A seeded file is built once per scenario; the drain and the 1,000-sale
// reconcile work on a new copy in each iteration because they change the rows. The drain must run
// before the bare loop, since it records the request bodies that the bare loop replays. Building,
// checking and tearing down happen while the timer is paused or outside the loop, and a wrong
// count turns the result into an error instead of a time.
constexpr int pendingSales = 10000;
constexpr int runBacklogSales = 1000;
constexpr int syncedSales = 200000;
constexpr std::int64_t branchId = 3;
constexpr std::int64_t terminalId = 7;
// The number differs from the id on purpose of the schema's two columns: sales and config rows
// carry number 2, while the sync identity and the device registration use id 7.
constexpr std::int64_t terminalNo = 2;
// The same value goes into the config row, the closed queue items and the simulator's device
// registration, so a change here reaches all three.
const char* const deviceId = "bench-device";
const char* const refreshToken = "bench-sync-refresh-token";

// ---- Seeding: plain SQL in one transaction, the rows as the sales engine writes them ----------

void seedTerminal(sqlite::Connection& db)
{
    db.execute("INSERT INTO company (id, company_name) VALUES (1, 'Valtora Bench')");
    db.execute("INSERT INTO branch (id, branch_code, branch_name, company_id) VALUES (?, 'B03', 'Main', 1)",
               {branchId});
    db.execute("INSERT INTO curr_code (id, code) VALUES (1, 'ZAR')");
    db.execute("INSERT INTO pay_type (id, code, description) VALUES (1, 'CASH', 'Cash'), (2, 'CC', 'Credit card')");
    db.execute("INSERT INTO branch_terminal (id, branch_id, terminal_no, guid_branch_terminal, next_invoice, "
               "curr_code_id, sync_status, sync_version, server_version) VALUES (?, ?, ?, 'bt-guid', 1, 1, "
               "'SYNCED', 1, 1)",
               {terminalId, branchId, terminalNo});
    // The tenant name, host and port match those given to the simulator in Erp and to the client
    // in Terminal; the three places have to change together.
    db.execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, "
               "terminal_no) VALUES (1, 1, 'not-used', ?, 'tenant_db', 'db.internal', 5432, ?, ?)",
               {deviceId, branchId, terminalNo});
}

// `count` sales with 3 lines and 2 tenders: PENDING at version 1 as the till leaves them, or
// SYNCED at server version 1 with their closed queue items, as an acknowledged upload leaves them.
void seedSales(sqlite::Connection& db, int count, bool synced)
{
    const sqlite::Value status = synced ? "SYNCED" : "PENDING";
    const sqlite::Value source = synced ? "SYNC" : "TERMINAL";
    // An empty Value is stored as NULL: a pending sale has no server version yet.
    const sqlite::Value serverVersion = synced ? sqlite::Value(1) : sqlite::Value();
    db.immediateTransaction([&] {
        // Numbered parameters let one value fill two columns: ?2 is the header guid and also the
        // stem of transaction_uuid, so p-1-h gives p-1-h-uuid. The totals agree with the rows
        // below: three lines of 100 plus 15 VAT make 300, 45 and 345, and their profit and cost
        // make 120 and 180.
        auto header = db.prepare(
            "INSERT INTO invoice_header (invoice_no, transaction_uuid, type, status, date, shift_no, branch_id, "
            "terminal, employee_id, customer_id, first_name, surname, cell, total_bt, vat, total_at, profit, "
            "total_cost, created_by, guid_invoice_header, sync_status, sync_version, server_version, "
            "last_modified_source) VALUES (?1, ?2 || '-uuid', 'INV', 'PAID', '2024-05-01 10:00:00', 'S0302-0001', "
            "?3, ?4, 12, 0, 'Thandi', 'Mokoena', '0820000001', 300, 45, 345, 120, 180, 'cashier1', ?2, ?5, 1, ?6, "
            "?7)");
        auto line = db.prepare(
            "INSERT INTO invoice_detail (invoice_no, invoice_det_no, line, branch_id, terminal, product_id, vat_id, "
            "quantity, price, cost, total_bt, vat, total_at, profit, total_cost, guid_invoice_detail, sync_status, "
            "sync_version, last_modified_source) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, 1, 115, 60, 100, 15, 115, 40, "
            "60, ?7, ?8, 1, ?9)");
        // ?2 serves as both amount and curr_qty, which agree because the rate is 1. The two
        // tenders of 200 and 145 add up to the header's 345.
        auto tender = db.prepare(
            "INSERT INTO invoice_payment (invoice_payment_no, referrence, amount, invoice_no, pay_type, pay_type_id, "
            "branch_id, terminal, date, curr_code_id, curr_qty, rate, guid_invoice_payment, sync_status, "
            "sync_version, last_modified_source) VALUES (?1, '', ?2, ?3, ?4, ?5, ?6, ?7, '2024-05-01 10:00:00', 1, "
            "?2, 1, ?8, ?9, 1, ?10)");
        auto closed = db.prepare(
            "INSERT INTO sync_queue (table_name, record_id, record_guid, operation, payload, local_version, "
            "server_version, status, priority, idempotency_key, device_id, branch_id, completed_at) VALUES "
            "('invoice_header', ?1, ?2, 'INSERT', '{}', 1, 0, 'SYNCED', 70, ?3, ?4, ?5, '2024-05-01 10:05:00')");
        const std::string prefix = synced ? "s" : "p";
        for (int i = 1; i <= count; ++i) {
            const std::string number = std::to_string(i);
            // Pads the counter to seven digits, so pending sale 42 becomes INVB032Zp0000042. The
            // counter must not exceed seven digits: the subtraction is unsigned and would wrap to
            // a huge length. The largest count used here, 200,000, has six.
            const std::string invoiceNo = "INVB032Z" + prefix + std::string(7 - number.size(), '0') + number;
            const std::string guid = prefix + "-" + number;
            header.execute({invoiceNo, guid + "-h", branchId, terminalNo, status, serverVersion, source});
            // Has to be read before the line and tender inserts, which would replace the last row
            // id with their own.
            const std::int64_t headerId = db.lastInsertRowId();
            for (int l = 1; l <= 3; ++l) {
                line.execute({invoiceNo, invoiceNo + "-" + std::to_string(l), l, branchId, terminalNo, 500 + l,
                              guid + "-l" + std::to_string(l), status, source});
            }
            tender.execute(
                {invoiceNo + "-P1", 200, invoiceNo, "CASH", 1, branchId, terminalNo, guid + "-p1", status, source});
            tender.execute(
                {invoiceNo + "-P2", 145, invoiceNo, "CC", 2, branchId, terminalNo, guid + "-p2", status, source});
            // Pending sales get no queue item, so queueing them is left to the reconcile. For
            // synced sale 1 the item has the record guid s-1-h and the key bench-device:s-1.
            if (synced) closed.execute({headerId, guid + "-h", std::string(deviceId) + ":" + guid, deviceId, branchId});
        }
    });
}

// A provisioned operational database file holding the terminal and the sales.
QString seededDatabase(const QTemporaryDir& folder, const QString& name, int sales, bool synced)
{
    // The returned path is usable only as long as the caller's folder exists, because
    // QTemporaryDir removes its contents when destroyed.
    const QString path = folder.filePath(name);
    if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto database = OperationalDatabaseFactory(path).open();
    seedTerminal(database->connection());
    seedSales(database->connection(), sales, synced);
    // Moves anything still in the write-ahead log into the main file. The benchmarks copy only
    // that one file, so rows left in the log would be missing from the copies.
    database->connection().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return path;
}

// ---- erp-sim and the terminal's client ---------------------------------------------------------

// A simulator in its own thread that knows the device, and an access token it issued.
struct Erp {
    erpsim::ErpSimulatorThread thread;
    QString accessToken;

    Erp()
    {
        // The device is made known under its refresh token first, because the access token
        // requested after the start is issued against that same token.
        thread.state().addDevice(
            QString::fromLatin1(refreshToken),
            erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432});
        if (!thread.start()) throw std::runtime_error("erp-sim did not start");
        const auto issued = thread.state().issueAccessToken(QString::fromLatin1(refreshToken));
        if (!issued) throw std::runtime_error("erp-sim issued no access token");
        accessToken = issued->token;
        // Branch 3 and terminal 7 are the ids Terminal passes to prepareIdentity, so the uploading
        // side and the registration describe the same device.
        thread.simulator().sync().devices().registerDevice(
            {{QStringLiteral("deviceId"), QString::fromLatin1(deviceId)},
             {QStringLiteral("branchId"), static_cast<qint64>(branchId)},
             {QStringLiteral("terminalId"), static_cast<qint64>(terminalId)},
             {QStringLiteral("deviceName"), QStringLiteral("Bench terminal")},
             {QStringLiteral("platform"), QStringLiteral("linux")},
             {QStringLiteral("applicationVersion"), QStringLiteral("1.0.0")},
             {QStringLiteral("databaseVersion"), 1},
             {QStringLiteral("recoveryMode"), false}});
    }

    // Each Erp has its own simulator, so the count covers one iteration and can be compared
    // directly with the number of pending sales.
    int committed() { return static_cast<int>(thread.simulator().sync().uploads().documents().size()); }
};

// The terminal side of one drain: its database copied from the seeded file, the store and the API.
struct Terminal {
    // Declared first so that it is destroyed last, after the API, the store and the database that
    // has its file open in it.
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<SqliteSyncStorage> store;
    std::unique_ptr<HttpSyncApi> api;
    SyncDeviceIdentity identity;

    Terminal(const QString& seeded, Erp& erp)
    {
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(seeded, path)) throw std::runtime_error("cannot copy the seeded database");
        database = OperationalDatabaseFactory(path).open();
        store = std::make_unique<SqliteSyncStorage>(
            database->connection(), SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.test/api")));
        identity = store->device().prepareIdentity(branchId, terminalId);
        const QString token = erp.accessToken;
        // The client gets this simulator's address, token and CA certificate, so a Terminal
        // belongs to the Erp it was built with and cannot be carried over to the next one.
        std::shared_ptr<HttpClient> client = test::fixedSessionApiClient(
            erp.thread.baseUrl(), token,
            TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432}, {},
            {erp.thread.caCertificate()});
        api = std::make_unique<HttpSyncApi>(SyncRuntimeConfig{}, ErpApiClient(client), [](const QString&) {});
    }

    // Reads the first column of the first row, so the query must return at least one row; a
    // count(*) without grouping does.
    std::int64_t count(const std::string& sql) { return database->connection().query(sql).front().at(0).integer(); }
};

// waitFor does not come back from a task that throws; these tasks answer instead.
QCoro::Task<std::optional<SyncUploadResult>> drain(Terminal* terminal)
{
    try {
        co_return co_await runUploadPhase(terminal->store->uploadQueue(), terminal->store->journal(), *terminal->api,
                                          terminal->identity, "bench-run");
    } catch (const std::exception& e) {
        // The reason goes to stderr, and the empty result makes the caller's check fail, so a
        // failed upload is never reported as a time.
        std::fprintf(stderr, "upload failed: %s\n", e.what());
        co_return std::nullopt;
    }
}

// The request is copied into the coroutine, but the manager and the bodies are only pointed to and
// must outlive the task. The caller ensures this by blocking in waitFor until the task is done.
QCoro::Task<int> postBodies(QNetworkAccessManager* manager, QNetworkRequest request, const QList<QByteArray>* bodies)
{
    int acknowledged = 0;
    for (const QByteArray& body : *bodies) {
        QNetworkReply* reply = manager->post(request, body);
        // Waits for each answer before the next post, so there is never more than one request in
        // flight.
        co_await reply;
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        // The last argument turns parse exceptions off; a malformed answer comes back as a
        // discarded value. It is then skipped, its documents stay uncounted, and the caller's
        // comparison with the expected total fails.
        const auto json = nlohmann::ordered_json::parse(answer.constBegin(), answer.constEnd(), nullptr, false);
        if (json.is_discarded()) continue;
        const auto found = json.find("acknowledgements");
        if (found == json.end() || !found->is_array()) continue;
        for (const auto& acknowledgement : *found) {
            // Counts documents, not requests: an answer acknowledging 100 sales adds 100, and an
            // entry with a missing or different status adds nothing.
            if (acknowledgement.value("status", std::string()) == "SYNCED") ++acknowledged;
        }
    }
    co_return acknowledged;
}

// Shared by the drain and the bare loop and kept until the program ends, so that the seeded file
// and the captured bodies survive from one benchmark to the next.
struct Backlog {
    QTemporaryDir folder;
    QString seeded;
    // The upload bodies our drain sent, in order; the bare loop posts them again.
    QList<QByteArray> bodies;
};

Backlog& backlog()
{
    // Seeding runs on the first call only. Both benchmarks call backlog() ahead of their loops,
    // which keeps it out of the measured time.
    static Backlog instance = [] {
        Backlog b;
        b.seeded = seededDatabase(b.folder, QStringLiteral("pending.sqlite3"), pendingSales, false);
        return b;
    }();
    return instance;
}

void BM_SyncUploadDrain(benchmark::State& state)
{
    Backlog& b = backlog();
    for (auto _ : state) {
        state.PauseTiming();
        // The simulator comes first because the terminal's client needs its address and token.
        // Both are new in each iteration, since a drained database has nothing left to upload.
        auto erp = std::make_unique<Erp>();
        auto terminal = std::make_unique<Terminal>(b.seeded, *erp);
        state.ResumeTiming();

        const auto result = QCoro::waitFor(drain(terminal.get()));

        state.PauseTiming();
        const auto synced = terminal->count("SELECT count(*) FROM invoice_header WHERE sync_status = 'SYNCED'");
        // Three views must agree on 10,000: what the upload run reports, what the local database
        // marks as synced and what the simulator holds. A gap in one of them would mean the time
        // covers less or other work than claimed.
        if (!result || result->uploaded != pendingSales || synced != pendingSales || erp->committed() != pendingSales) {
            state.SkipWithError("the backlog was not drained exactly once");
            // SkipWithError only records the failure; the loop has to be left explicitly.
            break;
        }
        // Filled by the first successful iteration and then kept, so the bare loop replays one
        // run's requests and not those of all three iterations.
        if (b.bodies.isEmpty()) {
            for (const auto& entry : erp->thread.journal().entries(erpsim::Method::Post, erpsim::routes::syncUpload))
                b.bodies.append(entry.body);
        }
        // The client side goes before the server it talks to, and both go while the timer is still
        // paused.
        terminal.reset();
        erp.reset();
        state.ResumeTiming();
    }
    // Lets the report show documents per second in addition to the time per drain.
    state.SetItemsProcessed(state.iterations() * pendingSales);
}

void BM_BareNetworkAccessManagerSameBodies(benchmark::State& state)
{
    Backlog& b = backlog();
    // The list is empty when a filter selects this benchmark alone or when the drain failed its
    // check; without bodies there is nothing comparable to post.
    if (b.bodies.isEmpty()) {
        state.SkipWithError("no upload bodies were captured (run the drain first)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto erp = std::make_unique<Erp>();
        auto manager = std::make_unique<QNetworkAccessManager>();
        // Built again for each simulator, because the address, certificate and access token belong
        // to that instance; only the bodies are reused.
        const QNetworkRequest request = bench::bareErpRequest(erp->thread.baseUrl(), erpsim::routes::syncUpload,
                                                              erp->thread.caCertificate(), erp->accessToken);
        state.ResumeTiming();

        const int acknowledged = QCoro::waitFor(postBodies(manager.get(), request, &b.bodies));

        state.PauseTiming();
        if (acknowledged != pendingSales || erp->committed() != pendingSales) {
            state.SkipWithError("erp-sim did not commit every posted document");
            break;
        }
        manager.reset();
        erp.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * pendingSales);
}

// One large database for all iterations of the idle reconcile. The folder is declared first, so
// the file outlives the store and the connection that use it.
struct History {
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<SqliteSyncStorage> store;
    SyncDeviceIdentity identity;

    History()
    {
        database =
            OperationalDatabaseFactory(seededDatabase(folder, QStringLiteral("history.sqlite3"), syncedSales, true))
                .open();
        store = std::make_unique<SqliteSyncStorage>(
            database->connection(), SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.test/api")));
        identity = store->device().prepareIdentity(branchId, terminalId);
    }
};

void BM_ReconcileNothingPendingOn200kSyncedSales(benchmark::State& state)
{
    static History history;
    // Needs no capture because history is a static local. It runs once before and once after the
    // loop, never inside the timing.
    const auto queued = [] {
        return history.database->connection().query("SELECT count(*) FROM sync_queue").front().at(0).integer();
    };
    const auto before = queued();
    for (auto _ : state)
        history.store->uploadQueue().reconcilePendingRows(history.identity);
    // An unchanged row count shows that no iteration added queue items, which is also why the same
    // database can serve them all without being reset.
    if (queued() != before) state.SkipWithError("a reconcile with nothing pending queued something");
}

void BM_ReconcileThousandPendingSales(benchmark::State& state)
{
    // Seeded once for the whole benchmark. The initialiser of path uses folder, so folder has to
    // stay declared above it.
    static const struct Seeded {
        QTemporaryDir folder;
        QString path = seededDatabase(folder, QStringLiteral("run-backlog.sqlite3"), runBacklogSales, false);
    } seeded;
    for (auto _ : state) {
        state.PauseTiming();
        // A new copy for each iteration: after one reconcile the sales are already in the queue,
        // and a second pass over the same file would measure different work.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(seeded.path, path)) throw std::runtime_error("cannot copy the seeded database");
        auto database = OperationalDatabaseFactory(path).open();
        auto store = std::make_unique<SqliteSyncStorage>(
            database->connection(), SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.test/api")));
        const auto identity = store->device().prepareIdentity(branchId, terminalId);
        state.ResumeTiming();

        store->uploadQueue().reconcilePendingRows(identity);

        state.PauseTiming();
        const auto queued =
            database->connection().query("SELECT count(*) FROM sync_queue WHERE status = 'PENDING'").front().at(0);
        // The seeded file starts with no queue items, so 1,000 pending ones mean one per sale,
        // with no separate items for the lines and tenders.
        if (queued.integer() != runBacklogSales) {
            state.SkipWithError("the reconcile did not queue every pending sale once");
            break;
        }
        // The store works on the database's connection, so it is released first.
        store.reset();
        database.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * runBacklogSales);
}

// Registered ahead of the bare loop, which needs the captured bodies. The iterations are fixed at
// three because each one builds a whole simulator and terminal. Real time is used since much of
// the work is waiting for the network and the simulator's thread, which the calling thread's CPU
// time would not show.
BENCHMARK(BM_SyncUploadDrain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareNetworkAccessManagerSameBodies)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReconcileNothingPendingOn200kSyncedSales)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReconcileThousandPendingSales)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before the benchmarks run, because Qt's networking and QCoro::waitFor rely on
    // an event loop. In the ratio below, a bare loop of 4 seconds against a drain of 8 gives 0.5,
    // the lowest value accepted.
    QCoreApplication app(argc, argv);
    // The bare loop's time over ours is our documents per second over the bare loop's.
    return bench::runWithRatios(argc, argv,
                                {{"BM_BareNetworkAccessManagerSameBodies", "BM_SyncUploadDrain",
                                  ">= 0.5 (documents per second: ours over the bare loop's)"}});
}
