// The till while a synchronisation runs: a cashier scans through the real sale screen while one
// run of the real engine uploads 1,000 pending sales (3 lines, 2 tenders each) and downloads the
// 20,000 products of erp-sim's catalogue again (their checkpoint set back, so every row is a
// changed row), over loopback HTTPS on the application's one thread. The terminal is provisioned
// from erp-sim (terminal setup and a first full run, untimed), as a registered terminal is.
//
// Reported: scan-to-line median and 99th percentile during the run against the same scans with no
// run (the quiet figure); the longest stall of the UI thread during each (the lateness of a 1 ms
// timer); the upload's documents per second during the run against a bare QNetworkAccessManager
// posting the same bodies to a fresh erp-sim. A cashier scans about once a second; the cadence
// here is one scan every 100 ms, so that a run of a few seconds holds enough scans for a 99th
// percentile.

#include "bench_support.h"
#include "bench_till.h"
#include "bench_till_screen.h"
#include "support/fixed_session_client.h"

#include "core/api/erp_http_client.h"
#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "features/access/data/sqlite_local_access_repository.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/data/http_sync_api.h"
#include "features/sync/data/sqlite_sync_storage.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"

#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator_thread.h"
#include "erp-sim/sync/sync_state.h"

#include <QApplication>
#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace valtora;

namespace valtora::bench {

namespace {

constexpr int catalogueProducts = 20000;
constexpr int pendingSales = 1000;
constexpr int scanCadenceMs = 100;
// With scans due every 100 ms, the last quiet one is due at 5,900 ms. Of 60 values, percentile
// takes index 60 * 99 / 100 = 59 for the 99th, so the quiet p99 is the slowest quiet scan.
constexpr int quietScans = 60;
const char* const refreshToken = "bench-till-refresh-token";
const char* const deviceId = "bench-till-device";

// An erp-sim on its own thread that knows one device and has issued it an access token. measure
// seeds it with the catalogue; the bare benchmark makes one without for each iteration, since it
// only posts documents.
struct Erp {
    erpsim::ErpSimulatorThread thread;
    erpsim::DemoCatalogue catalogue;
    QString accessToken;

    explicit Erp(bool seedCatalogue)
    {
        // The device is added under the same refresh token that the access token is issued for
        // below, so this has to come first.
        thread.state().addDevice(
            QString::fromLatin1(refreshToken),
            erpsim::ErpSimTenant{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432});
        if (!thread.start()) throw std::runtime_error("erp-sim did not start");
        if (seedCatalogue) {
            thread.run([this](erpsim::ErpSimulator& simulator) {
                catalogue = erpsim::seedDemoCatalogue(simulator.sync(),
                                                      erpsim::DemoCatalogueOptions{.products = catalogueProducts});
            });
        }
        const auto issued = thread.state().issueAccessToken(QString::fromLatin1(refreshToken));
        if (!issued) throw std::runtime_error("erp-sim issued no access token");
        accessToken = issued->token;
    }

    // Registers the till under the device id that provision sends for its bootstrap. measure calls
    // it before provisioning, and the bare benchmark calls it with the same branch and terminal
    // ids before it posts the captured bodies.
    void registerDevice(qint64 branchId, qint64 terminalId)
    {
        thread.simulator().sync().devices().registerDevice(
            {{QStringLiteral("deviceId"), QString::fromLatin1(deviceId)},
             {QStringLiteral("branchId"), branchId},
             {QStringLiteral("terminalId"), terminalId},
             {QStringLiteral("deviceName"), QStringLiteral("Bench till")},
             {QStringLiteral("platform"), QStringLiteral("linux")},
             {QStringLiteral("applicationVersion"), QStringLiteral("1.0.0")},
             {QStringLiteral("databaseVersion"), 1},
             {QStringLiteral("recoveryMode"), false}});
    }

