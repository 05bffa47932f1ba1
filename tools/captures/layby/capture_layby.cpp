// The lay-by payments screen: search results with a selected lay-by and its payment history, an
// instalment the ERP refused waiting for its retry, a lay-by blocked after an unknown outcome beside
// a usable one, and the refund's pay type dialog; in English and Spanish, at 1280x800, 800x600 and 700x900.
// The screen runs over its real controller on a scripted workflow and the tests' stand-ins, so no
// database or ERP is needed.

#include "captures/capture_session.h"
#include "captures/money_page_sizes.h"

#include "features/sales/session/session_fixture.h"
#include "features/transactions/domain/layby_failures.h"
#include "features/transactions/domain/layby_payment_workflow.h"
#include "features/transactions/view/layby_dialogs.h"
#include "features/transactions/view/layby_payments_page.h"
#include "features/transactions/tender_doubles.h"
#include "features/transactions/view/transaction_payment_dialog.h"
#include "money/application/card_operation_runner.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

// Runs the lay-by page on its real controller over a scripted workflow and saves it in four
// states. Each picture gets new fakes and a new page, which searches, selects a lay-by and then
// follows its scene. The workflow refuses every instalment, and its unknownFor field decides
// whether the refusal is definite or the outcome unknown. The dialogs answer at once except for
// the refund type, which is left to the real dialog because that dialog is the picture.
Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

// The one id fills two fields, the first and the third. The last two values are the same for all
// rows.
LaybySummary layby(qint64 id, const char* number, const char* customerNo, const char* name, const char* total,
                   const char* balance)
{
    return LaybySummary{id,
                        QString::fromUtf8(number),
                        id,
                        QString::fromUtf8(customerNo),
                        QString::fromUtf8(name),
                        money(total),
                        money(balance),
                        false,
                        QStringLiteral("E")};
}

class ScriptedWorkflow final : public LaybyPaymentWorkflow {
public:
    // The scenes rely on these numbers: 302 is the lay-by that gets blocked, and 301 the one used
    // by the other scenes and shown as usable beside it.
    QList<LaybySummary> laybys{layby(301, "LBRB000301", "C-1042", "Naledi Khumalo", "1000", "500"),
                               layby(302, "LBRB000302", "C-2210", "Sipho Mokoena", "2450.5", "1200.5"),
                               layby(303, "LBRB000303", "", "Anele Dlamini", "780", "80")};
    qint64 unknownFor = 0; // an instalment of this lay-by ends with an unknown outcome

    // Ignores the search text, so an empty search lists all three lay-bys.
    QCoro::Task<QList<LaybySummary>> searchLaybys(QString) override
    {
        QList<LaybySummary> found = laybys; // co_return moves from what it is given
        co_return found;
    }
    QCoro::Task<LaybySummary> loadInvoice(qint64 id) override
    {
        LaybySummary found;
        for (const LaybySummary& row : laybys)
            if (row.invoiceHeaderId == id) found = row;
        // An id of 0 means that no row matched, so no scripted lay-by may use 0.
        if (found.invoiceHeaderId == 0) throw InvalidLaybyException();
        co_return found;
    }
    // The same two payments are returned for any lay-by. They fit 301: 200 + 300 = 500 paid of
    // 1000 leaves its balance of 500.
    QCoro::Task<QList<PaymentHistoryEntry>> loadHistory(qint64) override
    {
        co_return QList<PaymentHistoryEntry>{
            {QStringLiteral("LBRB000301-P1"), QStringLiteral("CA"), QStringLiteral("Deposit"), money("200")},
            {QStringLiteral("LBRB000301-P2"), QStringLiteral("CC"), QStringLiteral("**** 4242"), money("300")}};
    }
    // Both readiness checks pass, so the flow gets as far as the payment or the refund.
    QCoro::Task<void> ensurePaymentReady(qint64) override { co_return; }
    QCoro::Task<void> ensureActionReady(qint64) override { co_return; }
    // No instalment succeeds. The lay-by named in unknownFor ends without a known outcome, which
    // blocks it; any other gets a definite 409 with a message and can be retried.
    QCoro::Task<LaybyPaymentResult> postPayment(LaybyPaymentCommandRef command) override
    {
        if (command->invoiceHeaderId == unknownFor) throw LaybyOutcomeUnknownException();
        throw LaybyRejectedException(QStringLiteral("The ERP is closing its day; try again in a minute."), 409);
    }
    // The amount equals what the history shows as paid on 301, 200 + 300.
    QCoro::Task<Decimal> prepareRefund(LaybyActionCommandRef) override { co_return money("500"); }
    QCoro::Task<LaybyActionResult> refund(LaybyActionCommandRef) override { co_return LaybyActionResult{}; }
    QCoro::Task<LaybyActionResult> expire(LaybyActionCommandRef) override { co_return LaybyActionResult{}; }
    QCoro::Task<QList<ReprintJob>> prepareReceipt(LaybyPaymentCommandRef, LaybyPaymentResult) override
    {
        // An empty list leaves nothing to print.
        co_return QList<ReprintJob>{};
    }
    QCoro::Task<QList<ReprintJob>> prepareFinalInvoice(QString) override { co_return QList<ReprintJob>{}; }
    void settleUnknownOutcome(qint64) override {}
};

