/*
 * Lets a cashier find an invoice, pick lines and refund them or issue a credit note, and shows a
 * card refund that still waits for its return. User input goes to the controller, either straight
 * from a widget's signal or through a page method when a dialog, a check or a move of the keyboard
 * focus is involved. The controller answers with a new state, and render redraws the whole page
 * from it, so the widgets decide nothing themselves. Asynchronous work runs through
 * runMoneyPageAction, which is also given the failure notice. Coroutines that wait for a dialog
 * hold the page weakly and check it again before going on.
 */
#include "features/transactions/view/returns_page.h"

#include "features/reprints/domain/reprint_labels.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "features/transactions/view/held_operation_word.h"
#include "features/transactions/view/money_page_action.h"
#include "features/transactions/view/return_dialogs.h"
#include "features/transactions/view/return_error_message.h"
#include "features/transactions/view/return_invoice_panels.h"
#include "l10n/app_localizations.h"
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/busy_bar.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/search_card.h"
#include "ui/widgets/status_notice.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace valtora {

// A free function has no tr() of its own, so it borrows the page's and its texts stay in the same
// translation context. A reference that is empty or only spaces is shown as not reserved yet; any
// other is shown as it stands, untrimmed.
QString heldRefundDetails(const PendingCardEvidence& held)
{
    const QString number = held.reference.trimmed().isEmpty() ? ReturnsPage::tr("not reserved yet") : held.reference;
    // One arg() call with four strings fills the places in a single pass. Chained calls would scan
    // values already inserted, so a transaction id containing "%3" would be altered.
    return ReturnsPage::tr("Amount: %1\nCard terminal transaction: %2\nReturn number: %3\nTransaction: %4")
        .arg(returnsScreenMoney(held.amount), held.terminalTransactionId, number, held.commandUuid);
}

// The caller must make sure heldRefund is set, as it is dereferenced unchecked; render does so.
// The tests run from the least known to the best known and the first match wins, so a refund that
// is both unreadable and unsettled gets the unreadable text.
QString ReturnsPage::heldRefundAdvice(const ReturnsPageState& state)
{
    const PendingCardEvidence& held = *state.heldRefund;
    if (held.unreadable)
        return tr("A card operation kept by this till cannot be read. Check the card terminal's own journal for "
                  "the money it moved; it cannot be released here.");
    if (held.unsettled)
        return tr("The card terminal's answer to this refund was lost and the terminal could not yet say whether "
                  "it paid the customer. Check the card terminal's own journal before anything else.");
    // Without a heldState this is false. For example, sent with no pending command leads to the
    // advice to check the ERP, while refused or no state at all falls through to the last text,
    // which offers the release.
    const bool mayBeBooked = state.heldState && (*state.heldState == MoneyCommandState::sent ||
                                                 *state.heldState == MoneyCommandState::outcomeUnknown ||
                                                 *state.heldState == MoneyCommandState::accepted);
    // Asked before mayBeBooked on purpose: with a pending command and a heldState of sent, the
    // cashier is told to process the same return again, not to go and check the ERP.
    if (state.pendingCommand)
        return tr("The customer has been refunded on the card terminal. Select Process return to record the "
                  "return with this same refund; do not refund the customer again.");
    if (mayBeBooked)
        return tr("The customer was refunded on the card terminal, and the ERP's answer to this return is not "
                  "known: it may have recorded the return. Check the return on the ERP; the refund cannot be "
                  "released while the ERP may hold it.");
    return tr("The customer was refunded on the card terminal before the terminal restarted, and the ERP refused "
              "this return or never received it. A supervisor can release the refund; it is then recorded as "
              "paid out.");
}

