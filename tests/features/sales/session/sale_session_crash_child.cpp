// The crash test's child: a sale controller on the encrypted recovery database in the folder it is
// given, restoring the sale at start and then changing it without end, one state after another
// (sale_session_crash_plan.h). It reports "done <n>" once state n is emitted and saved.

#include "sale_session_crash_plan.h"
#include "session_fixture.h"
#include "support/await.h"
#include "support/crash_run.h"
#include "support/doubles/fixed_clock.h"

#include <QCoreApplication>
#include <QDir>

using namespace valtora;
using namespace valtora::test;

// Exits with 2 when no folder is given, 3 when the restored sale matches no state of the plan and
// 4 when a change fails. Otherwise it loops until it is killed from outside.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    auto recovery =
        AppDatabase::openEncrypted(QDir(folder).filePath(QStringLiteral("recovery.sqlite")),
                                   QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
    // The store and the journal keep working on the database behind recovery, so they are declared
    // after it and destroyed before it.
    SwitchableDraftStore drafts(*recovery);
    SqliteMoneyJournal journal(*recovery);
    FakeSalesRepository repository;
    // Must be set before initialize, because the repository's loadConfiguration throws without it.
    // The pay types can stay empty, as the plan takes no tender.
    repository.configuration = vatConfiguration();
    FakeSyncStatus syncStatus;
    FakeCreditNotes creditNotes;
    RecordingReceiptPrinter receiptPrinter;
    RecordingCreditNotePrinter creditNotePrinter;
    KavoCardPaymentTerminal terminal;
    FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    TerminalRegistration registration;
    registration.id = 20;
    LocalShift shift;
    shift.shiftNo = QStringLiteral("S-0007");
    LocalSalesController controller(
        LocalSalesControllerParts{repository,
                                  syncStatus,
                                  terminal,
                                  receiptPrinter,
                                  creditNotes,
                                  creditNotePrinter,
                                  {},
                                  registration,
                                  LocalEmployee{7, QStringLiteral("thandi"), QStringLiteral("Thandi")},
                                  shift,
                                  [] { return session_crash::transactionUuid; },
                                  drafts,
                                  clock,
                                  journal});
    await(controller.initialize());

    // The transaction id is the same constant in every run, so stateOf can recognise a draft
    // written by an earlier child.
    std::optional<qint64> n = session_crash::stateOf(std::optional<LocalSalesDraft>(controller.state().draft()));
    // stateOf gives none for a draft without lines, so an empty cart is set to state 0 here and
    // does not end in exit code 3.
    if (controller.state().lines.isEmpty()) n = 0;
    if (!n || controller.state().failure) {
        std::fputs("the restored sale is no state of the plan\n", stdout);
        std::fflush(stdout);
        return 3;
    }
    reportCrashChildReady();
    for (;;) {
        const qint64 next = *n + 1;
        // State 40 still adds. State 41 removes product 1, state 42 adds product 41, and so on in
        // turn.
        const bool removes = next > session_crash::window && (next - session_crash::window) % 2 == 1;
        if (removes) {
            await(controller.removeLine(0, repository.supervisorCode));
        } else {
            // The added product is the last one of the next state: 40 for state 40, 41 for state
            // 42.
            const qint64 id = session_crash::productsOf(next).last();
            controller.addResolvedScan({.scan = scanOf(product(id, "10.05")), .quantity = Decimal::fromInt(1)});
        }
        if (controller.state().failure) {
            std::printf("a change failed: %s\n", qPrintable(toText(*controller.state().failure)));
            std::fflush(stdout);
            return 4;
        }
        // The store writes within the change; a closed queue is a drained one.
        n = next;
        reportCrashProgress(*n);
        // The loop never returns to an event loop, so events posted during the change are handled
        // here.
        QCoreApplication::processEvents();
    }
}
