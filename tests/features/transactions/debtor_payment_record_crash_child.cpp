// Records payments on account on a database file without end until it is killed;
// tst_debtor_payment_record_crash kills it at random points. A restart first records the last
// recorded receipt again, which must write nothing, then goes on with the next.
//
// Usage: debtor_payment_record_crash_child OPERATIONAL_FILE START_MSECS
// Reports as crash_run.h says: ready once the file is open and the last receipt recorded again,
// then each receipt recorded with its index. Exit code 2: recording again wrote something, or a
// receipt could not be recorded.

#include "debtor_payment_crash_plan.h"

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "features/transactions/data/sqlite_debtor_payment_store.h"
#include "support/crash_run.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

using namespace valtora;
using namespace valtora::test::debtorpaymentcrash;

namespace {

long long rowCount(sqlite::Connection& db)
{
    return db.query("SELECT count(*) FROM invoice_payment").front().at(0).toInt64().value_or(-1);
}

} // namespace

const char* const usage = "debtor_payment_record_crash_child OPERATIONAL_FILE START_MSECS";

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, usage, 2, [&]() -> int {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        auto database = OperationalDatabaseFactory(QString::fromLocal8Bit(argv[1])).open();
        sqlite::Connection& db = database->connection();
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(QByteArray(argv[2]).toLongLong(), Qt::UTC);
        SqliteDebtorPaymentStore store(db);
        const qint64 next = db.query("SELECT count(DISTINCT invoice_payment_no) FROM invoice_payment")
                                .front()
                                .at(0)
                                .toInt64()
                                .value_or(0);
        if (next > 0) {
            const long long before = rowCount(db);
            store.recordNow(command(next - 1), receipt(next - 1, start), QDateTime::currentDateTimeUtc());
            if (rowCount(db) != before) {
                std::fprintf(stderr, "recording receipt %lld again wrote rows\n", static_cast<long long>(next - 1));
                return 2;
            }
        }
        test::reportCrashChildReady();
        for (qint64 index = next;; ++index) {
            store.recordNow(command(index), receipt(index, start), QDateTime::currentDateTimeUtc());
            test::reportCrashProgress(index);
        }
    });
}
