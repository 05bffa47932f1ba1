// The lay-bys waiting for their ERP number, looked up in every synchronisation run:
// pendingLaybyInvoiceRenames over 2,000 synced lay-bys of the branch and a journal of 1,000,000
// sync_log rows (one acknowledgement per lay-by, half of them naming another ERP number, among
// the entries of a long-lived terminal), against a bare indexed SELECT that joins the same headers
// to their journal rows and steps through them without reading the acknowledgements.

#include "bench_support.h"

#include "core/database/operational/operational_database.h"
#include "features/sync/data/sqlite_sync_storage.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

using namespace valtora;

namespace {

// Builds one on-disk database holding the lay-bys and their journal, then times two ways of
// reading it. Both benchmarks reach it through setup(), whose first call pays for the file copy,
// the million inserts and the ANALYZE before a timed loop starts. One benchmark asks the store's
// history object, the other steps a prepared join on the same connection, and main compares their
// times. The data is not rebuilt between iterations.
constexpr int laybys = 2000;
constexpr int journalRows = 1000000;
constexpr std::int64_t branchId = 10;

// Members are destroyed in reverse order, so the store goes before the database whose connection
// it was given, and the folder holding the file goes last.
struct Setup {
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<SqliteSyncStorage> store;
    SyncDeviceIdentity identity{"bench-history-device", branchId, 20};

    Setup()
    {
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        db.exec("PRAGMA foreign_keys = OFF");
        db.immediateTransaction([&] {
            auto header = db.prepare(
                "INSERT INTO invoice_header (invoice_no, transaction_uuid, type, branch_id, guid_invoice_header, "
                "sync_status) VALUES (?, ?, 'LBY', ?, ?, 'SYNCED')");
            auto entry =
                db.prepare("INSERT INTO sync_log (sync_run_id, direction, table_name, record_guid, status, message, "
                           "response_payload) VALUES ('run', ?, ?, ?, ?, 'entry', ?)");
            for (int i = 0; i < laybys; ++i) {
                const std::string local = "LBY-" + std::to_string(i);
                // Even lay-bys get another ERP number, odd ones keep their own: lay-by 4 is LBY-4
                // locally but LB-4 in its acknowledgement, while lay-by 5 is LBY-5 in both.
                const std::string erp = i % 2 == 0 ? "LB-" + std::to_string(i) : local;
                const std::string guid = "lay-" + std::to_string(i);
                header.execute({local, "tx-" + std::to_string(i), static_cast<long long>(branchId), guid});
                entry.execute({"OUTBOUND", "invoice_header", guid, "SUCCESS",
                               "{\"idempotencyKey\":\"k" + std::to_string(i) +
                                   "\",\"status\":\"SYNCED\",\"serverVersion\":1,\"procedureResult\":{\"type\":\"LBY\","
                                   "\"invoice_no\":\"" +
                                   erp + "\"}}"});
            }
            // The rest of the journal: downloaded rows and the other documents' acknowledgements.
            for (int i = laybys; i < journalRows; ++i) {
                // Every tenth row passes the bare join's filters on direction, table, status and
                // payload, but a record_guid such as row-2000 belongs to no lay-by, so it adds
                // volume and no result.
                const bool outbound = i % 10 == 0;
                entry.execute({outbound ? "OUTBOUND" : "INBOUND", outbound ? "invoice_header" : "product",
                               "row-" + std::to_string(i), "SUCCESS",
                               outbound
                                   ? sqlite::Value("{\"status\":\"SYNCED\",\"procedureResult\":{\"invoice_no\":\"X\"}}")
                                   : sqlite::Value()});
            }
        });
        // Runs after the inserts so that the planner's statistics describe the filled tables.
        db.exec("ANALYZE");
        store = std::make_unique<SqliteSyncStorage>(
            db, SyncRuntimeConfig::fromValues(QStringLiteral("https://erp.example.test/api")));
        // Only the even half differs, so 1,000 renames are expected; another count stops the
        // program before anything is timed.
        if (store->history().pendingLaybyInvoiceRenames(identity).size() != laybys / 2)
            throw std::runtime_error("unexpected rename count");
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void BM_PendingLaybyInvoiceRenames(benchmark::State& state)
{
    auto& s = setup();
    for (auto _ : state) {
        auto renames = s.store->history().pendingLaybyInvoiceRenames(s.identity);
        benchmark::DoNotOptimize(renames);
    }
}

void BM_BareLaybyJournalJoin(benchmark::State& state)
{
    auto& s = setup();
    auto statement = s.database->connection().prepare(
        "SELECT h.invoice_no, l.response_payload FROM invoice_header h JOIN sync_log l ON l.table_name = "
        "'invoice_header' AND l.record_guid = h.guid_invoice_header AND l.direction = 'OUTBOUND' AND l.status = "
        "'SUCCESS' AND l.response_payload IS NOT NULL WHERE h.branch_id = ? AND h.type = 'LBY' AND h.sync_status = "
        "'SYNCED'");
    for (auto _ : state) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset comes first in each pass.
        statement.reset();
        statement.bind(1, static_cast<long long>(branchId));
        long long rows = 0;
        while (statement.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(BM_PendingLaybyInvoiceRenames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareLaybyJournalJoin)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // The limit lets the store's lookup take up to three times as long as the bare join.
    return valtora::bench::runWithRatios(argc, argv,
                                         {{"BM_PendingLaybyInvoiceRenames", "BM_BareLaybyJournalJoin", "<= 3"}});
}
