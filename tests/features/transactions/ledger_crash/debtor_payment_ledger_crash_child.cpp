// Takes payments on account without end until it is killed; tst_money_ledger_crash kills it at
// random points. Payment `index` (from FIRST_INDEX on) pays the debtor invoice of its own through
// the debtor payments controller as the cashier takes it: the debtor found, the invoice ticked, the
// supervisor's code typed, the tenders captured (in cash, on card, on a credit note or mixed, as
// debtor_invoices.h says) and the payment posted. Whatever its outcome, the child goes on with the
// next.
//
// Usage: debtor_payment_ledger_crash_child OPERATIONAL_FILE RECOVERY_FILE BASE_URL CA_PEM_FILE
//        ACCESS_TOKEN TERMINAL_PORT FIRST_INDEX
// Reports as crash_run.h says: ready once the till is started, then each payment processed with
// its index.

#include "debtor_payments_till_on_files.h"
#include "ledger_child_client.h"

#include "support/crash_run.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test::ledgercrash;
using valtora::test::await;

const char* const usage = "debtor_payment_ledger_crash_child OPERATIONAL_FILE RECOVERY_FILE BASE_URL CA_PEM_FILE "
                          "ACCESS_TOKEN TERMINAL_PORT FIRST_INDEX";

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, usage, 7, [&]() -> int {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        DebtorPaymentsTillOnFiles till(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                       ledgerChildClient(argv[3], argv[4], argv[5]),
                                       static_cast<quint16>(QByteArray(argv[6]).toUInt()),
                                       std::chrono::milliseconds(5000));
        NoSlipPrinter slips;
        const qint64 first = QByteArray(argv[7]).toLongLong();
        test::reportCrashChildReady();
        for (qint64 index = first;; ++index) {
            DebtorPaymentsController& controller = till.start(slips);
            controller.setSearchText(QStringLiteral("Nkosi"));
            await(controller.search());
            if (controller.state().results.size() != 1) {
                std::fprintf(stderr, "the debtor of payment %lld was not found\n", static_cast<long long>(index));
                return 2;
            }
            await(controller.selectDebtor(controller.state().results.front()));
            const QList<DebtorInvoiceSummary>& owing = controller.state().invoices;
            if (std::none_of(owing.begin(), owing.end(), [index](const DebtorInvoiceSummary& invoice) {
                    return invoice.invoiceHeaderId == debtorInvoices.id(index);
                })) {
                std::fprintf(stderr, "the invoice of payment %lld is not owing\n", static_cast<long long>(index));
                return 2;
            }
            controller.toggleInvoice(debtorInvoices.id(index));
            controller.setAuthorisationCode(supervisorCode);
            await(controller.capture(till.collect(index)));
            if (controller.state().mayPost()) await(controller.post(ReprintLabels{}));
            // A command its faults left open holds the page until the till is killed.
            if (await(till.journal.open(TillFiles::sample().terminal.id)).holdsMoney()) test::waitHeldAtCrashMark(index);
            test::reportCrashProgress(index);
        }
    });
}