// Each case returns its own text, so the empty string at the end is left for a kind that has no
// case here. A new kind needs a case, or the notice would appear without words.
QString ReturnsPage::failureText(const ReturnsPageFailure& failure)
{
    using Kind = ReturnsPageFailure::Kind;
    switch (failure.kind) {
    case Kind::configuration:
        return tr("This terminal is missing required sales or currency configuration.");
    case Kind::invoiceNotFound:
        return tr("The requested transaction was not found or is no longer eligible.");
    case Kind::noLinesSelected:
        return tr("Select one or more lines to return.");
    case Kind::codeBlank:
        return tr("Enter a valid supervisor authorisation code.");
    case Kind::refundsDisabled:
        return tr("Refunds are disabled for this terminal. Issue a credit note instead.");
    case Kind::recipientIncomplete:
        return tr("Enter the customer's first name, surname, and phone number to issue a credit note.");
    case Kind::cardTerminal:
        return tr("The card terminal did not approve the payment. No sale was posted.");
    case Kind::printing:
        return tr("The transaction is safe, but the receipt could not be printed. Check the configured slip printer.");
    // The cashier has to find this slip again in Reprints, so the text carries the card
    // transaction number to choose there.
    case Kind::paidOutSlipNotPrinted:
        return tr("The card refund was recorded as paid out, but its slip could not be printed. Print it again "
                  "from Reprints: choose CARD REFUND PAID OUT and card transaction %1.")
            .arg(failure.cardTransactionId);
    // The wording depends on how far the return had got: not yet at the ERP, accepted by it, or
    // neither of these for certain. The last two warn against refunding the customer again.
    case Kind::recovered:
        switch (failure.recoveredState) {
        case MoneyCommandState::prepared:
        case MoneyCommandState::cardOperations:
            return tr("Return of %1 was left unfinished when the terminal stopped, before it reached the ERP. Enter "
                      "the supervisor authorisation code and select Process return to finish it.")
                .arg(failure.originalInvoiceNo);
        // The ERP's acceptance is certain in these three states, so the text says so instead of
        // speaking of a lost answer.
        case MoneyCommandState::accepted:
        case MoneyCommandState::recorded:
        case MoneyCommandState::refreshed:
            return tr("The ERP accepted the return of %1 before the terminal stopped, and this terminal has not "
                      "finished recording it. Enter the supervisor authorisation code and select Process return to "
                      "finish it; the ERP keeps it only once. Do not refund the customer again.")
                .arg(failure.originalInvoiceNo);
        // The break leaves the inner switch alone and goes on to the cautious text below it. The
        // states are listed instead of using a default, so a compiler that checks enum switches
        // can point out a new one.
        case MoneyCommandState::sent:
        case MoneyCommandState::outcomeUnknown:
        case MoneyCommandState::refused:
        case MoneyCommandState::done:
        case MoneyCommandState::releasing:
        case MoneyCommandState::released:
            break;
        }
        return tr("The ERP's answer to the return of %1 was lost when the terminal stopped: it may have recorded "
                  "it. Enter the supervisor authorisation code and select Process return to send the same return "
                  "again; the ERP keeps it only once. Do not refund the customer again.")
            .arg(failure.originalInvoiceNo);
    case Kind::workflow: {
        const QString text = returnErrorMessage(AppLocalizations::of(), failure.error, failure.originalInvoiceNo,
                                                failure.stage, failure.transactionUuid);
        // After an approved card refund the error alone could lead the cashier to pay twice, so
        // the advice to retry with the same refund goes first and the error follows on its own
        // line.
        if (!failure.afterApprovedCardRefund) return text;
        return tr("The card terminal approved this refund, but the return could not be completed. Select Process "
                  "return to retry using the same approved refund.") +
               QStringLiteral("\n") + text;
    }
    }
    return {};
}

// The credit note sentence is added only when the return produced one; a plain refund gives just
// the first sentence.
QString ReturnsPage::noticeText(const ReturnsPageNotice& notice)
{
    QString text = tr("Return %1 was completed.").arg(notice.returnInvoiceNo);
    if (notice.creditNoteNo)
        text += QStringLiteral(" ") + tr("Credit note %1 is ready for use.").arg(*notice.creditNoteNo);
    return text;
}

