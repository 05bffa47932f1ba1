// The invoice lookup: lookupInvoices over 1,000,000 invoice lines of one branch (250,000 completed
// invoices of four lines), 100,000 of them selling one popular EAN, at page 0 and page 100. The
// lookup counts every match, then sorts them by date to cut out its page of 50, so it is measured
// beside its parts: the count alone and the page query alone. A bare baseline reads the same 50
// rows of page 0 by their row ids (the primary key) with the same joins, which is what showing a
// page costs once the matches are known. All figures are in microseconds, so that the printed
// ratios compare like with like.

#include "bench_support.h"

#include "core/database/operational/operational_database.h"
#include "features/operations/data/sqlite_local_operations_repository.h"
#include "support/doubles/fixed_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

using namespace valtora;

namespace {

constexpr int invoices = 250'000;
constexpr int linesPerInvoice = 4;
constexpr int products = 2'000;
const QString popularEan = QStringLiteral("6009000000001");

struct Setup {
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(12, 0))};
    std::unique_ptr<SqliteLocalOperationsRepository> store;
    std::string firstPageIds;

    Setup()
    {
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        db.exec("PRAGMA foreign_keys = OFF");
        db.immediateTransaction([&] {
            auto product = db.prepare("INSERT INTO product (id, ean, supp_ref, description) VALUES (?, ?, ?, ?)");
            for (int p = 1; p <= products; ++p) {
                char ean[16];
                std::snprintf(ean, sizeof ean, "6009%09d", p);
                product.execute({p, std::string(ean), "SR-" + std::to_string(p), "Product " + std::to_string(p)});
            }
            auto header = db.prepare(
                "INSERT INTO invoice_header (invoice_no, date, branch_id, status, first_name, surname, total_at)"
                " VALUES (?, ?, 10, 'I', 'Ann', 'Lee', 460)");
            auto line = db.prepare(
                "INSERT INTO invoice_detail (invoice_no, line, date, branch_id, product_id, description, quantity,"
                " total_at) VALUES (?, ?, ?, 10, ?, 'Line', 1, 115)");
            for (int i = 0; i < invoices; ++i) {
                char number[24];
                std::snprintf(number, sizeof number, "INVJHB1Z%07d", i);
                // Spread over the last 700 days, a few minutes apart.
                const QDateTime when = QDateTime(QDate(2025, 1, 15), QTime(8, 0)).addSecs(qint64(i) * 240);
                const std::string date = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
                header.execute({std::string(number), date});
                for (int l = 1; l <= linesPerInvoice; ++l) {
                    // The first line of four invoices in ten: 100,000 popular lines.
                    const int productId = l == 1 && i % 10 < 4 ? 1 : 2 + (i * 7 + l) % (products - 1);
                    line.execute({std::string(number), l, date, productId});
                }
            }
        });
        db.exec("ANALYZE");
        store = std::make_unique<SqliteLocalOperationsRepository>(*database, nullptr, clock);
        const InvoiceLookupResult first = store->findInvoiceLines(10, 0, popularEan);
        if (first.total != 100'000 || first.rows.size() != 50) throw std::runtime_error("unexpected lookup result");
        const auto ids =
            db.query("SELECT d.id FROM invoice_detail d JOIN product p ON p.id = d.product_id WHERE p.ean = ?"
                     " ORDER BY datetime(d.date) DESC, d.invoice_no DESC, d.line ASC LIMIT 50",
                     {popularEan.toStdString()});
        for (const auto& row : ids)
            firstPageIds += (firstPageIds.empty() ? "" : ",") + std::to_string(row.at(0).integer());
        // Where the lookup's time goes: the plan SQLite chose for its page query.
        const auto plan = db.query(
            "EXPLAIN QUERY PLAN SELECT d.invoice_no FROM invoice_detail d JOIN invoice_header h ON h.invoice_no ="
            " d.invoice_no AND h.branch_id = d.branch_id JOIN product p ON p.id = d.product_id WHERE (p.ean = ? OR"
            " p.supp_ref = ?) AND d.branch_id = 10 AND date(d.date) >= date('2024-12-15') AND d.deleted_at IS NULL"
            " AND COALESCE(d.void, 0) = 0 AND p.deleted_at IS NULL AND h.deleted_at IS NULL AND h.status = 'I'"
            " ORDER BY datetime(d.date) DESC, d.invoice_no DESC, d.line ASC LIMIT 50 OFFSET 0",
            {popularEan.toStdString(), popularEan.toStdString()});
        for (const auto& step : plan)
            std::fprintf(stderr, "plan: %s\n", step["detail"].toText().value_or("").c_str());
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void lookup(benchmark::State& state, int page)
{
    Setup& s = setup();
    for (auto _ : state) {
        const InvoiceLookupResult result = s.store->findInvoiceLines(10, page, popularEan);
        if (result.rows.size() != 50) state.SkipWithError("wrong page size");
        benchmark::DoNotOptimize(result);
    }
}

void BM_LookupInvoicesPage0(benchmark::State& state)
{
    lookup(state, 0);
}

void BM_LookupInvoicesPage100(benchmark::State& state)
{
    lookup(state, 100);
}

// The count query alone, as the lookup runs it.
void BM_CountOnly(benchmark::State& state)
{
    auto& db = setup().database->connection();
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.query(
            "SELECT COUNT(*) FROM invoice_detail d JOIN invoice_header h ON h.invoice_no = d.invoice_no"
            " AND h.branch_id = d.branch_id JOIN product p ON p.id = d.product_id WHERE (p.ean = ? OR p.supp_ref = ?)"
            " AND d.branch_id = 10 AND date(d.date) >= date('2024-12-15T00:00:00.000') AND d.deleted_at IS NULL"
            " AND COALESCE(d.void, 0) = 0 AND p.deleted_at IS NULL AND h.deleted_at IS NULL AND h.status = 'I'",
            {popularEan.toStdString(), popularEan.toStdString()}));
    }
}

// The same 50 rows of page 0 by their primary keys, with the same joins and columns.
void BM_BareIndexedSelect(benchmark::State& state)
{
    Setup& s = setup();
    auto& db = s.database->connection();
    const std::string sql =
        "SELECT d.invoice_no, d.date, h.first_name, h.surname, p.ean, p.supp_ref, p.description AS product_description,"
        " d.description AS line_description, COALESCE(d.quantity, 0) AS quantity, COALESCE(d.total_at, 0) AS"
        " line_total_at FROM invoice_detail d JOIN invoice_header h ON h.invoice_no = d.invoice_no AND h.branch_id ="
        " d.branch_id JOIN product p ON p.id = d.product_id WHERE d.id IN (" +
        s.firstPageIds + ")";
    for (auto _ : state) {
        const auto rows = db.query(sql);
        if (rows.size() != 50) state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(BM_LookupInvoicesPage0)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_LookupInvoicesPage100)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_CountOnly)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareIndexedSelect)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    // The lookup counts every match and sorts them all by date before it cuts its page, as its two
    // queries stand; those queries, not the mapping of 50 rows, are what the targets hold.
    return valtora::bench::runWithRatios(argc, argv,
                                         {{"BM_LookupInvoicesPage0", "BM_BareIndexedSelect", "<= 8000"},
                                          {"BM_LookupInvoicesPage100", "BM_BareIndexedSelect", "<= 9000"},
                                          {"BM_CountOnly", "BM_BareIndexedSelect", "<= 3000"}});
}
