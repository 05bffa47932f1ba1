#pragma once

// The returns screen over its real controller: a return workflow whose lookup, supervisor check and
// posting the test scripts (the posting can be held until the test lets it go), a store of pending
// card evidence in memory, the sale tests' repository and recording printers, the real card
// terminal client against card-terminal-sim, and dialogs whose answers the test queues.

#include "features/sales/session/session_fixture.h"
#include "features/transactions/domain/pending_card_evidence_store.h"
#include "features/transactions/domain/return_workflow.h"
#include "features/transactions/view/return_dialogs.h"
#include "features/transactions/view/returns_page.h"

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
    // What the evidence store held when each post began, when the test gives the store.
    PendingCardEvidenceStore* observedStore = nullptr;
    QList<QList<PendingCardEvidence>> storeAtPost;

    QCoro::Task<std::optional<ReturnInvoice>> findReturnInvoice(QString invoiceNo) override;
    QCoro::Task<void> authoriseReturn(ReturnInvoice invoice, QString code) override;
    QCoro::Task<ReturnResult> processReturn(ReturnCommand command, ReturnInvoice invoice) override;
};

class MemoryCardEvidenceStore final : public PendingCardEvidenceStore {
public:
    QList<PendingCardEvidence> held;
    int keeps = 0;
    QStringList released;

    QCoro::Task<> keep(PendingCardEvidence evidence) override;
    QCoro::Task<QList<PendingCardEvidence>> pending(qint64 terminalId) override;
    QCoro::Task<> release(QString commandUuid) override;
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
    MemoryCardEvidenceStore evidence;
    ScriptedReturnDialogs dialogs;
    TerminalRegistration registration;
    int uuids = 0;

    ReturnsControllerParts parts();
    // A page in a window of that size, its controller started.
    std::unique_ptr<ReturnsPage> showPage(QSize size = QSize(1280, 800), std::function<void(bool)> report = {});
};

// The cash and card answers of the refund's tender dialog.
RefundCaptureAnswer cashRefund(const char* amount);
RefundCaptureAnswer terminalCardRefund(const char* amount);

// Lets queued events and finished tasks run.
void settle();

} // namespace valtora::test