// The order matters: build the widgets, connect them, draw the first state, then start the
// controller. The controller is a child of the page and is deleted with it.
ReturnsPage::ReturnsPage(ReturnsControllerParts parts, ReturnDialogs& dialogs, std::function<void(bool)> reportRecovery,
                         QWidget* parent)
    : QWidget(parent), controller_(new ReturnsController(std::move(parts), this)), dialogs_(dialogs),
      reportRecovery_(std::move(reportRecovery))
{
    auto* body = new QWidget;
    // The layout belongs to body, so each widget added to it becomes body's child and needs no
    // parent of its own. Body itself is handed to the TitledPage further down.
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // 1. The search card.
    auto* search = new SearchCard(
        {.title = tr("Start with the original invoice"),
         .placeholder = tr("Invoice number"),
         .buttonText = tr("Search"),
         .keys = {.field = QStringLiteral("return_invoice_search"), .button = QStringLiteral("return_search")}});
    searchField_ = search->field();
    searchButton_ = search->button();
    column->addWidget(search);

    // 2. Failure and notice.
    failure_ = new StatusNotice(QString(), true);
    failure_->setObjectName(QStringLiteral("return_failure"));
    column->addWidget(failure_);
    notice_ = new StatusNotice(QString(), false);
    notice_->setObjectName(QStringLiteral("return_notice"));
    column->addWidget(notice_);

    // The approved card refund that waits for its return.
    auto* heldContent = new QWidget;
    auto* heldColumn = new QVBoxLayout(heldContent);
    heldColumn->setContentsMargins(0, 0, 0, 0);
    heldColumn->setSpacing(8);
    heldColumn->addWidget(
        plainLabel(tr("Approved card refund waiting for its return"), CompanyTextStyle::titleLarge, LabelWrap::words));
    // Money held is neither good news nor a failure: the kit's warning.
    heldAdvice_ = new StatusNotice(QString(), StatusNoticeKind::warning);
    heldAdvice_->setObjectName(QStringLiteral("return_held_refund_advice"));
    heldColumn->addWidget(heldAdvice_);
    heldDetails_ = plainLabel(QString(), CompanyTextStyle::bodyLarge, LabelWrap::words);
    heldDetails_->setObjectName(QStringLiteral("return_held_refund_details"));
    // Lets the transaction and return numbers be copied when someone has to look them up
    // elsewhere.
    heldDetails_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    heldColumn->addWidget(heldDetails_);
    releaseButton_ = new QPushButton(tr("Release refund"));
    releaseButton_->setObjectName(QStringLiteral("return_release_refund"));
    setButtonVariant(releaseButton_, CompanyButtonVariant::outlined);
    // The flag is the word the button stands for, true for approved and false for declined,
    // matching what the click handlers pass to settleHeldRefund.
    terminalApprovedButton_ = HeldOperationWord::makeButton(QStringLiteral("return"), true);
    terminalDeclinedButton_ = HeldOperationWord::makeButton(QStringLiteral("return"), false);
    auto* heldButtons = new QHBoxLayout;
    heldButtons->setSpacing(8);
    heldButtons->addWidget(releaseButton_);
    heldButtons->addWidget(terminalApprovedButton_);
    heldButtons->addWidget(terminalDeclinedButton_);
    heldButtons->addStretch(1);
    heldColumn->addLayout(heldButtons);
    heldCard_ = new CompanyGlassCard(heldContent, QMargins(24, 24, 24, 24));
    heldCard_->setObjectName(QStringLiteral("return_held_refund"));
    column->addWidget(heldCard_);

    // 3. to 5. The invoice.
    emptyState_ = new EmptyStateCard(glyphIcon(Glyph::searchRounded, currentCompanyTheme().tokens.bronze),
                                     tr("Find an invoice to return"),
                                     tr("Enter an invoice number. Returns are only available online."));
    emptyState_->setObjectName(QStringLiteral("return_empty_state"));
    column->addWidget(emptyState_);
    noLines_ = new StatusNotice(tr("This invoice has no lines available to return."), true);
    noLines_->setObjectName(QStringLiteral("return_no_lines"));
    column->addWidget(noLines_);
    overview_ = new ReturnInvoiceOverview;
    column->addWidget(overview_);
    lines_ = new ReturnLinesPanel;
    action_ = new ReturnActionPanel;
    // The page keeps pointers to both panels as well as to the row: the row is shown or hidden as
    // one, while render and the signals address the panels directly.
    panels_ = new ReturnPanelsRow(lines_, action_);
    column->addWidget(panels_);

    // 6. Progress.
    progress_ = busyBar(QStringLiteral("return_progress"));
    column->addWidget(progress_);
    // Takes up the spare height, so the parts stay at the top when most of them are hidden.
    column->addStretch(1);

    auto* workspace = new TitledPage(
        tr("Returns"),
        tr("Look up a normal invoice online, then refund its returnable lines or issue a credit note. Returns "
           "require an online connection."),
        glyphIcon(Glyph::assignmentReturnRounded, currentCompanyTheme().ink), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);

    ReturnsController* controller = controller_;
    // textEdited reports the user's typing but not setText, so the text render writes into the
    // field does not come back to the controller as input.
    connect(searchField_, &QLineEdit::textEdited, controller, &ReturnsController::setInvoiceNumberText);
    connect(searchField_, &QLineEdit::returnPressed, this, &ReturnsPage::search);
    connect(searchButton_, &QPushButton::clicked, this, &ReturnsPage::search);
    // Release, settle and process pass through the page because they first need a check and a
    // dialog; the plain edits go straight to the controller.
    connect(releaseButton_, &QPushButton::clicked, this, &ReturnsPage::releaseHeldRefund);
    connect(terminalApprovedButton_, &QPushButton::clicked, this, [this] { settleHeldRefund(true); });
    connect(terminalDeclinedButton_, &QPushButton::clicked, this, [this] { settleHeldRefund(false); });
    connect(lines_, &ReturnLinesPanel::lineToggled, controller, &ReturnsController::toggleLine);
    connect(lines_, &ReturnLinesPanel::allToggled, controller, &ReturnsController::toggleAllLines);
    connect(action_, &ReturnActionPanel::dispositionChosen, controller, &ReturnsController::setDisposition);
    connect(action_, &ReturnActionPanel::firstNameEdited, controller, &ReturnsController::setFirstName);
    connect(action_, &ReturnActionPanel::surnameEdited, controller, &ReturnsController::setSurname);
    connect(action_, &ReturnActionPanel::phoneEdited, controller, &ReturnsController::setPhone);
    connect(action_, &ReturnActionPanel::codeEdited, controller, &ReturnsController::setAuthorisationCode);
    connect(action_, &ReturnActionPanel::processRequested, this, &ReturnsPage::process);
    connect(controller, &ReturnsController::stateChanged, this, &ReturnsPage::render);
    connect(controller, &ReturnsController::recoveryChanged, this, [this](bool pending) {
        // The callback may be empty, and calling an empty std::function throws.
        if (reportRecovery_) reportRecovery_(pending);
    });
    PageFocus::install(this, [this] { return searchField_; });
    // The widgets have no content or visibility of their own yet, so the starting state is drawn
    // before anything else happens.
    render(controller_->state());
    // Kept last because a QCoro task starts running at the call, up to its first suspension. A
    // state published that early already finds stateChanged connected and the widgets built.
    runAction(controller_->initialize());
}

