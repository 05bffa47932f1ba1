// Opening the operational database: our open (profile, upgrade check, schema fingerprint and
// counts, quick check, foreign key check) against a bare open plus quick check, on a file holding
// 1,000,000 products and 200,000 invoices with three lines each.

#include "bench_support.h"

#include "core/database/operational/operational_database.h"
#include "core/database/schema_fingerprint.h"
#include "core/database/sqlite.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <functional>
#include <map>

using namespace valtora;

namespace {

// These counts shape the fixture only when it is built. The reuse check in ensureFixture looks at
// the schema fingerprint alone, so after changing a count, delete the stored database to get the
// new size.
constexpr int productCount = 1'000'000;
constexpr int invoiceCount = 200'000;
constexpr int linesPerInvoice = 3;

// Inserts `count` rows, filling NOT NULL columns without a default with a neutral value of their
// type, ids and guid columns with unique values, and the given columns with the generator's values.
void fill(sqlite::Connection& db, const std::string& table, int count,
          const std::map<std::string, std::function<sqlite::Value(int)>>& values)
{
    // Parallel lists: makers[k] produces the value for columns[k], and both follow the order of
    // the placeholders in the INSERT.
    std::vector<std::string> columns;
    std::vector<std::function<sqlite::Value(int)>> makers;
    for (const auto& info : db.query("PRAGMA table_info(" + sqlite::quoteIdentifier(table) + ")")) {
        const auto name = info["name"].text();
        const auto type = info["type"].text();
        // The first matching branch wins, so a given generator also overrides the id, guid and
        // neutral values. A given name that the table lacks is silently ignored.
        if (auto it = values.find(name); it != values.end()) {
            makers.push_back(it->second);
        } else if (name == "id") {
            // The row index starts at 0 and ids at 1, so a million products get the ids 1 to
            // 1,000,000.
            makers.push_back([](int i) { return sqlite::Value(i + 1); });
        } else if (name.starts_with("guid_")) {
            makers.push_back([table](int i) { return sqlite::Value(table + "-" + std::to_string(i + 1)); });
        } else if (info["notnull"].integer() == 1 && info["dflt_value"].isNull()) {
            // The type is captured by copy because it belongs to this pass of the loop, while the
            // maker runs later, once per row.
            makers.push_back([type](int) { return type == "TEXT" ? sqlite::Value("") : sqlite::Value(0); });
        } else {
            // Nullable columns and those with a default stay out of the INSERT, so SQLite fills
            // them itself. Skipping the push below keeps the two lists the same length.
            continue;
        }
        columns.push_back(name);
    }
    std::string sql = "INSERT INTO " + sqlite::quoteIdentifier(table) + " (";
    std::string marks;
    // Names can't be bound as parameters, so they go into the text quoted. Two columns, id and
    // ean, give a list of two names and the marks "?, ?".
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + sqlite::quoteIdentifier(columns[i]);
        marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    // Prepared once and executed for each row, which saves parsing the same SQL up to a million
    // times.
    auto insert = db.prepare(sql);
    for (int i = 0; i < count; ++i) {
        sqlite::Params params;
        params.reserve(makers.size());
        for (const auto& make : makers) params.push_back(make(i));
        insert.execute(params);
    }
}

// The file lives in the system's temporary folder under a fixed name, so later runs find it again.
// mkpath also succeeds when the folder is already there.
QString fixturePath()
{
    const QString dir = QDir::temp().filePath(QStringLiteral("valtora-bench"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("operational-1m.sqlite3"));
}

// Returns the stored database if its stamp matches its fingerprint, otherwise builds it anew. The
// stamp is written only after the rows are committed, so a first build that is cut short leaves
// none and starts over next time.
QString ensureFixture()
{
    const QString path = fixturePath();
    const QString stamp = path + QStringLiteral(".ready");
    if (QFile::exists(stamp) && QFile::exists(path)) {
        // The fixture must carry the current schema; rebuild it when the asset changed.
        auto db = sqlite::Connection::open(path.toStdString(), sqlite::OpenFlag::readWrite);
        QFile f(stamp);
        if (f.open(QIODevice::ReadOnly) && f.readAll().toStdString() == schemaFingerprint(db)) return path;
    }
    std::fprintf(stderr, "building the benchmark database (once)...\n");
    // QFile::copy refuses to overwrite, so the old file has to go first. Its -wal and -shm files
    // go too, because SQLite could otherwise apply a leftover log to the new database.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::copy(QStringLiteral(VALTORA_SCHEMA_ASSET_FILE), path);
    // The copy takes over the asset's permissions, which may be read-only, and the rows below need
    // a writable file.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto db = sqlite::Connection::open(path.toStdString(), sqlite::OpenFlag::readWrite);
    // One transaction holds all 1.8 million rows; a commit for each row would make the build far
    // slower.
    db.immediateTransaction([&] {
        // The barcodes count up from a 13-digit number too large for a 32-bit int, hence the LL.
        // Prices cycle from 10 to 509.
        fill(db, "product", productCount,
             {{"ean", [](int i) { return sqlite::Value(std::to_string(6000000000000LL + i)); }},
              {"description", [](int i) { return sqlite::Value("Product " + std::to_string(i)); }},
              {"price", [](int i) { return sqlite::Value(10.0 + i % 500); }}});
        fill(db, "invoice_header", invoiceCount,
             {{"invoice_no", [](int i) { return sqlite::Value("INVBENCH1Z" + std::to_string(i)); }}});
        // Integer division groups the lines: rows 0, 1 and 2 go to invoice 0, row 3 to invoice 1
        // and row 599,999 to invoice 199,999. The number's prefix must stay the same as in the
        // headers above.
        fill(db, "invoice_detail", invoiceCount * linesPerInvoice,
             {{"invoice_no",
               [](int i) { return sqlite::Value("INVBENCH1Z" + std::to_string(i / linesPerInvoice)); }},
              {"product_id", [](int i) { return sqlite::Value(1 + (i * 7919) % productCount); }}});
    });
    QFile f(stamp);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(schemaFingerprint(db).c_str());
    return path;
}

// The static runs ensureFixture once per process, at the first call. Both benchmarks call this
// before their loop, which keeps the long build out of the timings.
const QString& fixture()
{
    static const QString path = ensureFixture();
    return path;
}

void BM_OperationalDatabaseOpen(benchmark::State& state)
{
    const QString path = fixture();
    for (auto _ : state) {
        auto database = OperationalDatabaseFactory(path).open();
        // Closing is timed here as it is in the bare baseline, so both sides cover the same cycle.
        database->close();
    }
}

void BM_BareOpenQuickCheck(benchmark::State& state)
{
    const std::string path = fixture().toStdString();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
        // The check does its work while being stepped, so the loop must run until no row is left;
        // the rows themselves are not needed.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
        }
        // Finalized before the close, since sqlite3_close_v2 keeps a connection alive while a
        // statement is still open on it.
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
    }
}

BENCHMARK(BM_OperationalDatabaseOpen)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BareOpenQuickCheck)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    // The limit lets our open, with its extra checks, take at most a fifth longer than the bare
    // one.
    return bench::runWithRatios(argc, argv, {{"BM_OperationalDatabaseOpen", "BM_BareOpenQuickCheck", "<= 1.2"}});
}
