// Refreshes lay-bys after accepted instalments in an operational database file without end, until
// tst_layby_refresh_crash kills it: the instalments the file holds tell which comes next (lay-by
// k takes five, then k + 1 starts); its refresh applies the ERP's copy of that lay-by with one
// instalment more, in one transaction.
//
// Usage: layby_refresh_crash_child FILE
// Reports as crash_run.h says: ready once the database is open, then the number of instalments the
// file holds after each refresh. Exit code 2: an unexpected failure.

#include "layby_refresh_crash.h"

#include "support/crash_run.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::refresh_crash;

int main(int argc, char** argv)
{
    return runCrashChild(argc, argv, "layby_refresh_crash_child FILE", 1, [&]() -> int {
        SyncStoreFixture db(QString::fromLocal8Bit(argv[1]));
        const SyncDeviceIdentity identity = db.prepare();
        reportCrashChildReady();
        for (;;) {
            const long long held =
                *db.one("SELECT count(*) FROM invoice_payment WHERE invoice_payment_no NOT LIKE '%-P0'")
                     .at(0)
                     .toInt64();
            const int k = static_cast<int>(held / instalmentsPerLayby) + 1;
            const int m = static_cast<int>(held % instalmentsPerLayby) + 1;
            db.store().history().applyInvoiceHistorySnapshot(erpHistory(k, m), {number(k)}, identity, "crash");
            reportCrashProgress(held + 1);
        }
    });
}