// Nothing is deleted by hand: the controller and the widgets are children in the page's object
// tree.
ReturnsPage::~ReturnsPage() = default;

// Draws everything from the given state and may be called any number of times. It must not rely on
// what the previous call showed.
void ReturnsPage::render(const ReturnsPageState& state)
{
    const bool locked = state.locked();
    // While it works, the keyboard waits on the page rather than on whatever Qt finds enabled next.
    if (state.busy) PageFocus::holdWhileBusy(this);
    // Written only when it differs, because setText moves the cursor to the end. Someone typing in
    // the middle of a number would otherwise lose their place with every state that comes back.
    if (searchField_->text() != state.invoiceNumberText) {
        const QSignalBlocker blocker(searchField_);
        searchField_->setText(state.invoiceNumberText);
    }
    // Disabling the focused field makes Qt move the focus on, which is why the busy hold above has
    // to come first.
    searchField_->setEnabled(!locked);
    searchButton_->setEnabled(!locked);

    // The same notice is handed to runMoneyPageAction for failures that are not in the state, so a
    // message put there is hidden by the next render whose state has no failure.
    failure_->setVisible(state.failure.has_value());
    // A return the terminal took up after a stop is work to finish, told as a warning like the
    // other held money, not as a failure.
    const bool heldWork = state.failure && state.failure->kind == ReturnsPageFailure::Kind::recovered;
    // Set on every render, since one widget serves both kinds and would otherwise keep the look of
    // the failure before.
    failure_->setKind(heldWork ? StatusNoticeKind::warning : StatusNoticeKind::error);
    if (state.failure) failure_->setMessage(failureText(*state.failure));
    notice_->setVisible(state.notice.has_value());
    if (state.notice) notice_->setMessage(noticeText(*state.notice));

    heldCard_->setVisible(state.heldRefund.has_value());
    // Both texts read the held refund without checking it, so they are filled in only when there
    // is one. The old texts stay in the hidden card.
    if (state.heldRefund) {
        heldDetails_->setText(heldRefundDetails(*state.heldRefund));
        heldAdvice_->setMessage(heldRefundAdvice(state));
    }
    releaseButton_->setEnabled(state.mayReleaseHeld());
    // A supervisor's word is wanted only when the outcome is unknown and the record can be read.
    // Unsettled but unreadable gives false, so neither button shows. Keep this in step with the
    // check in settleHeldRefund.
    const bool awaitsWord = state.heldRefund && state.heldRefund->unsettled && !state.heldRefund->unreadable;
    terminalApprovedButton_->setVisible(awaitsWord);
    terminalDeclinedButton_->setVisible(awaitsWord);
    terminalApprovedButton_->setEnabled(!state.busy);
    terminalDeclinedButton_->setEnabled(!state.busy);

    // Exactly one of three views results: no invoice shows the empty state, an invoice with 0
    // lines shows the notice, and one with 1 or more shows the overview and the panels.
    const bool withInvoice = state.invoice.has_value();
    const bool withLines = withInvoice && !state.invoice->lines.isEmpty();
    emptyState_->setVisible(!withInvoice);
    noLines_->setVisible(withInvoice && !withLines);
    overview_->setVisible(withLines);
    panels_->setVisible(withLines);
    // The three parts are given the state even while hidden, so their render methods must cope
    // with a state that has no invoice.
    overview_->render(state);
    lines_->render(state);
    action_->render(state);
    progress_->setVisible(state.busy);
    // The lines made for a new invoice follow the search in the Tab order, not the whole window.
    keepTabOrder(this);
}

