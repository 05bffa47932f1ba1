// Sells at the till without end until it is killed; tst_money_ledger_crash kills it at random
// points. Sale `index` (from FIRST_INDEX on) is of apples on the sale screen's controller, all or
// half of it on the card terminal (sales_till_on_files.h says which), the rest in cash, completed;
// or, every third sale, the card given back and the sale left for a new one. A card the terminal
// declined is paid in cash instead. Whatever its outcome, the child goes on with the next.
//
// Usage: sale_ledger_crash_child OPERATIONAL_FILE RECOVERY_FILE TERMINAL_PORT FIRST_INDEX
// Reports as crash_run.h says: ready once the till is started, then each sale ended with its index.

#include "sales_till_on_files.h"

#include "support/crash_run.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

using namespace valtora;
using namespace valtora::test::ledgercrash;
using valtora::test::await;

const char* const usage = "sale_ledger_crash_child OPERATIONAL_FILE RECOVERY_FILE TERMINAL_PORT FIRST_INDEX";

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, usage, 4, [&]() -> int {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        SalesTillOnFiles till(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                              static_cast<quint16>(QByteArray(argv[3]).toUInt()), std::chrono::milliseconds(5000));
        const qint64 first = QByteArray(argv[4]).toLongLong();
        const qint64 terminalId = test::SalesDatabase::registration().id;
        test::reportCrashChildReady();
        for (qint64 index = first;; ++index) {
            LocalSalesController& sale = till.start();
            if (!sale.state().lines.isEmpty()) {
                std::fprintf(stderr, "sale %lld found an earlier sale on the screen\n", static_cast<long long>(index));
                return 2;
            }
            const std::optional<LocalScanResult> scan = await(sale.resolveScan(saleProduct));
            const std::optional<LocalPayType> card = payTypeOf(sale.state(), true);
            const std::optional<LocalPayType> cash = payTypeOf(sale.state(), false);
            if (!scan || !card || !cash) {
                std::fprintf(stderr, "sale %lld cannot scan apples or offers no card or cash\n",
                             static_cast<long long>(index));
                return 2;
            }
            sale.addResolvedScan({.scan = *scan, .quantity = Decimal::fromInt(saleQuantity(index))});
            const Decimal total = sale.state().total();
            const Decimal onCard =
                saleWhollyOnCard(index) ? total : (total / Decimal::fromInt(2)).roundedHalfAwayFromZero(2);
            await(sale.addPayment(onCard, CardCaptureMode::terminal, *card, QString()));
            const bool unaccounted = sale.state().unaccountedCard && !isSettled(sale.state().unaccountedCard->state);
            if (!unaccounted) {
                if (saleAbandoned(index)) {
                    if (const int at = cardTenderAt(sale.state()); at >= 0) await(sale.removePayment(at));
                    if (cardTenderAt(sale.state()) < 0) sale.startNewSale();
                } else {
                    if (const Decimal due = sale.state().due(); due > Decimal())
                        await(sale.addPayment(due, std::nullopt, *cash, QString()));
                    await(sale.postInvoice(ReceiptLabels{}));
                }
            }
            // Card money the terminal could not account for, or a sale its faults left unfinished,
            // holds the screen until the till is killed.
            const bool ended = saleAbandoned(index) ? sale.state().lines.isEmpty() : sale.state().posted.has_value();
            if (unaccounted || !ended || await(till.journal.open(terminalId)).holdsMoney())
                test::waitHeldAtCrashMark(index);
            test::reportCrashProgress(index);
        }
    });
}