    int committed() { return static_cast<int>(thread.simulator().sync().uploads().documents().size()); }
};

// Reads the first column of the first row. No row and a NULL both throw, so a missing pay type or
// VAT row stops the benchmark instead of seeding sales with a made-up id.
std::int64_t integer(sqlite::Connection& db, const std::string& sql, const sqlite::Params& params = {})
{
    const auto rows = db.query(sql, params);
    if (rows.empty() || rows.front().at(0).isNull()) throw std::runtime_error("no value: " + sql);
    return rows.front().at(0).integer();
}

// `count` sales as the till leaves them, PENDING at version 1, on rows the terminal downloaded.
void seedPendingSales(sqlite::Connection& db, const TerminalRegistration& terminal, std::int64_t employeeId)
{
    const std::int64_t cashId = integer(db, "SELECT id FROM pay_type WHERE cash_payment = 1 AND deleted_at IS NULL "
                                            "ORDER BY id LIMIT 1");
    const std::int64_t cardId =
        integer(db, "SELECT id FROM pay_type WHERE upper(code) = 'CC' AND deleted_at IS NULL ORDER BY id LIMIT 1");
    const std::int64_t currency = integer(db, "SELECT curr_code_id FROM branch_terminal WHERE id = ?", {terminal.id});
    const std::int64_t vat = integer(db, "SELECT id FROM vat WHERE deleted_at IS NULL ORDER BY id LIMIT 1");
    std::vector<std::int64_t> products;
    // Products 101 to 600 in id order. The scanned barcodes skip at least the first 1,000
    // products, so no product is both in a seeded sale and scanned.
    for (const auto& row : db.query("SELECT id FROM product WHERE deleted_at IS NULL ORDER BY id LIMIT 500 OFFSET 100"))
        products.push_back(row.at(0).integer());
    // Three is the least that gives the three lines of a sale different products, see the index
    // below.
    if (products.size() < 3) throw std::runtime_error("the terminal holds too few products");
    // One transaction for all 6,000 rows (a header, three lines and two tenders for each of 1,000
    // sales), which spares a commit per row. The statements are prepared once and executed again
    // with new values.
    db.immediateTransaction([&] {
        // The fixed totals are the sums of the three lines below: 3 * 100 = 300 before tax, 3 * 15
        // = 45 VAT, 3 * 115 = 345 with tax, 3 * 60 = 180 cost and 3 * 40 = 120 profit. Change a
        // line's amounts and these must follow. ?2 is bound once and serves both the guid and,
        // with '-uuid' added, the transaction's uuid.
        auto header = db.prepare(
            "INSERT INTO invoice_header (invoice_no, transaction_uuid, type, status, date, shift_no, branch_id, "
            "terminal, employee_id, customer_id, first_name, surname, cell, total_bt, vat, total_at, profit, "
            "total_cost, created_by, guid_invoice_header, sync_status, sync_version, last_modified_source) VALUES "
            "(?1, ?2 || '-uuid', 'INV', 'PAID', '2024-05-01 10:00:00', 'S-BENCH-0001', ?3, ?4, ?5, 0, 'Thandi', "
            "'Mokoena', '0820000001', 300, 45, 345, 120, 180, 'cashier1', ?2, 'PENDING', 1, 'TERMINAL')");
        auto line = db.prepare(
            "INSERT INTO invoice_detail (invoice_no, invoice_det_no, line, branch_id, terminal, product_id, vat_id, "
            "quantity, price, cost, total_bt, vat, total_at, profit, total_cost, guid_invoice_detail, sync_status, "
            "sync_version, last_modified_source) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, 115, 60, 100, 15, 115, 40, "
            "60, ?8, 'PENDING', 1, 'TERMINAL')");
        // ?2 is both the amount and the currency quantity, which agree because the rate is fixed
        // at 1.
        auto tender = db.prepare(
            "INSERT INTO invoice_payment (invoice_payment_no, referrence, amount, invoice_no, pay_type, pay_type_id, "
            "branch_id, terminal, date, curr_code_id, curr_qty, rate, guid_invoice_payment, sync_status, "
            "sync_version, last_modified_source) VALUES (?1, '', ?2, ?3, ?4, ?5, ?6, ?7, '2024-05-01 10:00:00', ?8, "
            "?2, 1, ?9, 'PENDING', 1, 'TERMINAL')");
        for (int i = 1; i <= pendingSales; ++i) {
            const std::string number = std::to_string(i);
            // Pads to seven digits: sale 1 is INVBENCHZ0000001 and sale 1,000 is INVBENCHZ0001000.
            // The count must stay within seven digits, because 7 - size() is unsigned and would
            // wrap round.
            const std::string invoiceNo = "INVBENCHZ" + std::string(7 - number.size(), '0') + number;
            const std::string guid = "till-bench-" + number;
            header.execute({invoiceNo, guid + "-h", terminal.branchId, terminal.terminalNo, employeeId});
            for (int l = 1; l <= 3; ++l) {
                // Takes three neighbouring products and wraps at the end of the list. With 500
                // products, sale 1 takes indexes 4, 5 and 6, and sale 166 takes 499, 0 and 1.
                line.execute({invoiceNo, invoiceNo + "-" + std::to_string(l), l, terminal.branchId, terminal.terminalNo,
                              products[(i * 3 + l) % products.size()], vat, guid + "-l" + std::to_string(l)});
            }
            // The two tenders, 200 in cash and 145 by card, add up to the header's 345.
            tender.execute({invoiceNo + "-P1", 200, invoiceNo, "CASH", cashId, terminal.branchId, terminal.terminalNo,
                            currency, guid + "-p1"});
            tender.execute({invoiceNo + "-P2", 145, invoiceNo, "CC", cardId, terminal.branchId, terminal.terminalNo,
                            currency, guid + "-p2"});
        }
    });
}

// Posts the bodies one after another, each after the answer to the one before, and returns how
// many documents were acknowledged as SYNCED. The manager and the list are held by pointer across
// the suspensions, so the caller has to keep both alive until the task ends.
QCoro::Task<int> postBodies(QNetworkAccessManager* manager, QNetworkRequest request, const QList<QByteArray>* bodies)
{
    int acknowledged = 0;
    for (const QByteArray& body : *bodies) {
        QNetworkReply* reply = manager->post(request, body);
        co_await reply;
        const QByteArray answer = reply->readAll();
        // The body has been read by now. deleteLater leaves the deletion to the event loop,
        // because the coroutine may have been resumed from within a signal of this very reply.
        reply->deleteLater();
        // With exceptions turned off, a malformed answer comes back as a discarded value. Such an
        // answer, or one without an acknowledgements array, adds nothing to the count, and the
        // caller notices the shortfall when it compares with pendingSales.
        const auto json = nlohmann::ordered_json::parse(answer.constBegin(), answer.constEnd(), nullptr, false);
        if (json.is_discarded()) continue;
        const auto found = json.find("acknowledgements");
        if (found == json.end() || !found->is_array()) continue;
        for (const auto& acknowledgement : *found)
            if (acknowledgement.value("status", std::string()) == "SYNCED") ++acknowledged;
    }
    co_return acknowledged;
}

// The longest lateness of a 1 ms timer while it runs.
class StallProbe {
public:
    StallProbe()
    {
        // Qt's default coarse timers may shift their ticks to save wake-ups, which would show up
        // here as lateness.
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            // A tick is delivered when the thread processes events, so code that holds the thread
            // widens the gap between two ticks. With ticks at 10 ms and 35 ms the gap is 25 ms,
            // less the 1 ms interval: a stall of 24 ms.
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_ - 1'000'000);
            last_ = now;
        });
    }
    // Clears the previous figures, so one probe can serve the quiet scans and then the run. last_
    // is zero because the clock starts again from zero here.
    void start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        tick_.start();
    }
    double stop()
    {
        tick_.stop();
        // Nanoseconds to milliseconds.
        return std::max<qint64>(longest_, 0) / 1e6;
    }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// What the single measurement leaves behind for the three benchmarks. The bodies and ids are