class NoPrinter final : public ReprintSlipPrinter {
public:
    QCoro::Task<void> printJobs(QList<ReprintJob>, ReprintLabels, std::optional<QString>) override { co_return; }
};


// Answers the instalment with one cash tender; every other question is left to the real dialogs.
class CaptureDialogs final : public LaybyDialogs {
public:
    explicit CaptureDialogs(std::unique_ptr<LaybyDialogs> modal) : modal_(std::move(modal)) {}

    // Cash of 150 stays below the balances of both lay-bys that receive an instalment, 500 and
    // 1200.5, so it is a part payment in either case.
    QCoro::Task<std::optional<QList<LocalSalePayment>>> collectInstalment(QWidget*, LaybyInstalmentRequest) override
    {
        LocalSalePayment cash;
        cash.payType = LocalPayType{1, QStringLiteral("CA"), QStringLiteral("Cash"), true};
        cash.amount = money("150");
        co_return QList<LocalSalePayment>{cash};
    }
    // Hands over the code without asking, so the refund goes straight on to its pay type dialog.
    QCoro::Task<std::optional<QString>> authorise(QWidget*, bool, std::optional<Decimal>) override
    {
        co_return QStringLiteral("4826");
    }
    QCoro::Task<std::optional<LocalPayType>> refundType(QWidget* parent, QList<LocalPayType> options) override
    {
        // Not a coroutine: it passes on the task of the real dialog, which the caller then awaits.
        return modal_->refundType(parent, std::move(options));
    }
    // No scene gets as far as a card refund or a release, so both are answered with no value.
    QCoro::Task<std::optional<RefundCaptureAnswer>> captureCardRefund(QWidget*, RefundCaptureRequest) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> releaseHeld(QWidget*, QList<PendingCardEvidence>) override
    {
        co_return std::nullopt;
    }

private:
    std::unique_ptr<LaybyDialogs> modal_;
};

enum class Scene { history, pendingInstalment, blocked, refundType };

// Spins an event loop instead of sleeping, so the page keeps working and repainting meanwhile.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Gives up after 100 rounds of 20 ms, about 2 seconds, and goes on with the page as it is.
void waitIdle(const LaybyPaymentsPage& page)
{
    for (int i = 0; i < 100 && page.controller().state().busy; ++i)
        wait(20);
    wait(50);
}

// The button has to exist, as the result of the lookup is used directly.
void click(LaybyPaymentsPage& page, const QString& name)
{
    QTest::mouseClick(page.findChild<QPushButton*>(name), Qt::LeftButton);
    waitIdle(page);
}

// Matches the whole cell text and stops at the first hit, since the click may rebuild the table
// the labels were collected from. If no cell matches, the selection stays as it was.
void selectRow(LaybyPaymentsPage& page, const QString& invoiceNo)
{
    for (QLabel* label : page.findChildren<QLabel*>(QStringLiteral("operations_table_cell")))
        if (label->text() == invoiceNo) {
            QTest::mouseClick(label, Qt::LeftButton);
            break;
        }
    waitIdle(page);
}

