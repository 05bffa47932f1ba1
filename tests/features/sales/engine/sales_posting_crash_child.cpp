// Posts sales without end on an operational database file until it is killed; the parent test
// (tst_sales_posting_crash) kills it at random points of its work. On start it posts the last stored sale
// again, as the sale screen does after a crash, and checks that it answers the stored number.
//
// Usage: sales_posting_crash_child FILE. Reports as crash_run.h says: ready once the last sale is
// posted again, then each sale posted with its index. Exit codes: 2 a posting failed, 3 the
// repeated posting answered another number.

#include "crash_posting_plan.h"

#include "core/database/operational/operational_database.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "support/crash_run.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test::posting;

namespace {

std::optional<std::pair<qint64, QString>> nextFreeTag(sqlite::Connection& db)
{
    const auto rows =
        db.query("SELECT id, tag_id FROM rfid_tag WHERE product_id = 3 AND branch_id = 10 AND enabled = 1 "
                 "AND disabled = 0 AND sold_date IS NULL AND deleted_at IS NULL ORDER BY id LIMIT 1");
    if (rows.empty()) return std::nullopt;
    return std::pair(rows.front()["id"].integer(), QString::fromStdString(rows.front()["tag_id"].text()));
}

qint64 storedSales(sqlite::Connection& db)
{
    return db.query("SELECT (SELECT count(*) FROM invoice_header) + (SELECT count(*) FROM quotation_header) AS n")
        .front()["n"]
        .integer();
}

QString storedNumber(sqlite::Connection& db, qint64 index)
{
    const std::string uuid = crashSaleUuid(index).toStdString();
    const auto rows =
        crashSaleKind(index) == LocalTransactionKind::quotation
            ? db.query("SELECT quotation_no AS number FROM quotation_header WHERE guid_quotation_header = ?", {uuid})
            : db.query("SELECT invoice_no AS number FROM invoice_header WHERE transaction_uuid = ?", {uuid});
    return rows.empty() ? QString() : QString::fromStdString(rows.front()["number"].text());
}

} // namespace

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, "sales_posting_crash_child FILE", 1, [&]() -> int {
        auto database = OperationalDatabaseFactory(QString::fromLocal8Bit(argv[1])).open();
        sqlite::Connection& db = database->connection();
        SqliteLocalSalesRepository repository(*database);

        qint64 index = storedSales(db);
        if (index > 0) {
            const QString stored = storedNumber(db, index - 1);
            const LocalPostedTransaction again = repository.postCheckout(crashSale(index - 1, nextFreeTag(db)));
            if (again.number != stored) {
                std::fprintf(stderr, "sale %lld posted again as %s, stored as %s\n", static_cast<long long>(index - 1),
                             qPrintable(again.number), qPrintable(stored));
                return 3;
            }
        }
        test::reportCrashChildReady();
        for (;; ++index) {
            repository.postCheckout(crashSale(index, nextFreeTag(db)));
            test::reportCrashProgress(index);
        }
    });
}
