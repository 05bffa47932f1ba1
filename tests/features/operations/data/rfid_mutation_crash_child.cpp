// Disables and rehabilitates one RFID tag without end on an operational database file until it is
// killed; the parent test (tst_rfid_mutation_crash) kills it at random points of its work. The
// tag's sync_version counts the changes made so far, so a restart carries on where the file stands:
// an even count disables the tag next, an odd one rehabilitates it.
//
// Usage: rfid_mutation_crash_child FILE. Reports as crash_run.h says: ready once the file is open,
// then each change with the count it brought the tag to. Exit code 2: a step failed.

#include "core/database/operational/operational_database.h"
#include "features/operations/data/sqlite_local_operations_repository.h"
#include "support/crash_run.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace valtora;

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, "rfid_mutation_crash_child FILE", 1, [&]() -> int {
        auto database = OperationalDatabaseFactory(QString::fromLocal8Bit(argv[1])).open();
        SqliteLocalOperationsRepository store(*database, nullptr);
        const LocalEmployee employee{7, QStringLiteral("casey"), QStringLiteral("Casey")};
        const TerminalRegistration terminal{.id = 20, .branchId = 10, .terminalNo = 2};
        qint64 changes =
            database->connection().query("SELECT sync_version FROM rfid_tag WHERE id = 1").front().at(0).integer();
        test::reportCrashChildReady();
        for (;; ++changes) {
            const bool disable = changes % 2 == 0;
            const auto result = store.mutateLocally(disable ? RfidTagAction::disable : RfidTagAction::rehab,
                                                    QStringLiteral("4455"), QStringLiteral("kill %1").arg(changes),
                                                    employee, QStringLiteral("kill-tag"), terminal);
            if (!result) {
                std::fprintf(stderr, "the tag was not found\n");
                return 2;
            }
            test::reportCrashProgress(changes + 1);
        }
    });
}
