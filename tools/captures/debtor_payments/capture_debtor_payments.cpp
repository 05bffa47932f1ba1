// The debtor payments screen: a debtor with two invoices ticked, the tender dialog with a card the
// terminal approved, a payment the ERP refused (with the supervisor's release), one whose answer was
// lost, and one posted whose local updates are unfinished; in English and Spanish, at 1280x800,
// 800x600 and 700x900 (the tender dialog and its "Add payment" dialog fitted into each window). The screen runs over the real payment workflow against an in-process erp-sim and the
// card terminal client against card-terminal-sim.

#include "captures/capture_session.h"
#include "captures/money_page_sizes.h"

#include "debtor_payments/debtor_payments_bench.h"
#include "erp-sim/erp_simulator.h"
#include "features/transactions/view/debtor_payment_dialogs.h"
#include "features/transactions/view/debtor_payments_page.h"
#include "features/transactions/view/transaction_payment_dialog.h"
#include "money/view/dialogs/payment_capture_button.h"
#include "money/view/dialogs/payment_capture_dialog.h"
#include "money/view/dialogs/payment_collection_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

// Drives the debtor payments page through five staged states and saves pictures of them for each
// session language and window size. Every picture run builds its own bench and page, finds the
// debtor, ticks invoices, types the code and then branches on the scene. Failures are armed on the
// bench between capturing the tender and posting it, so the order of those steps decides what the
// page shows. The card scene leaves by its own path, since it saves the dialogs and not the page.
enum class Scene { ticked, cardApproved, refused, unknown, unfinished };

// Runs a nested event loop, so timers, replies and repaints go on during the wait; a plain sleep
// would freeze the page being captured.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tests the condition before the first wait, so one that already holds returns at once. It then
// polls about every 20 ms and returns false after 20 seconds, leaving the caller to decide what a
// timeout means.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000) return false;
        wait(20);
    }
    return true;
}

// The result of waitFor is dropped: a page still busy after 20 seconds is used as it stands. The
// last 50 ms give queued events a turn after the busy flag falls.
void waitIdle(const DebtorPaymentsPage& page)
{
    waitFor([&page] { return !page.controller().state().busy; });
    wait(50);
}

// A button that isn't found is skipped without a message, and the page is still waited for.
void click(DebtorPaymentsPage& page, const QString& name)
{
    if (auto* button = page.findChild<QPushButton*>(name)) button->click();
    waitIdle(page);
}

// The tender dialog of the scene: the terminal's real one for the card scene, else the bench's
// stand-in, which charges its card tenders on card-terminal-sim.
class CaptureDialogs final : public DebtorPaymentDialogs {
public:
    // Takes over the modal dialogs but only refers to the bench, which has to outlive this object.
    CaptureDialogs(DebtorPaymentsBench& bench, std::unique_ptr<DebtorPaymentDialogs> modal, bool real)
        : bench_(bench), modal_(std::move(modal)), real_(real)
    {
    }

    QCoro::Task<std::optional<QList<LocalSalePayment>>> collectPayments(QWidget* parent,
                                                                        DebtorTenderRequest request) override
    {
        // The request is moved into exactly one of the two sources. The bench's answer comes from
        // its scripted tenders, so a scene has to push them before it clicks capture.
        if (real_) co_return co_await modal_->collectPayments(parent, std::move(request));
        co_return co_await bench_.collect()(std::move(request));
    }
    // No scene here picks a date or releases held card evidence, so both questions are answered at
    // once with no value.
    QCoro::Task<std::optional<QDate>> pickDate(QWidget*, QDate, QDate, QDate) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> releaseHeld(QWidget*, QList<PendingCardEvidence>) override
    {
        co_return std::nullopt;
    }

private:
    DebtorPaymentsBench& bench_;
    std::unique_ptr<DebtorPaymentDialogs> modal_;
    bool real_;
};

