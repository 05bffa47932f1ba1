// Renames lay-bys in an operational database file without end, until tst_layby_rename_crash kills
// it: while lay-bys wait for their ERP number, apply the ERP's invoice history of up to five of them
// (one transaction each time); when none waits, sell five more.
//
// Usage: layby_rename_crash_child FILE
// Reports as crash_run.h says: ready once the database is open, then the number of lay-bys renamed
// so far after each history applied. Exit code 2: an unexpected failure.

#include "layby_rename_crash.h"

#include "support/crash_run.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::rename_crash;

int main(int argc, char** argv)
{
    return runCrashChild(argc, argv, "layby_rename_crash_child FILE", 1, [&]() -> int {
        SyncStoreFixture db(QString::fromLocal8Bit(argv[1]));
        const SyncDeviceIdentity identity = db.prepare();
        reportCrashChildReady();
        for (;;) {
            std::vector<int> waiting;
            std::set<std::string> numbers;
            for (const auto& row : db.query("SELECT CAST(substr(invoice_no, 5) AS INTEGER) FROM invoice_header "
                                            "WHERE invoice_no LIKE 'LBY-%' ORDER BY id LIMIT 5")) {
                const int n = static_cast<int>(*row.at(0).toInt64());
                waiting.push_back(n);
                numbers.insert(erpNumber(n));
            }
            if (waiting.empty()) {
                const int next =
                    static_cast<int>(db.one("SELECT count(*) FROM invoice_header").at(0).toInt64().value_or(0)) + 1;
                db.db().immediateTransaction([&] {
                    for (int n = next; n < next + 5; ++n)
                        sellLayby(db, n);
                });
                continue;
            }
            db.store().history().applyInvoiceHistorySnapshot(erpHistory(waiting), numbers, identity, "crash");
            reportCrashProgress(
                *db.one("SELECT count(*) FROM invoice_header WHERE invoice_no LIKE 'LB-%'").at(0).toInt64());
        }
    });
}