// The page and its parts refer to the fakes above them. Locals are destroyed in reverse order, so
// those have to stay declared before the page.
void captureScene(capture::CaptureSession& session, Scene scene, const QSize& size, const QString& name)
{
    FakeSalesRepository repository;
    repository.configuration = vatConfiguration();
    repository.payTypes = {LocalPayType{1, QStringLiteral("CA"), QStringLiteral("Cash"), true},
                           LocalPayType{2, QStringLiteral("CC"), QStringLiteral("Credit card"), false},
                           LocalPayType{4, QStringLiteral("EFT"), QStringLiteral("Bank transfer"), false}};
    FakeSyncStatus status;
    FakeCreditNotes creditNotes;
    CardTerminalSim terminalSim;
    // The simulator listens before its port is read for the terminal client on the next line.
    terminalSim.listen();
    KavoCardPaymentTerminal terminal(terminalSim.port(), std::chrono::milliseconds(2000),
                                     std::chrono::milliseconds(2000));
    ScriptedWorkflow workflow;
    NoPrinter printer;
    test::JournalOnDisk evidence;
    CardOperationRunner cardOperations(evidence.journal(), terminal, [] { return QStringLiteral("capture"); });
    auto services = std::make_shared<TransactionPaymentServices>(
        TransactionPaymentServices{creditNotes, evidence.journal(), cardOperations, {}});
    CaptureDialogs dialogs(makeModalLaybyDialogs(services));
    LocalShift shift;
    shift.id = 7;
    shift.shiftNo = QStringLiteral("S10-2-0007");
    // The id generator captures this counter by reference and gives uuid-1, uuid-2 and so on, so
    // ids differ within a page and repeat from run to run.
    int ids = 0;
    LaybyPaymentsControllerParts parts{
        .workflow = workflow,
        .salesRepository = repository,
        .supervisors = repository,
        .till = {
            .syncStatus = status,
            .printer = printer,
            .journal = evidence.journal(),
            .cardOperations = cardOperations,
            .terminal = TerminalRegistration{.id = 20, .branchId = 10, .terminalNo = 2, .useLayBuy = true},
            .employee = LocalEmployee{5, QStringLiteral("thandi.n"), QStringLiteral("Thandi N")},
            .shift = shift,
            .transactionIdGenerator = [&ids] { return QStringLiteral("uuid-%1").arg(++ids); },
            .now = {},
        },
    };
    LaybyPaymentsPage page(std::move(parts), dialogs);
    page.resize(size);
    page.show();
    waitIdle(page);
    click(page, QStringLiteral("layby_search"));
    if (scene == Scene::blocked) {
        // Has to be set before the payment is received, because postPayment reads it at that
        // moment.
        workflow.unknownFor = 302;
        selectRow(page, QStringLiteral("LBRB000302"));
        click(page, QStringLiteral("layby_receive_payment"));
        // Searching again rebuilds the list after the unknown outcome. Selecting 301 and then 302
        // ends on the blocked lay-by, with the usable one beside it in the list.
        click(page, QStringLiteral("layby_search"));
        selectRow(page, QStringLiteral("LBRB000301"));
        selectRow(page, QStringLiteral("LBRB000302"));
        session.save(page, size, name);
        return;
    }
    selectRow(page, QStringLiteral("LBRB000301"));
    // unknownFor is still 0 here, so the instalment on 301 gets the definite refusal and waits for
    // its retry.
    if (scene == Scene::pendingInstalment) click(page, QStringLiteral("layby_receive_payment"));
    if (scene == Scene::refundType) {
        // Clicked directly and not through click(), because the open dialog is wanted next and not
        // an idle page; 200 ms give it time to appear.
        QTest::mouseClick(page.findChild<QPushButton*>(QStringLiteral("layby_refund")), Qt::LeftButton);
        wait(200);
        auto* dialog = page.findChild<QDialog*>(QStringLiteral("layby_refund_type_dialog"));
        if (dialog) {
            // expandedTo takes the larger value for width and height separately: a hint of 400x300
            // would become 520x300.
            session.save(*dialog, dialog->sizeHint().expandedTo(QSize(520, 260)), name);
            dialog->reject();
            // Lets the page finish the cancelled refund before the objects it refers to are
            // destroyed.
            waitIdle(page);
        }
        return;
    }
    session.save(page, size, name);
}

} // namespace

// Four scenes in three windows give up to 12 pictures per language. The refund dialog is sized by
// its own hint, not by the window, and is left out if it doesn't open.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    const QList<std::pair<Scene, QString>> scenes{
        {Scene::history, QStringLiteral("layby_results_history")},
        {Scene::pendingInstalment, QStringLiteral("layby_pending_instalment")},
        {Scene::blocked, QStringLiteral("layby_blocked_beside_usable")},
        {Scene::refundType, QStringLiteral("layby_refund_type_dialog")}};
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        for (const auto& [scene, name] : scenes) {
            for (const QSize window : capture::moneyPageWindows())
                captureScene(session, scene, capture::sectionRoomIn(window), name + capture::windowSuffix(window));
        }
    }
    return session.finish();
}