// copies, because the erp-sim and the database they come from are gone once measure returns.
struct Outcome {
    std::vector<double> quietScans;
    std::vector<double> busyScans;
    double quietStallMs = 0;
    double busyStallMs = 0;
    double runMs = 0;
    // From the start of the run to its first progress report in the downloading phase.
    double uploadMs = 0;
    SyncRunResult result;
    QList<QByteArray> uploadBodies;
    qint64 branchId = 0;
    qint64 terminalId = 0;
};

// Takes the values by copy because it sorts them. The index is size * percent / 100, rounded down:
// of 60 values the median is index 30, the upper of the two middle ones. An empty list gives 0.
double percentile(std::vector<double> values, int percent)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // The cap matters when percent is 100, where the index would be one past the end.
    return values[std::min(values.size() - 1, values.size() * static_cast<std::size_t>(percent) / 100)];
}

// Turns the copied empty schema into a set-up terminal: fetches the bootstrap, applies it, then
// writes the config row. measure runs it to its end before it prepares the device identity. The
// config row's refresh token is a filler, as the HTTP client is handed its access token directly.
QCoro::Task<> provision(SqliteSyncStorage* store, HttpSyncApi* api, sqlite::Connection* db, qint64 branchId,
                        int terminalNo)
{
    const auto setup = co_await api->terminalBootstrap(deviceId);
    store->terminalSetup().applyTerminalBootstrap(deviceId, setup);
    db->execute("INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, "
                "terminal_no) VALUES (1, 1, 'not-used', ?, 'tenant_db', 'db.internal', 5432, ?, ?)",
                {deviceId, static_cast<std::int64_t>(branchId), static_cast<std::int64_t>(terminalNo)});
}

