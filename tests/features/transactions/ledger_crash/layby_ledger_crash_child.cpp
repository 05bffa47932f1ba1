// Takes lay-by instalments and refunds without end until it is killed; tst_money_ledger_crash kills
// it at random points. Lay-by `index` (from FIRST_INDEX on) is found and selected through the lay-by
// controller, then takes an instalment or is refunded, in cash or on the card terminal
// (layby_till_on_files.h says which). Whatever its outcome, the child goes on with the next.
//
// Usage: layby_ledger_crash_child RECOVERY_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN TERMINAL_PORT
//        FIRST_INDEX
// Reports as crash_run.h says: ready once the till is started, then each lay-by done with its index.

#include "layby_till_on_files.h"
#include "ledger_child_client.h"

#include "support/crash_run.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test::ledgercrash;
using valtora::test::await;

const char* const usage =
    "layby_ledger_crash_child RECOVERY_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN TERMINAL_PORT FIRST_INDEX";

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, usage, 6, [&]() -> int {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        const std::shared_ptr<HttpClient> client = ledgerChildClient(argv[2], argv[3], argv[4]);
        LaybyTillOnFiles till(QString::fromLocal8Bit(argv[1]), client,
                              static_cast<quint16>(QByteArray(argv[5]).toUInt()), std::chrono::milliseconds(5000));
        NoSlipPrinter slips;
        const qint64 first = QByteArray(argv[6]).toLongLong();
        test::reportCrashChildReady();
        for (qint64 index = first;; ++index) {
            LaybyPaymentsController& controller = till.start(slips);
            controller.setSearchText(laybyNumber(index));
            await(controller.search());
            if (controller.state().results.size() != 1) {
                std::fprintf(stderr, "lay-by %lld was not found\n", static_cast<long long>(index));
                return 2;
            }
            await(controller.select(controller.state().results.front().invoiceHeaderId));
            const LaybyPaymentsAsks asks = till.asks(laybyOnCard(index));
            if (laybyRefunded(index)) {
                await(controller.runAction(true, asks, ReprintLabels{}));
            } else {
                await(controller.pay(asks, ReprintLabels{}));
            }
            // A command its faults left open holds the page until the till is killed.
            if (await(till.journal.open(test::laybys::terminal().id)).holdsMoney()) test::waitHeldAtCrashMark(index);
            test::reportCrashProgress(index);
        }
    });
}