// For actions that leave the focus alone; search and process call runMoneyPageAction themselves to
// add a step that moves it afterwards.
void ReturnsPage::runAction(QCoro::Task<> action)
{
    runMoneyPageAction(this, std::move(action), failure_);
}

void ReturnsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and do not reload. The first show does, in addition to the initialize() begun in the
    // constructor.
    if (!event->spontaneous()) runAction(controller_->reloadConfiguration());
}

void ReturnsPage::search()
{
    // No check is needed for a locked page here, because render disables both the field and the
    // button that lead to this call.
    runMoneyPageAction(this, controller_->search(), failure_, [this] { focusAfterSearch(); });
}

void ReturnsPage::focusAfterSearch()
{
    const ReturnsPageState& state = controller_->state();
    if (state.invoice && !state.invoice->lines.isEmpty()) {
        auto* first = lines_->findChild<QCheckBox*>(
            QStringLiteral("return_line_check_%1").arg(state.invoice->lines.front().lineId));
        // A disabled box cannot take the keyboard, so that case falls through to the search field,
        // as does an invoice without lines.
        if (first != nullptr && first->isEnabled()) {
            first->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    PageFocus::focusToFix(this, searchField_);
}

void ReturnsPage::focusAfterProcess()
{
    const ReturnsPageState& state = controller_->state();
    // A notice is what marks a completed return, so the next step is a new search. Without one the
    // cashier stays with this return.
    if (state.notice) {
        PageFocus::focusToFix(this, searchField_);
        return;
    }
    auto* code = action_->findChild<QLineEdit*>(QStringLiteral("return_authorisation"));
    // The code field may be missing under that name or disabled; the search field then takes its
    // place.
    PageFocus::focusToFix(this, code != nullptr && code->isEnabled() ? code : searchField_);
}

void ReturnsPage::process()
{
    // The state is asked again here, so a request that arrives when processing is not allowed ends
    // without effect.
    if (!controller_->state().mayProcess()) return;
    // The capture is handed to the controller and may run after this method has returned, so it
    // holds a weak pointer to the page instead of this.
    QPointer<ReturnsPage> self(this);
    ReturnDialogs* dialogs = &dialogs_;
    // The dialog is asked only while the page lives; its parent is the page.
    RefundCapture capture = [self, dialogs](RefundCaptureRequest request) {
        return dialogs->captureRefund(self.data(), std::move(request));
    };
    runMoneyPageAction(this, controller_->process(std::move(capture), receiptLabels(AppLocalizations::of())), failure_,
                       [this] { focusAfterProcess(); });
}

namespace {

// The arguments are taken by value because the coroutine outlives its caller: a reference to the
// controller's state could change or dangle while the dialog is open.
QCoro::Task<> askAndRelease(QPointer<ReturnsPage> page, ReturnDialogs* dialogs, PendingCardEvidence held)
{
    const std::optional<QString> code = co_await dialogs->releaseHeldRefund(page.data(), held);
    // The page may have been destroyed while the dialog was open, so it is tested before use. No
    // code means no release was confirmed, and nothing is changed.
    if (!page || !code) co_return;
    co_await page->controller().releaseHeldRefund(*code, reprintLabels(AppLocalizations::of()));
}

// The same approved value goes to the dialog and to the controller, so what the supervisor was
// asked is what gets settled.
QCoro::Task<> askAndSettle(QPointer<ReturnsPage> page, PendingCardEvidence held, bool approved)
{
    const std::optional<QString> code = co_await HeldOperationWord::askCode(page.data(), held, approved);
    if (!page || !code) co_return;
    co_await page->controller().settleHeldBySupervisor(*code, approved);
}

} // namespace

void ReturnsPage::settleHeldRefund(bool approved)
{
    const std::optional<PendingCardEvidence>& held = controller_->state().heldRefund;
    // The same test that shows the buttons, plus busy, made again at the click. It also guards the
    // dereference below.
    if (!held || !held->unsettled || held->unreadable || controller_->state().busy) return;
    runAction(askAndSettle(QPointer<ReturnsPage>(this), *held, approved));
}

void ReturnsPage::releaseHeldRefund()
{
    const std::optional<PendingCardEvidence>& held = controller_->state().heldRefund;
    if (!held || !controller_->state().mayReleaseHeld()) return;
    // The held refund is copied into the coroutine here, so the dialog keeps describing the refund
    // that was clicked even if the state changes meanwhile.
    runAction(askAndRelease(QPointer<ReturnsPage>(this), &dialogs_, *held));
}

} // namespace valtora
