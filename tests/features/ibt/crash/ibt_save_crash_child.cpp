// Saves transfers into an operational database file without end, until tst_ibt_save_crash kills
// it: the sent, downloaded and confirmed saves in turn, as ibt_save_crash_plan.h lays them out.
//
// Usage: ibt_save_crash_child FILE
// Reports as crash_run.h says: ready once the database is open, then each save with the number of
// rounds done. Exit code 2: an unexpected failure.

#include "ibt_save_crash_plan.h"

#include "core/database/operational/operational_database.h"
#include "features/ibt/data/sqlite_local_ibt_repository.h"
#include "support/crash_run.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::ibt_crash;

int main(int argc, char** argv)
{
    return runCrashChild(argc, argv, "ibt_save_crash_child FILE", 1, [&]() -> int {
        auto database = OperationalDatabaseFactory(QString::fromLocal8Bit(argv[1])).open();
        SqliteLocalIbtRepository store(*database);
        reportCrashChildReady();
        for (int round = roundsDone(database->connection());; ++round) {
            switch (saveOf(round)) {
            case Save::sent:
                store.storeSent(sentCommand(round), sentNumber(round), std::nullopt);
                break;
            case Save::downloaded:
                store.storeDownloaded(downloadedRecord(round), TerminalDatabase::registration());
                break;
            case Save::confirmed:
                store.storeConfirmation(ibtEmployee(), downloadedNumber(round - 1), ibtShift(),
                                        TerminalDatabase::registration());
                break;
            }
            reportCrashProgress(round + 1);
        }
    });
}
