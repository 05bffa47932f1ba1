// Writes the ERP's balance of a debtor invoice after debtor returns into an operational database
// file without end, until tst_debtor_refresh_crash kills it: the cached balance tells how many
// refreshes the file holds, and the next refresh writes the balance one less, in the
// reconciliation's one immediate transaction.
//
// Usage: debtor_refresh_crash_child FILE
// Reports as crash_run.h says: ready once the database is open, then the number of refreshes the
// file holds after each one. Exit code 2: an unexpected failure.

#include "debtor_refresh_crash.h"

#include "features/transactions/data/sync_debtor_return_refresh.h"
#include "support/crash_run.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::debtor_refresh_crash;

int main(int argc, char** argv)
{
    return runCrashChild(argc, argv, "debtor_refresh_crash_child FILE", 1, [&]() -> int {
        SyncStoreFixture db(QString::fromLocal8Bit(argv[1]));
        reportCrashChildReady();
        const ReturnCommand returned = command();
        const ReturnInvoice original = invoice();
        for (;;) {
            const double balance =
                *db.one("SELECT balance FROM invoice_header WHERE invoice_no = ?", {invoiceNo.toStdString()})["balance"]
                     .toDouble();
            const long long next = std::llround(startingBalance - balance) + 1;
            SyncDebtorReturnRefresh::writeBalance(db.db(), returned, original, balanceAfter(next), invoiceNo);
            reportCrashProgress(next);
        }
    });
}
