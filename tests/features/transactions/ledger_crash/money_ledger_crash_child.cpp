// Takes returns at the till without end until it is killed; tst_money_ledger_crash kills it at
// random points. Return `index` (from FIRST_INDEX on) is a refund of the lines of an original
// invoice of its own, on the card terminal, in cash or as a credit note (returns_till_on_files.h
// says which), through the returns controller as the cashier takes it: found, lines ticked, the
// supervisor's code typed, processed. Whatever its outcome, the child goes on with the next.
//
// Usage: money_ledger_crash_child OPERATIONAL_FILE RECOVERY_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN
//        TERMINAL_PORT FIRST_INDEX
// Reports as crash_run.h says: ready once the till is started, then each return processed with its
// index.

#include "ledger_child_client.h"
#include "returns_till_on_files.h"

#include "support/crash_run.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <exception>

using namespace valtora;
using namespace valtora::test::ledgercrash;
using valtora::test::await;

const char* const usage = "money_ledger_crash_child OPERATIONAL_FILE RECOVERY_FILE BASE_URL CA_PEM_FILE ACCESS_TOKEN "
                          "TERMINAL_PORT FIRST_INDEX";

int main(int argc, char** argv)
{
    return valtora::test::runCrashChild(argc, argv, usage, 7, [&]() -> int {
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*=false"));
        const std::shared_ptr<HttpClient> client = ledgerChildClient(argv[3], argv[4], argv[5]);
        ReturnsTillOnFiles till(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), client,
                                static_cast<quint16>(QByteArray(argv[6]).toUInt()), std::chrono::milliseconds(5000));
        NoSlipPrinter slips;
        const qint64 first = QByteArray(argv[7]).toLongLong();
        test::reportCrashChildReady();
        for (qint64 index = first;; ++index) {
            ReturnsController& controller = till.start(slips);
            controller.setInvoiceNumberText(returnOriginals.number(index));
            await(controller.search());
            if (!controller.state().invoice) {
                std::fprintf(stderr, "the original invoice of return %lld was not found\n", static_cast<long long>(index));
                return 2;
            }
            controller.toggleAllLines();
            controller.setDisposition(onCreditNote(index) ? ReturnDisposition::creditNote : ReturnDisposition::refund);
            if (onCreditNote(index)) {
                controller.setFirstName(QStringLiteral("Thandi"));
                controller.setSurname(QStringLiteral("Mokoena"));
                controller.setPhone(QStringLiteral("0821234567"));
            }
            controller.setAuthorisationCode(supervisorCode);
            const bool card = onCard(index);
            await(controller.process(
                [card](RefundCaptureRequest request) -> QCoro::Task<std::optional<RefundCaptureAnswer>> {
                    co_return card ? RefundCaptureAnswer{2, request.due, QString(), CardCaptureMode::terminal}
                                   : RefundCaptureAnswer{1, request.due, QString(), std::nullopt};
                },
                ReceiptLabels{}));
            // A command its faults left open holds the page until the till is killed.
            if (await(till.journal.open(TillFiles::sample().terminal.id)).holdsMoney()) test::waitHeldAtCrashMark(index);
            test::reportCrashProgress(index);
        }
    });
}