// Charges the whole amount due on the card terminal in the open tender dialog and saves the dialog,
// and its "Add payment" dialog before, each fitted into `window` as a screen of that size would.
void saveCardDialog(capture::CaptureSession& session, DebtorPaymentsPage& page, const QString& name,
                    const QSize& window)
{
    // Grabs the dialog itself and writes it beside the session's other pictures as
    // name_language.png. The session is told of the file only after the write succeeded; a failure
    // is printed and the run goes on.
    const auto save = [&session](QWidget& dialog, const QString& fileName) {
        const QString file =
            QDir(session.folder()).filePath(QStringLiteral("%1_%2.png").arg(fileName, session.language()));
        if (dialog.grab().save(file))
            session.noteWritten(file);
        else
            std::fprintf(stderr, "capture: could not write %s\n", qPrintable(file));
    };
    PaymentCollectionDialog* dialog = nullptr;
    // The condition also stores the dialog it finds, so the pointer is set once polling ends.
    waitFor([&] { return (dialog = page.findChild<PaymentCollectionDialog*>()) != nullptr && dialog->isVisible(); });
    if (!dialog) {
        std::fprintf(stderr, "capture: the tender dialog did not open\n");
        return;
    }
    wait(150);
    if (auto* add = dialog->findChild<QAbstractButton*>(QStringLiteral("payment_add"))) add->click();
    PaymentCaptureButton* button = dialog->captureButton();
    // If the "Add payment" dialog doesn't show up in time, its steps are skipped and the tender
    // dialog is still saved below.
    if (waitFor([button] { return button->captureDialog() && button->captureDialog()->isVisible(); })) {
        PaymentCaptureDialog* capture = button->captureDialog();
        auto* method = capture->findChild<QComboBox*>(QStringLiteral("payment_method_input"));
        // The pay type is looked up by id, not by its text, so the step works in either language.
        const int card = method->findData(QVariant::fromValue(DebtorPaymentsBench::card().id));
        method->setCurrentIndex(card);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is emitted
        // by hand here and for the capture mode below.
        emit method->activated(card);
        capture->fitInto(window);
        wait(150);
        save(*capture, name + QStringLiteral("_add_payment"));
        // The same card keyed by hand, as at a till without a card terminal: its last digits appear.
        auto* mode = capture->findChild<QComboBox*>(QStringLiteral("card_capture_mode_input"));
        const int manual = mode->findData(int(PaymentCardCaptureMode::manual));
        // Remembers the mode the dialog opened with, so that it can be put back after the manual
        // picture.
        const int terminal = mode->currentIndex();
        mode->setCurrentIndex(manual);
        emit mode->activated(manual);
        wait(150);
        save(*capture, name + QStringLiteral("_add_payment_manual"));
        // Without this switch back, the payment would be confirmed as a card keyed by hand.
        mode->setCurrentIndex(terminal);
        emit mode->activated(terminal);
        wait(50);
        capture->findChild<QAbstractButton*>(QStringLiteral("payment_confirm"))->click();
        waitFor([button] { return !button->isOpen(); });
    }
    dialog->resize(720, 680);
    // Fitting comes after the resize because 720x680 is too tall for the 800x600 window and too
    // wide for the 700x900 one.
    dialog->fitInto(window);
    wait(300);
    save(*dialog, name);
    // A child deleted by hand leaves its parent's list, so the page won't delete it a second time.
    delete dialog;
}

