// The closed-shift list of the reconciliation: loadClosedShifts over 2,000 closed shifts of one
// terminal and 500,000 invoices (250 per shift, each with one tender), with 4,000 payouts. The list
// computes every shift's totals, so the whole call is measured beside its parts: the list query
// alone, and one shift's totals. A bare baseline sums the same rows in one grouped SQL pass (binary
// floating point, not exact), to show what reading the rows one by one as exact decimals costs.

#include "bench_support.h"

#include "core/database/operational/operational_database.h"
#include "features/shift/data/sqlite_local_shift_repository.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

using namespace valtora;

namespace {

constexpr int shifts = 2000;
constexpr int invoicesPerShift = 250;

// The result is the text key that joins a shift to its invoices, tenders and payouts. Number 1000
// gives SFTJHB2Z-001000.
std::string shiftNo(int index)
{
    char text[32];
    std::snprintf(text, sizeof text, "SFTJHB2Z-%06d", index);
    return text;
}

// The declaration order matters: the repository is built on the database, and the database file
// lies in the folder, so destruction in reverse order takes down each user before what it uses.
struct Setup {
    QTemporaryDir folder;
    std::unique_ptr<OperationalDatabase> database;
    std::unique_ptr<SqliteLocalShiftRepository> repository;
    // The id, branch and terminal number must agree with the rows seeded below, where shifts are
    // stored under branch 10 and terminal 2.
    TerminalRegistration terminal{.id = 20, .branchId = 10, .branchName = {}, .terminalNo = 2};

    Setup()
    {
        const QString path = folder.filePath(QStringLiteral("valtora_pos.sqlite3"));
        if (!QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path)) throw std::runtime_error("no schema asset");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        database = OperationalDatabaseFactory(path).open();
        auto& db = database->connection();
        db.exec("PRAGMA foreign_keys = OFF");
        // The employee's auth_code is the one BM_LoadClosedShifts passes to closedShifts, so the
        // two must be changed together.
        db.exec(R"sql(
INSERT INTO branch (id, branch_code, branch_name) VALUES (10, 'JHB', 'Main Street');
INSERT INTO employee (id, login_name, first_name, surname, branch_id, enabled, auth_code)
VALUES (7, 'sipho', 'Sipho', 'Dlamini', 10, 1, '4321');
INSERT INTO pos_function (id, description) VALUES (17, 'Reconciliation');
INSERT INTO user_function (employee_id, pos_function_id, permission) VALUES (7, 17, 1);
)sql");
        // One transaction covers about 1,006,000 inserts; without it each would be committed
        // separately and the setup would take far longer.
        db.immediateTransaction([&] {
            auto shift = db.prepare(R"sql(
INSERT INTO shift (shift_no, st_date, en_date, branch_id, terminal_no, employee_id, actual_cash, actual_cc)
VALUES (?, '2024-03-01T08:00:00.000', ?, 10, 2, 7, 1000.5, 250))sql");
            auto invoice = db.prepare(R"sql(
INSERT INTO invoice_header (invoice_no, type, status, shift_no, total_at, vat, discount, balance, void)
VALUES (?, 'INV', 'I', ?, 12.35, 1.61, 0.1, 0, 0))sql");
            auto tender = db.prepare(R"sql(
INSERT INTO invoice_payment (referrence, amount, pay_type, shift_no, branch_id, date, curr_code_id)
VALUES ('ref', 12.35, 'CA', ?, 10, '2024-03-01T09:00:00.000', 1))sql");
            auto payout = db.prepare(
                "INSERT INTO pay_out (pay_out_no, type, amount, shift_no, branch_id, terminal) "
                "VALUES ('POT', 'EXPENSE', 20.25, ?, 10, 2)");
            for (int s = 1; s <= shifts; ++s) {
                const std::string number = shiftNo(s);
                char end[40];
                // Days stay within 1 to 28, so the date is valid in every month. Shift 1 ends on
                // 2024-01-02, shift 28 on 2024-02-01, and the dates repeat after 336 shifts.
                std::snprintf(end, sizeof end, "2024-%02d-%02dT18:00:00.000", 1 + (s / 28) % 12, 1 + s % 28);
                shift.execute({number, std::string(end)});
                for (int i = 0; i < invoicesPerShift; ++i) {
                    // All invoices carry the same amounts, so each shift's 250 invoices add up to
                    // 3087.50, and its two payouts to 40.50.
                    invoice.execute({number + "-" + std::to_string(i), number});
                    tender.execute({number});
                }
                payout.execute({number});
                payout.execute({number});
            }
        });
        // Run after the fill, so that the query planner's statistics describe the full tables and
        // not the empty ones.
        db.exec("ANALYZE");
        repository = std::make_unique<SqliteLocalShiftRepository>(*database);
    }
};

// The first benchmark to run builds the data, before its timed loop, and the later ones share it.
// A benchmark that wrote to this database would change what the others measure.
Setup& setup()
{
    static Setup instance;
    return instance;
}

void BM_LoadClosedShifts(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        const auto list = s.repository->closedShifts(QStringLiteral("4321"), s.terminal);
        // Keeps a short or empty list from passing as a fast result; runs marked with an error are
        // also left out of the printed ratio.
        if (list.size() != shifts) state.SkipWithError("wrong number of closed shifts");
        benchmark::DoNotOptimize(list);
    }
}

void BM_ClosedShiftListQueryOnly(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.repository->readClosedShifts(s.terminal));
}

void BM_OneShiftTotals(benchmark::State& state)
{
    Setup& s = setup();
    // Takes shift 1000, from the middle of the range. Every shift has the same number of rows, so
    // the choice does not change the amount of work.
    const QString number = QString::fromStdString(shiftNo(shifts / 2));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.repository->shiftTotals(number));
}

// The same sums in one grouped pass per table, as doubles.
void BM_BareGroupedSums(benchmark::State& state)
{
    Setup& s = setup();
    auto& db = s.database->connection();
    for (auto _ : state) {
        // Every seeded invoice has void 0 and status 'I', so these filters do not thin out the
        // rows being summed.
        benchmark::DoNotOptimize(db.query(
            "SELECT shift_no, SUM(total_at), SUM(vat), SUM(discount), COUNT(*) FROM invoice_header "
            "WHERE void = 0 AND status = 'I' AND deleted_at IS NULL GROUP BY shift_no"));
        // Only 'CA' tenders are seeded, which leaves one group per shift even with pay_type in the
        // grouping.
        benchmark::DoNotOptimize(db.query(
            "SELECT shift_no, pay_type, SUM(amount) FROM invoice_payment WHERE deleted_at IS NULL "
            "GROUP BY shift_no, pay_type"));
        benchmark::DoNotOptimize(
            db.query("SELECT shift_no, SUM(amount) FROM pay_out WHERE deleted_at IS NULL GROUP BY shift_no"));
    }
}

} // namespace

BENCHMARK(BM_LoadClosedShifts)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ClosedShiftListQueryOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OneShiftTotals)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareGroupedSums)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    // Only this pair gets a ratio; the other two benchmarks appear with their plain times. The
    // target is printed text and does not affect the exit status.
    return valtora::bench::runWithRatios(argc, argv, {{"BM_LoadClosedShifts", "BM_BareGroupedSums", "<= 2"}});
}
