// The till as a cashier meets it, in three measures (one file each):
// - start-up (bench_till_start_up.cpp): process start to the first window painted and to the
//   sign-in screen on a terminal-sized file, and the longest stall of the UI thread meanwhile;
// - post and print (bench_till_post.cpp): Complete sale on a 20-line sale with a card and a cash
//   tender to the posted dialog shown and the receipt handed to the print service;
// - the till while a synchronisation runs (bench_till_sync.cpp): scans through the real sale
//   screen while a run uploads a backlog and downloads a catalogue from erp-sim.
// The start-up measure runs this program again as a child process; the child's part is chosen by
// the first argument and never reaches Google Benchmark.

#include "bench_support.h"
#include "bench_till.h"

#include <QApplication>

#include <cstring>

using namespace valtora;

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], bench::tillChildFlag) == 0) return bench::runTillChild(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int result = bench::runWithRatios(
        argc, argv,
        {{"BM_StartUpToFirstWindowPainted", "BM_BareWindowFirstPainted", "<= 1.5"},
         {"BM_StartUpToSignInScreen", "BM_BareOpenOfTheSameFilesWithTheSameChecks", "<= 1.2"},
         {"BM_CompleteSaleToPostedAndPrinted", "BM_BareInsertsAndReceiptRendering", "<= 2"},
         {"BM_BareNetworkAccessManagerSameUploadBodies", "BM_UploadDrainWhileScanning",
          ">= 0.5 (documents per second: the run's upload while scanning over the bare loop's)"}});
    bench::releaseTillFixtures();
    return result;
}
