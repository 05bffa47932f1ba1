// The local recent-invoice list of the reprints screen over 1,000,000 invoice headers of one
// branch spread over about three years, 7 days of which fall in the reprint window. The list reads
// every qualifying header of the branch, newest first, and keeps the window's rows as it reads them;
// a bare indexed SELECT of the same week's rows (branch and date bounds on the (branch_id, date)
// index) is the baseline in the same run.

#include "bench_support.h"

#include "core/database/operational/operational_database.h"
#include "features/reprints/data/sqlite_reprints_gateway.h"
#include "support/doubles/fixed_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

using namespace valtora;

namespace {

constexpr int headers = 1'000'000;
constexpr int perDay = 1000; // 1,000 days

struct Setup {
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;
    // Noon of the last day.
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::LocalTime)};
    std::unique_ptr<SqliteReprintsGateway> gateway;
    qsizetype weekRows = 0;

    Setup()
    {
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        db.exec("PRAGMA foreign_keys = OFF");
        db.exec("INSERT INTO branch (id, branch_code, branch_name) VALUES (10, 'JHB', 'Main Street')");
        const QDate last(2026, 12, 15);
        db.immediateTransaction([&] {
            auto insert = db.prepare(
                "INSERT INTO invoice_header (invoice_no, branch_id, type, status, date, first_name, surname, total_at, "
                "vat, void, hold) VALUES (?, 10, 'INV', 'I', ?, 'Ana', 'Lopez', 95.5, 12.46, 0, 0)");
            for (int i = 0; i < headers; ++i) {
                const QDate day = last.addDays(-(headers - 1 - i) / perDay);
                const std::string date =
                    day.toString(Qt::ISODate).toStdString() + "T" + QTime(8, 0).addSecs((i % perDay) * 30).toString(Qt::ISODate).toStdString();
                insert.execute({"INV" + std::to_string(i), date});
            }
        });
        db.exec("ANALYZE");
        gateway = std::make_unique<SqliteReprintsGateway>(
            db,
            []() -> QCoro::Task<std::optional<TerminalRegistration>> {
                co_return TerminalRegistration{20, 10, QStringLiteral("Main Street"), 2};
            },
            clock);
        weekRows = gateway->readList(ReprintKind::invoice, QString(), 10).size();
        if (weekRows != 7 * perDay) throw std::runtime_error("the week should hold 7,000 invoices");
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

void BM_RecentInvoiceList(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        const auto list = s.gateway->readList(ReprintKind::invoice, QString(), 10);
        if (list.size() != s.weekRows) state.SkipWithError("wrong number of entries");
        benchmark::DoNotOptimize(list);
    }
}

// The list's own query, every row stepped and nothing read: where the list spends its time.
void BM_ListQueryStepOnly(benchmark::State& state)
{
    Setup& s = setup();
    auto& db = s.database->connection();
    auto statement = db.prepare(
        "SELECT invoice_no AS number, date, total_at AS amount, shift_no,\n"
        "TRIM(COALESCE(first_name, '') || ' ' || COALESCE(surname, ''))\nAS description\nFROM invoice_header\n"
        "WHERE branch_id = ? AND deleted_at IS NULL\nAND COALESCE(void, 0) = 0 AND COALESCE(hold, 0) = 0\n"
        "AND (status = 'I' OR (type = 'LBY' AND status IN ('E', 'L')))\nAND type IN ('INV', 'DRS', 'LBY', 'RFD')\n"
        "ORDER BY datetime(date) DESC, id DESC");
    for (auto _ : state) {
        statement.reset();
        statement.bind(1, 10);
        int rows = 0;
        while (statement.step()) ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

// The list's query with every row read into memory as the list reads it, before any date is parsed.
void BM_ListRowsRead(benchmark::State& state)
{
    Setup& s = setup();
    auto& db = s.database->connection();
    for (auto _ : state) {
        const auto rows = db.query(
            "SELECT invoice_no AS number, date, total_at AS amount, shift_no,\n"
            "TRIM(COALESCE(first_name, '') || ' ' || COALESCE(surname, ''))\nAS description\nFROM invoice_header\n"
            "WHERE branch_id = ? AND deleted_at IS NULL\nAND COALESCE(void, 0) = 0 AND COALESCE(hold, 0) = 0\n"
            "AND (status = 'I' OR (type = 'LBY' AND status IN ('E', 'L')))\nAND type IN ('INV', 'DRS', 'LBY', 'RFD')\n"
            "ORDER BY datetime(date) DESC, id DESC",
            {10});
        benchmark::DoNotOptimize(rows);
    }
}

// The same week's rows through the (branch_id, date) index, newest first.
void BM_BareIndexedWeek(benchmark::State& state)
{
    Setup& s = setup();
    auto& db = s.database->connection();
    for (auto _ : state) {
        const auto rows = db.query(
            "SELECT invoice_no, date, total_at, first_name, surname FROM invoice_header "
            "WHERE branch_id = 10 AND date >= '2026-12-09' AND date < '2026-12-16' ORDER BY date DESC");
        if (static_cast<qsizetype>(rows.size()) != s.weekRows) state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

BENCHMARK(BM_RecentInvoiceList)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ListQueryStepOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ListRowsRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BareIndexedWeek)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // The list's query is kept as it is, with no row limit and no date bound, so SQLite still sorts
    // every header of the branch (BM_ListQueryStepOnly); the list itself adds little to that sort.
    return valtora::bench::runWithRatios(argc, argv, {{"BM_RecentInvoiceList", "BM_BareIndexedWeek", "<= 300"}});
}
