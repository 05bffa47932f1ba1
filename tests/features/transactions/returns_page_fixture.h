#pragma once

// The returns screen over its real controller: a return workflow whose lookup, supervisor check and
// posting the test scripts (the posting can be held until the test lets it go), the money journal
// on a real recovery database, the sale tests' repository and recording printers, the real card
// terminal client against card-terminal-sim, and dialogs whose answers the test queues.

#include "features/sales/session/session_fixture.h"
#include "features/transactions/domain/return_workflow.h"
#include "features/transactions/tender_doubles.h"
#include "features/transactions/view/return_dialogs.h"
#include "features/transactions/view/returns_page.h"
#include "money/application/card_operation_runner.h"
#include "money/application/watched_money_journal.h"
#include "money/domain/pending_card_evidence.h"
#include "support/doubles/fixed_clock.h"

#include <deque>
#include <functional>
#include <memory>

namespace valtora::test {

class ScriptedReturnWorkflow final : public ReturnWorkflow {
public:
    std::optional<ReturnInvoice> invoice;     // what every lookup finds
    std::exception_ptr lookupFailure;         // set: every lookup fails with it
    QString supervisorCode = QStringLiteral("4826");
    std::exception_ptr authorisationFailure;  // set: every authorisation fails with it
    // One answer per post, in order: a result, or a failure thrown. Without one the post succeeds
    // with a return numbered after the count of posts.
    std::deque<std::function<ReturnResult(const ReturnCommand&)>> answers;
    QList<ReturnCommand> posted;
    Gate postGate; // when closed, a post waits for it to open
    // What the journal held when each post began, when the test gives the journal.
    JournalOnDisk* observedStore = nullptr;
    QList<QList<PendingCardEvidence>> storeAtPost;

    QCoro::Task<std::optional<ReturnInvoice>> findReturnInvoice(QString invoiceNo) override;
    QCoro::Task<void> authoriseReturn(ReturnInvoice invoice, QString code) override;
    QCoro::Task<ReturnResult> processReturn(ReturnCommand command, ReturnInvoice invoice) override;
};

// The slips printed through the reprint slip port, in order.
class RecordingSlipPrinter final : public ReprintSlipPrinter {
public:
    QList<ReprintJob> printed;
    bool failing = false; // set: nothing prints, as when the printer is out of paper

    QCoro::Task<void> printJobs(QList<ReprintJob> jobs, ReprintLabels, std::optional<QString>) override
    {
        if (failing) failReprint(ReprintFailure::printing);
        printed.append(jobs);
        co_return;
    }
};

class ScriptedReturnDialogs final : public ReturnDialogs {
public:
    std::deque<std::optional<RefundCaptureAnswer>> captureAnswers;
    bool captureFault = false; // set: the tender dialog breaks with an error no step expects
    QList<RefundCaptureRequest> captureRequests;
    std::deque<std::optional<QString>> releaseCodes;
    QList<PendingCardEvidence> releaseAsked;

    QCoro::Task<std::optional<RefundCaptureAnswer>> captureRefund(QWidget*, RefundCaptureRequest request) override;
    QCoro::Task<std::optional<QString>> releaseHeldRefund(QWidget*, PendingCardEvidence held) override;
};

// An invoice of three lines: 12.00, 0.50 and 45.25 after tax, with a named customer.
ReturnInvoice sampleReturnInvoice();

// A recorded return of `command`, numbered `number`, for `total`.
ReturnResult recordedReturn(const QString& number, const char* total);

struct ReturnsFixture {
    ReturnsFixture();
    ~ReturnsFixture();

    FakeSalesRepository repository;
    RecordingReceiptPrinter receiptPrinter;
    RecordingCreditNotePrinter creditNotePrinter;
    CardTerminalSim terminalSim;
    std::unique_ptr<KavoCardPaymentTerminal> terminal;
    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
    ScriptedReturnWorkflow workflow;
    JournalOnDisk evidence;
    // The journal as the till's screens share it, announcing each write.
    WatchedMoneyJournal watched{evidence.journal()};
    std::unique_ptr<CardOperationRunner> cardOperations;
    RecordingSlipPrinter slipPrinter;
    ScriptedReturnDialogs dialogs;
    TerminalRegistration registration;
    int uuids = 0;

    ReturnsControllerParts parts();
    // The card money the journal holds for this till.
    QList<PendingCardEvidence> held() { return evidence.held(registration.id); }
    // A return command and its approved card refund, written as an earlier session left them.
    void leaveRefund(const PendingCardEvidence& refund, MoneyCommandState state);
    // A page in a window of that size, its controller started.
    std::unique_ptr<ReturnsPage> showPage(QSize size = QSize(1280, 800), std::function<void(bool)> report = {});
};

// The cash and card answers of the refund's tender dialog.
RefundCaptureAnswer cashRefund(const char* amount);
RefundCaptureAnswer terminalCardRefund(const char* amount);

// Lets queued events and finished tasks run.
void settle();

} // namespace valtora::test
