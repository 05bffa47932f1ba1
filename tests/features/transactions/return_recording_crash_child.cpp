// Records refunds without end on an operational database file until it is killed; the parent test
// (tst_return_recording_crash) kills it at random points of its work. On start it records the last
// recorded return again with the same snapshot, as a retried recording after a crash does.
//
// Usage: return_recording_crash_child FILE. Reports as crash_run.h says: ready once the last return
// is recorded again, then each return recorded with its index. Exit code 2: a step failed.

#include "crash_return_plan.h"

#include "core/database/operational/operational_database.h"
#include "core/support/clock.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "support/crash_run.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test::returncrash;

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, "return_recording_crash_child FILE", 1, [&]() -> int {
        auto database = OperationalDatabaseFactory(QString::fromLocal8Bit(argv[1])).open();
        sqlite::Connection& db = database->connection();
        const SystemClock clock;
        SqliteLocalTransactionRepository repository(*database, clock);

        qint64 index = db.query("SELECT count(*) AS n FROM invoice_header WHERE type = 'RFD'").front()["n"].integer();
        if (index > 0) {
            const auto rows = db.query("SELECT invoice_no FROM invoice_header WHERE transaction_uuid = ?1",
                                       {transactionUuid(index - 1).toStdString()});
            if (rows.size() != 1) {
                std::fprintf(stderr, "return %lld is not recorded once\n", static_cast<long long>(index - 1));
                return 2;
            }
            const QString number = QString::fromStdString(rows.front()["invoice_no"].text());
            repository.recordOnlineReturnNow(command(index - 1).copyWith(number), originalInvoice(index - 1),
                                             posted(index - 1, number));
        }
        test::reportCrashChildReady();
        for (const qint64 originals = originalsIn(db); index < originals; ++index) {
            const ReturnCommand numbered =
                command(index).copyWith(repository.reserveReturnInvoiceNumberNow(command(index)));
            repository.recordOnlineReturnNow(numbered, originalInvoice(index), posted(index, *numbered.returnInvoiceNo));
            test::reportCrashProgress(index);
        }
        std::fprintf(stderr, "ran out of original invoices\n");
        return 2;
    });
}
