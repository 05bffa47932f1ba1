// Takes debtor returns without end until it is killed; tst_money_ledger_crash kills it at random
// points. Return `index` (from FIRST_INDEX on) returns one of each line of the debtor invoice of its
// own through the debtor returns controller as the cashier takes it: found, lines ticked, the
// quantity and the supervisor's code typed, processed; released by the supervisor where its refresh
// never succeeds. Whatever its outcome, the child goes on with the next.
//
// Usage: debtor_return_ledger_crash_child OPERATIONAL_FILE RECOVERY_FILE BASE_URL CA_PEM_FILE
//        ACCESS_TOKEN FIRST_INDEX
// Reports as crash_run.h says: ready once the till is started, then each return processed with its
// index.

#include "debtor_returns_till_on_files.h"
#include "ledger_child_client.h"

#include "support/crash_run.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test::ledgercrash;
using valtora::test::await;

const char* const usage = "debtor_return_ledger_crash_child OPERATIONAL_FILE RECOVERY_FILE BASE_URL CA_PEM_FILE "
                          "ACCESS_TOKEN FIRST_INDEX";

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, usage, 6, [&]() -> int {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        DebtorReturnsTillOnFiles till(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                      ledgerChildClient(argv[3], argv[4], argv[5]));
        const qint64 first = QByteArray(argv[6]).toLongLong();
        test::reportCrashChildReady();
        for (qint64 index = first;; ++index) {
            DebtorReturnsController& controller = till.start();
            controller.setInvoiceNumberText(debtorInvoices.number(index));
            await(controller.search());
            if (!controller.state().invoice) {
                std::fprintf(stderr, "the debtor invoice of return %lld was not found\n",
                             static_cast<long long>(index));
                return 2;
            }
            controller.toggleLine(debtorInvoices.firstLineId(index));
            controller.toggleLine(debtorInvoices.firstLineId(index) + 1);
            controller.setQuantityText(QStringLiteral("1"));
            controller.setAuthorisationCode(supervisorCode);
            await(controller.process(ReceiptLabels{}));
            // A return whose refresh never succeeds is released by the supervisor at once, or it
            // would be handed in again in place of the next.
            if (controller.state().releasable()) await(controller.releaseUnrefreshed(supervisorCode));
            // A command its faults left open holds the page until the till is killed.
            if (await(till.journal.open(TillFiles::sample().terminal.id)).holdsMoney()) test::waitHeldAtCrashMark(index);
            test::reportCrashProgress(index);
        }
    });
}
