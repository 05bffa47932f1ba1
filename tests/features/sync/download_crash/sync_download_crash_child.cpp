// Applies the download crash test's change pages to an operational database file without end,
// until tst_sync_download_crash kills it: read the product cursor, apply the page after it, repeat,
// as the download loop of a run does. The pages come from download_crash_source.h, not the network:
// what is under test is that a page and its checkpoint land together or not at all.
//
// Usage: sync_download_crash_child FILE
// Reports as crash_run.h says: ready once the database is open, then each page applied with the
// cursor it reached. Exit code 2: an unexpected failure.

#include "download_crash_source.h"

#include "../sync_store_fixture.h"
#include "support/crash_run.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <string>

using namespace valtora;
using namespace valtora::test::download_crash;
using valtora::test::SyncStoreFixture;

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, "sync_download_crash_child FILE", 1, [&]() -> int {
        SyncStoreFixture fixture(QString::fromLocal8Bit(argv[1]));
        const SyncDeviceIdentity identity = fixture.prepare();
        valtora::test::reportCrashChildReady();
        for (int round = 0;; ++round) {
            const std::string cursor = fixture.store().inbound().checkpointFor("product");
            const std::int64_t after = cursor == "BOOTSTRAP" ? 0 : std::stoll(cursor);
            fixture.store().inbound().markCheckpointStarted("product");
            const SyncChangePage page = sourcePage(after);
            fixture.store().inbound().applyInboundPage("product", page, identity, false, "crash-" + std::to_string(round));
            valtora::test::reportCrashProgress(std::stoll(page.nextCursor));
        }
    });
}