// Runs the engine once and turns a std::exception into an empty result and a line on stderr.
// Callers must therefore check the result. Because the error doesn't leave the coroutine, the
// timed run still reaches the line that sets its done flag, and the scan loop ends.
QCoro::Task<> synchronize(SyncEngine* engine, SyncDeviceIdentity identity, SyncProgressCallback progress,
                          std::optional<SyncRunResult>* result)
{
    try {
        *result = co_await engine->synchronize(identity, std::nullopt, SyncRunMode::normal, std::move(progress));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the run failed: %s\n", e.what());
        *result = std::nullopt;
    }
}

// Does everything once, in an order that matters: provision the terminal, run the first full
// download, seed the pending sales, scan without a run, set the product cursor back, then scan
// during the timed run. A step that fails throws, so no figures come from a half-prepared till.
Outcome measure()
{
    Outcome outcome;
    Erp erp(true);
    // The first till; the scans below take products without RFID tags, whose barcode sells at once.
    if (erp.catalogue.terminals.isEmpty()) throw std::runtime_error("erp-sim offers no terminal");
    // Points into erp.catalogue, which lives and stays unchanged until measure returns.
    const erpsim::DemoTerminal* chosen = &erp.catalogue.terminals.front();
    erp.registerDevice(chosen->branchId, chosen->id);
    outcome.branchId = chosen->branchId;
    outcome.terminalId = chosen->id;

    // Declared before the database, so it is destroyed after it: the files are closed by the time
    // the folder is removed.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
    if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
    // QFile::copy carries the source's permissions over, so a read-only schema asset would give a
    // database that can't be written.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto database = OperationalDatabaseFactory(path).open();
    auto& db = database->connection();
    SqliteSyncStorage store(db, SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.test/api")));
    std::shared_ptr<HttpClient> client = test::fixedSessionApiClient(
        erp.thread.baseUrl(), erp.accessToken,
        TenantDatabaseProfile{QStringLiteral("tenant_db"), QStringLiteral("db.internal"), 5432}, {},
        {erp.thread.caCertificate()});
    HttpSyncApi api(SyncRuntimeConfig{}, ErpApiClient(client), [](const QString&) {});
    runToEnd(provision(&store, &api, &db, chosen->branchId, chosen->terminalNo));
    // Needs the rows that provision has just stored; both synchronisations run under this
    // identity.
    const SyncDeviceIdentity identity = store.device().prepareIdentity(chosen->branchId, chosen->id);
    SyncEngine engine(SyncEngineStores{store.device(), store.journal(), store.uploadQueue(), store.inbound(),
                                       store.customers(), store.terminalSetup(), store.history()},
                      api, api);
    // The first full run, untimed: the terminal gets its catalogue and staff.
    std::optional<SyncRunResult> first;
    runToEnd(synchronize(&engine, identity, {}, &first));
    if (!first) throw std::runtime_error("the first run failed");

    SqliteLocalAccessRepository access(*database);
    std::optional<TerminalRegistration> registration;
    runToEnd([](SqliteLocalAccessRepository* repository, std::optional<TerminalRegistration>* out) -> QCoro::Task<> {
        *out = co_await repository->loadTerminalRegistration();
    }(&access, &registration));
    if (!registration) throw std::runtime_error("the terminal is not registered");
    // The employees came with the first run. This one is the employee on the seeded sales and the
    // cashier signed in on the screen.
    const auto staff = db.query("SELECT id, login_name FROM employee WHERE branch_id = ? AND enabled = 1 AND "
                                "deleted_at IS NULL ORDER BY id LIMIT 1",
                                {registration->branchId});
    if (staff.empty()) throw std::runtime_error("the branch has no employee");
    const std::int64_t employeeId = staff.front().at(0).integer();
    // After the first run for two reasons: the sales refer to rows it downloaded, and sales seeded
    // earlier would be pending during that untimed run instead of the timed one.
    seedPendingSales(db, *registration, employeeId);

    std::vector<QString> codes;
    // Skips the first 1,000 matches, which keeps the scans clear of the products in the seeded
    // sales.
    for (const auto& row : db.query("SELECT ean FROM product p WHERE deleted_at IS NULL AND ean IS NOT NULL AND "
                                    "length(ean) = 13 AND price > 0 AND NOT EXISTS (SELECT 1 FROM rfid_tag t WHERE "
                                    "t.product_id = p.id) ORDER BY id LIMIT 400 OFFSET 1000"))
        codes.push_back(QString::fromStdString(*row.at(0).toText()));
    if (codes.size() < 100) throw std::runtime_error("too few products to scan");

    KavoCardPaymentTerminal terminal;
    // Completes at once and prints nothing, so the screen has a printer without needing a device.
    class NoReceipts final : public NativeReceiptPrinter {
    public:
        QCoro::Task<void> printReceipt(ReceiptDocument, ConfirmNextReceipt) override { co_return; }
    } receipts;
    // The same shift number as the seeded sales carry.
    LocalShift shift;
    shift.id = 1;
    shift.shiftNo = QStringLiteral("S-BENCH-0001");
    TillScreen screen({*database, terminal, receipts, *registration,
                       LocalEmployee{employeeId, QString::fromStdString(*staff.front().at(1).toText()),
                                     QStringLiteral("Bench Cashier")},
                       shift});
    // Shared by both series: the quiet scans use codes 0 to 59 and the busy ones go on from 60,
    // wrapping at the end of the list.
    std::size_t next = 0;
    const auto scanNext = [&]() {
        // Starts a new sale at 20 lines, so that scan times don't grow with the length of a sale
        // and both series work on sales of like size. The change of sale is handled before the
        // scan whose time is returned.
        if (screen.controller().state().lines.size() >= 20) {
            screen.controller().startNewSale();
            QCoreApplication::processEvents();
        }
        return screen.scan(codes[next++ % codes.size()]);
    };

    StallProbe stall;
    // Quiet: the same cadence with no run.
    {
        stall.start();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < quietScans; ++i) {
            // Due times count from the start of the series, so scan 10 is due at 1,000 ms however
            // long the earlier ones took. The wait sleeps until an event arrives; the running
            // probe's 1 ms timer supplies one, which is what makes the loop look at the clock
            // again in time.
            while (clock.elapsed() < i * scanCadenceMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            outcome.quietScans.push_back(scanNext());
        }
        outcome.quietStallMs = stall.stop();
    }

    // Every product changed since the terminal's cursor.
    db.execute("UPDATE sync_checkpoint SET server_cursor = '0' WHERE table_name = 'product'");
    // Drops the requests of provisioning and the first run, so the upload bodies read at the end
    // belong to the timed run.
    erp.thread.journal().clear();

    std::optional<SyncRunResult> result;
    bool done = false;
    QElapsedTimer runClock;
    // Negative means that the upload hasn't ended yet.
    double uploadEnd = -1;
    SyncProgressCallback progress = [&](const SyncRunProgress& p) {
        // The first downloading report marks the end of the upload; later ones find uploadEnd set
        // and leave it alone.
        if (uploadEnd < 0 && p.phase == SyncRunPhase::downloading) uploadEnd = runClock.nsecsElapsed() / 1e6;
    };
    stall.start();
    runClock.start();
    // The lambda captures nothing and gets its pointers as parameters. The closure object is
    // destroyed at the end of this statement while the coroutine is still suspended, so captures
    // would dangle, whereas parameters are kept in the coroutine's own frame.
    auto run = [](SyncEngine* engine, SyncDeviceIdentity identity, SyncProgressCallback progress,
                  std::optional<SyncRunResult>* result, bool* done) -> QCoro::Task<> {
        co_await synchronize(engine, identity, std::move(progress), result);
        *done = true;
    }(&engine, identity, progress, &result, &done);
    int scans = 0;
    // Scans and the run take turns on this one thread: the run advances while events are
    // processed. The first scan is due at once and scan n at n * 100 ms. After a stall, overdue
    // scans follow one another directly: if the clock shows 350 ms when scan 1 starts, scans 2 and
    // 3 are already due as well.
    while (!done) {
        if (runClock.elapsed() >= scans * scanCadenceMs) {
            outcome.busyScans.push_back(scanNext());
            ++scans;
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    outcome.runMs = runClock.nsecsElapsed() / 1e6;
    outcome.busyStallMs = stall.stop();
    outcome.uploadMs = uploadEnd;
    if (!result) throw std::runtime_error("the run failed");
    outcome.result = *result;
    // The upload rates are computed with pendingSales as the number of documents, so a run that
    // uploaded another number must not be reported.
    if (result->uploaded != pendingSales)
        throw std::runtime_error("the run uploaded " + std::to_string(result->uploaded) + " sales");
    for (const auto& entry : erp.thread.journal().entries(erpsim::Method::Post, erpsim::routes::syncUpload))
        outcome.uploadBodies.append(entry.body);
    return outcome;
}

// The first benchmark to ask pays for the measurement and the others reuse it, so they all
// describe the same run. If measure throws, the static stays uninitialised and the next call
// measures again.
Outcome& outcome()
{
    static Outcome instance = measure();
    return instance;
}

void BM_ScanToLineWhileSynchronising(benchmark::State& state)
{
    Outcome& o = outcome();
    const double quietP99 = percentile(o.quietScans, 99);
    const double busyP99 = percentile(o.busyScans, 99);
    // The run is measured once; its figure is the scans' 99th percentile.
    for (auto _ : state)
        state.SetIterationTime(busyP99 / 1000.0);
    state.counters["scans"] = static_cast<double>(o.busyScans.size());
    state.counters["median_ms"] = percentile(o.busyScans, 50);
    state.counters["p99_ms"] = busyP99;
    state.counters["quiet_median_ms"] = percentile(o.quietScans, 50);
    state.counters["quiet_p99_ms"] = quietP99;
    state.counters["longest_stall_ms"] = o.busyStallMs;
    state.counters["quiet_longest_stall_ms"] = o.quietStallMs;
    state.counters["run_ms"] = o.runMs;
    state.counters["downloaded"] = static_cast<double>(o.result.downloaded);
    reportLine("while synchronising: scan-to-line p99 " + std::to_string(busyP99) + " ms over quiet p99 " +
               std::to_string(quietP99) + " ms = " + std::to_string(quietP99 > 0 ? busyP99 / quietP99 : 0) +
               " (target <= 4); " + std::to_string(o.busyScans.size()) + " scans, one every " +
               std::to_string(scanCadenceMs) + " ms");
    reportLine("while synchronising: longest UI thread stall " + std::to_string(o.busyStallMs) +
               " ms (target < 60 ms and at most the longest download page + 10 ms; quiet scans alone " + std::to_string(o.quietStallMs) + " ms); run " +
               std::to_string(o.runMs) + " ms, " + std::to_string(o.result.uploaded) + " uploaded, " +
               std::to_string(o.result.downloaded) + " downloaded");
}

// Reports the upload phase of the shared run. An upload of 2,000 ms would show as 1,000 / 2 = 500
// documents per second, to be compared with the bare benchmark's rate.
void BM_UploadDrainWhileScanning(benchmark::State& state)
{
    Outcome& o = outcome();
    for (auto _ : state)
        state.SetIterationTime(o.uploadMs / 1000.0);
    state.SetItemsProcessed(state.iterations() * pendingSales);
}

// Replays the captured bodies without the engine, the database or the scans, which gives the rate
// that the plain network stack reaches with the same requests.
void BM_BareNetworkAccessManagerSameUploadBodies(benchmark::State& state)
{
    Outcome& o = outcome();
    if (o.uploadBodies.isEmpty()) {
        state.SkipWithError("no upload bodies were captured");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new erp-sim for each iteration, so the documents are new to it and not repeats of ones
        // it has already taken. The request is built anew too, as address, certificate and token
        // belong to this instance.
        auto erp = std::make_unique<Erp>(false);
        erp->registerDevice(o.branchId, o.terminalId);
        auto manager = std::make_unique<QNetworkAccessManager>();
        const QNetworkRequest request = bareErpRequest(erp->thread.baseUrl(), erpsim::routes::syncUpload,
                                                       erp->thread.caCertificate(), erp->accessToken);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        // waitFor runs an event loop until the last body is answered. The clock around it covers
        // the posting alone, not the set-up.
        const int acknowledged = QCoro::waitFor(postBodies(manager.get(), request, &o.uploadBodies));
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.PauseTiming();
        if (acknowledged != pendingSales) {
            state.SkipWithError("erp-sim did not acknowledge every posted document");
            break;
        }
        // The client goes before its server, so its connections are closed while erp-sim is still
        // running.
        manager.reset();
        erp.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * pendingSales);
}

} // namespace

void releaseSyncFixture() {}

} // namespace valtora::bench

using namespace valtora::bench;

// Manual time makes the library use the figures set from the measurement instead of the near-empty
// loop. One iteration is enough, since repeating it would report the same stored value again.
BENCHMARK(BM_ScanToLineWhileSynchronising)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadDrainWhileScanning)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareNetworkAccessManagerSameUploadBodies)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