void captureScene(capture::CaptureSession& session, Scene scene, const QSize& window, const QString& name)
{
    DebtorPaymentsBench bench;
    // Adds a second invoice beside the bench's own sale of 115; both together come to 115 + 64.9 =
    // 179.9.
    bench.addErpInvoice(9002, QStringLiteral("INV0302-000018"), 64.9);
    auto services = std::make_shared<TransactionPaymentServices>(TransactionPaymentServices{
        .creditNotes = *bench.flow.creditNotes,
        .journal = bench.evidence.journal(),
        .cardOperations = *bench.cardOperations,
        .now = {},
    });
    CaptureDialogs dialogs(bench, makeModalDebtorPaymentDialogs(services), scene == Scene::cardApproved);
    DebtorPaymentsPage page(bench.parts(), dialogs);
    // The page gets the room a section has inside the window, while the dialogs are fitted into
    // the whole window.
    const QSize size = capture::sectionRoomIn(window);
    page.resize(size);
    page.show();
    waitIdle(page);

    DebtorPaymentsController& controller = page.controller();
    controller.setSearchText(QStringLiteral("Nkosi"));
    click(page, QStringLiteral("debtor_search"));
    for (QLabel* label : page.findChildren<QLabel*>(QStringLiteral("operations_table_cell")))
        if (label->text().startsWith(QLatin1String("D000301"))) {
            QTest::mouseClick(label, Qt::LeftButton);
            // Stop after the first match: the click may rebuild the table, and the remaining
            // labels were collected before it.
            break;
        }
    waitIdle(page);
    // These two scenes pay with a single cash tender of 115, so only the bench's own sale is
    // ticked.
    if (scene == Scene::unfinished || scene == Scene::unknown)
        controller.toggleInvoice(bench.flow.saleHeaderId);
    else
        click(page, QStringLiteral("debtor_select_all"));
    if (auto* code = page.findChild<QLineEdit*>(QStringLiteral("debtor_code_field"))) {
        code->setText(QStringLiteral("4826"));
        // setText doesn't send textEdited, so the signal is emitted by hand for the page to take
        // the code as typed.
        emit code->textEdited(code->text());
    }
    waitIdle(page);

    switch (scene) {
    case Scene::ticked:
        break;
    case Scene::cardApproved:
        // Clicked directly and not through click(), because the next step is to work in the
        // dialog, not to wait for an idle page.
        page.findChild<QPushButton*>(QStringLiteral("debtor_capture"))->click();
        saveCardDialog(session, page, name, window);
        return;
    case Scene::refused:
        // Card 100 and cash 79.9 make up the 179.9 of both ticked invoices.
        bench.tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::card(), "100", true},
                                                      {DebtorPaymentsBench::cash(), "79.9", false}});
        click(page, QStringLiteral("debtor_capture"));
        // The sale is settled between capture and post, so the tender is already taken when the
        // ERP refuses the payment.
        bench.settleSaleElsewhere();
        click(page, QStringLiteral("debtor_post"));
        break;
    case Scene::unknown:
        bench.tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::cash(), "115", false}});
        click(page, QStringLiteral("debtor_capture"));
        // The fault is tied to a POST on the payment path and queued just before posting: the ERP
        // commits the payment, but its answer never arrives.
        bench.flow.f.wire.erp.faults().push(Method::Post, HttpDebtorPaymentGateway::payPath,
                                            ErpSimFault::commitThenDrop());
        click(page, QStringLiteral("debtor_post"));
        break;
    case Scene::unfinished:
        bench.tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::cash(), "115", false}});
        click(page, QStringLiteral("debtor_capture"));
        // One failing refresh is enough: the payment is posted, and the local updates after it
        // stay unfinished.
        bench.flow.refresh->failures = 1;
        click(page, QStringLiteral("debtor_post"));
        break;
    }
    session.save(page, size, name);
}

} // namespace

// With three windows, a language gives 21 pictures: the four page scenes one per window, and the
// card scene three per window.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    const QList<std::pair<Scene, QString>> scenes{{Scene::ticked, QStringLiteral("debtor_invoices_ticked")},
                                                  {Scene::cardApproved, QStringLiteral("debtor_tender_card_approved")},
                                                  {Scene::refused, QStringLiteral("debtor_payment_refused")},
                                                  {Scene::unknown, QStringLiteral("debtor_payment_unknown")},
                                                  {Scene::unfinished, QStringLiteral("debtor_payment_unfinished")}};
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        for (const auto& [scene, name] : scenes) {
            for (const QSize window : capture::moneyPageWindows())
                captureScene(session, scene, window, name + capture::windowSuffix(window));
        }
    }
    return session.finish();
}
