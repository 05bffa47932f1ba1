/*
 * Ties the sale screen to the sale controller in both directions: render() draws each state the
 * controller reports, and each panel signal starts a coroutine through run(). A coroutine gathers
 * what it needs from the dialogs, then calls the controller, whose refusals come back as a failure
 * in the state. The workspace may be destroyed while a coroutine is suspended, so a QPointer is
 * tested after an await before members are used again. While the workspace is shown, an event
 * filter on the application sends printable keys typed outside text inputs to the scan field.
 */
#include "features/sales/view/sales_workspace.h"

#include "features/sales/application/local_sales_controller.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "features/sales/view/sale_screen_values.h"
#include "features/sales/view/sales_posted_dialog.h"
#include "features/sales/view/workspace/sales_actions_panel.h"
#include "features/sales/view/workspace/sales_cart_panel.h"
#include "features/sales/view/workspace/sales_customer_bar.h"
#include "features/sales/view/workspace/sales_duty_free_bar.h"
#include "features/sales/view/workspace/sales_message_bar.h"
#include "features/sales/view/workspace/sales_workspace_body.h"
#include "features/sales/view/workspace/sales_workspace_controls.h"
#include "money/view/dialogs/amount_texts.h"
#include "ui/widgets/company_progress_indicator.h"
#include "ui/widgets/company_scroll_column.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>

namespace valtora {

namespace {

// The workspace's pages, in the order they are added.
enum Page { loadingPage, missingConfigurationPage, salePage };

// Tells whether the widget would use typed characters itself. Read-only fields and combo boxes
// without an editable line do not count, so a scan arriving there can be redirected. Spin boxes
// and combo boxes are tested in their own right because Qt gives them the focus instead of their
// inner line edit. A null widget fails every cast and gives false.
bool isTextInput(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// The payment dialog's view of the live sale.
class PaymentSession final : public SalePaymentSession {
public:
    // Passes the controller's state changes on as the session's own signal. The session is the
    // receiver, so the connection ends with it.
    PaymentSession(LocalSalesController& controller, bool layby) : SalePaymentSession(layby), controller_(controller)
    {
        connect(&controller_, &LocalSalesController::stateChanged, this, &SalePaymentSession::changed);
    }

    const LocalSalesState& state() const override { return controller_.state(); }

    bool terminalAvailable() const override
    {
        const auto& configuration = controller_.state().configuration;
        return configuration && configuration->paymentTerminalHost.has_value();
    }

    // Looks the pay type up by id in the current state and adds the payment through the
    // controller. The dialog learns the outcome from the state, not from a return value.
    QCoro::Task<> addTender(qint64 payTypeId, Decimal amount, QString reference,
                            std::optional<CardCaptureMode> mode) override
    {
        // Holds a copy, because the pay type is read again after the await, when the controller's
        // list may have changed.
        std::optional<LocalPayType> payType;
        for (const LocalPayType& candidate : controller_.state().payTypes)
            if (candidate.id == payTypeId) payType = candidate;
        // An id that is not among the current pay types adds no payment.
        if (!payType) co_return;
        // The session is a local of openPayments() and can be gone by the time the controller has
        // answered.
        QPointer<PaymentSession> self(this);
        co_await controller_.addPayment(amount, mode, *payType, std::move(reference));
        if (!self || isLayby()) co_return;
        // An approved terminal card payment that settles the sale posts it without a further press.
        const LocalSalesState& now = controller_.state();
        // All conditions must hold: a card, captured by the terminal, no failure, and nothing left
        // to pay. With 20.00 still due signum() is 1 and the dialog stays open for another tender;
        // at 0 or below the sale counts as settled. Lay-bys have already left above, so they are
        // never completed from here.
        if (payType->isCard() && mode == CardCaptureMode::terminal && !now.failure && now.due().signum() <= 0)
            emit completeRequested();
    }

    QCoro::Task<> removeTender(int index) override { co_await controller_.removePayment(index); }

    void stopCardWait() override { controller_.stopCardWait(); }

    QCoro::Task<ValidatedCreditNote> validateCreditNote(QString number) override
    {
        co_return co_await controller_.validateCreditNote(std::move(number));
    }

private:
    LocalSalesController& controller_;
};

} // namespace

// The initialiser list relies on the declaration order in the header: scanPanel_ is a reference
// obtained from body_, so body_ must be declared before it. The body has no parent yet and gets
// one when it is placed in the scroll column.
SalesWorkspace::SalesWorkspace(LocalSalesController& controller, SaleDialogs& dialogs, QWidget* parent)
    : QWidget(parent), controller_(controller), dialogs_(dialogs), pages_(new QStackedWidget(this)),
      body_(new SalesWorkspaceBody(controller)), scanPanel_(body_->scanPanel())
{
    setObjectName(QStringLiteral("sales_workspace"));
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(pages_);

    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("sales_loading"));
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new CompanyProgressIndicator(40), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    // The pages must be added in the order of the Page enum, since render() selects them by index:
    // loading, then missing configuration, then the sale.
    pages_->addWidget(loading);

    auto* missingConfiguration = new QWidget;
    auto* missingLayout = new QVBoxLayout(missingConfiguration);
    auto* missing = salesTextLabel(tr("This terminal is missing required sales or currency configuration."),
                                   CompanyTextStyle::titleMedium, QStringLiteral("sales_missing_configuration"));
    missing->setAlignment(Qt::AlignCenter);
    missingLayout->addWidget(missing, 0, Qt::AlignCenter);
    pages_->addWidget(missingConfiguration);

    // The till fills the window; the page scrolls only when the window is lower than its minimum.
    auto* scroll = new CompanyScrollColumn(body_, SalesWorkspaceBody::maxWidth);
    scroll->setObjectName(QStringLiteral("sales_scroll"));
    scroll->setFillsHeight(true);
    pages_->addWidget(scroll);
    scroll_ = scroll;

    // Must exist before the first render() below, which may already have a failure to show and
    // places the bar through relayout().
    message_ = new SalesMessageBar(this);

    connect(&scanPanel_, &SalesScanPanel::scanRequested, this, [this] { run(scan()); });
    const SalesCustomerBar* customerBar = &body_->customerBar();
    // Choosing the walk-in customer needs no dialog, so it clears the customer directly instead of
    // starting a coroutine.
    connect(customerBar, &SalesCustomerBar::walkInRequested, this,
            [this] { controller_.selectCustomer(std::nullopt); });
    connect(customerBar, &SalesCustomerBar::customerChoiceRequested, this, [this] { run(chooseCustomer()); });
    connect(&body_->dutyFreeBar(), &SalesDutyFreeBar::detailsRequested, this, [this] { run(editDutyFreeDetails()); });
    const SalesCartPanel* cart = &body_->cartPanel();
    connect(cart, &SalesCartPanel::editQuantityRequested, this, [this](int index) { run(editQuantity(index)); });
    connect(cart, &SalesCartPanel::discountRequested, this, [this](int index) { run(applyDiscount(index)); });
    connect(cart, &SalesCartPanel::restorePriceRequested, this, [this](int index) { run(restorePrice(index)); });
    connect(cart, &SalesCartPanel::removeRequested, this, [this](int index) { run(removeLine(index)); });
    const SalesActionsPanel* actions = &body_->actionsPanel();
    connect(actions, &SalesActionsPanel::completeRequested, this, [this] { run(completeSale()); });
    connect(actions, &SalesActionsPanel::laybyRequested, this, [this] { run(openLayby()); });
    connect(actions, &SalesActionsPanel::saleDiscountRequested, this, [this] { run(applySaleDiscount()); });
    connect(actions, &SalesActionsPanel::quotationRequested, this, [this] { run(postQuotation()); });
    connect(actions, &SalesActionsPanel::clearRequested, this, [this] { run(clearCart()); });
    connect(actions, &SalesActionsPanel::unaccountedCardWord, this,
            [this](bool carriedOut) { run(settleUnaccountedCard(carriedOut)); });

    connect(&controller_, &LocalSalesController::stateChanged, this, &SalesWorkspace::render);
    // The signal reports only later changes, so the state the controller already holds is drawn
    // here, once all widgets exist.
    render(controller_.state());
}

SalesWorkspace::~SalesWorkspace()
{
    // The base destructor can no longer reach this class's hideEvent(), so a workspace destroyed
    // while shown takes its filter off here. qApp is null when the application object has gone
    // first.
    if (qApp) qApp->removeEventFilter(this);
}

const SalesWorkspaceState& SalesWorkspace::workspaceState() const
{
    return scanPanel_.state();
}

bool SalesWorkspace::suggestionPending() const
{
    return scanPanel_.suggestionPending();
}

void SalesWorkspace::fireSuggestionTimer()
{
    scanPanel_.fireSuggestionTimer();
}

// ---- Rendering ------------------------------------------------------------------------------------

void SalesWorkspace::render(const LocalSalesState& state)
{
    // The last state is set aside before it is replaced, because several steps below react to a
    // transition and not to a value. Replacing it up front also means that a state change arriving
    // during this call is compared with the state being drawn now.
    const std::optional<LocalSalesState> previous = shown_;
    shown_ = state;
    if (state.isLoading) {
        pages_->setCurrentIndex(loadingPage);
    } else if (!state.configuration) {
        pages_->setCurrentIndex(missingConfigurationPage);
    } else {
        // True only on the switch to the sale page. Without it each state change would pull the
        // focus back to the scan field.
        const bool opening = pages_->currentIndex() != salePage;
        pages_->setCurrentIndex(salePage);
        if (opening) focusScanUnlessTakenElsewhere();
    }

    const bool posting = state.isPosting;
    // The workspace takes the focus before the scan panel is told about the posting, so the focus
    // does not stay in the scan field meanwhile.
    if (posting && scanPanel_.scanInput()->hasFocus()) setFocus(Qt::OtherFocusReason);
    scanPanel_.setPosting(posting);
    // Matches only the change from posting to not posting, after which the cashier can scan again
    // at once.
    if (!posting && previous && previous->isPosting && !isHidden()) scanPanel_.focusScan();

    body_->customerBar().render(state);
    // A customer chosen or left changes what the customer bar needs beside its buttons.
    if (!previous || previous->customer.has_value() != state.customer.has_value()) relayout();
    body_->dutyFreeBar().render(state);
    body_->cartPanel().render(state.lines, state.customer);
    body_->cartPanel().renderHeldCard(state);
    body_->actionsPanel().render(state);

    // A failure that stays in the state across several changes is announced once. If it is cleared
    // and then occurs again, the previous state holds none, the two differ, and the message is
    // shown again.
    if (state.failure && (!previous || state.failure != previous->failure))
        showMessage(localSalesFailureMessage(*state.failure));
    // The same comparison keeps later state changes from opening a second dialog for the document
    // already announced.
    if (state.posted && (!previous || state.posted != previous->posted))
        showPosted(*state.posted, state.receiptPrintFailed);
}

void SalesWorkspace::relayout()
{
    // The body arranges itself for the workspace's own width, so this has to run again after each
    // resize.
    body_->relayout(width());
    if (message_->isVisible()) message_->place();
}

void SalesWorkspace::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SalesWorkspace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Installed on the application because key events go to whichever widget has the focus, and
    // limited to the time the workspace is shown. Installing it again does not add a second copy:
    // Qt keeps one entry per filter object.
    qApp->installEventFilter(this);
    relayout();
    // Opening: the scan field takes the focus; while the sale loads, the workspace holds it.
    if (pages_->currentIndex() == salePage)
        scanPanel_.focusScan();
    else
        setFocus(Qt::OtherFocusReason);
}

void SalesWorkspace::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

void SalesWorkspace::focusScanUnlessTakenElsewhere()
{
    // The sale loads after the page opened: the cashier may have moved on (the navigation, say).
    const QWidget* focus = QApplication::focusWidget();
    // showEvent() gives the workspace itself the focus while the sale loads, so finding it there
    // means nobody has moved on. No focus widget at all, or one inside the workspace, is treated
    // alike; a focus anywhere else is left alone.
    if (focus == nullptr || focus == this || isAncestorOf(focus)) scanPanel_.focusScan();
}

// ---- Messages -------------------------------------------------------------------------------------

void SalesWorkspace::showMessage(const QString& text)
{
    message_->showText(text);
    emit messageShown(text);
}

// ---- Keyboard ------------------------------------------------------------------------------------

bool SalesWorkspace::redirectsToScan(QObject* watched, QEvent* event) const
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Arrow and function keys carry no text, and Enter or Tab carry control characters, so they
    // stay with the focused widget. A space counts as printable and is redirected.
    if (key->text().isEmpty() || !key->text().at(0).isPrint()) return false;
    // Shortcuts keep working. Shift is not in the list, because capital letters in a code arrive
    // with it.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    QWidget* focus = QApplication::focusWidget();
    const QLineEdit* scanInput = scanPanel_.scanInput();
    // An application filter sees one key press at several objects on its way, such as the window
    // and then the widget. Accepting it only at the focus widget types the character once. It also
    // rules out a null focus before focus->window() is called, as watched is never null.
    if (watched != focus || focus == scanInput || !scanInput->isEnabled()) return false;
    // Keys typed into a modal dialog or another window stay there.
    if (QApplication::activeModalWidget() || focus->window() != window() || !isVisible()) return false;
    if (pages_->currentIndex() != salePage || isTextInput(focus)) return false;
    return true;
}

bool SalesWorkspace::eventFilter(QObject* watched, QEvent* event)
{
    if (redirectsToScan(watched, event)) {
        // A scanner types wherever the focus is: its keys belong in the scan field.
        scanPanel_.typeIntoScan(static_cast<QKeyEvent*>(event)->text());
        // Stops the event here. Otherwise the focused widget would act on the key too, and a space
        // from a scanned code could press a button.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Actions --------------------------------------------------------------------------------------

void SalesWorkspace::run(QCoro::Task<> task)
{
    runSalesAction(this, std::move(task));
}

// Turns the scan field's text into a cart line: the controller resolves the code, then dialogs ask
// for whatever the product still needs, and only the complete answer is added. Cancelling any
// dialog ends the action with nothing added.
QCoro::Task<> SalesWorkspace::scan()
{
    QPointer<SalesWorkspace> self(this);
    scanPanel_.clearSuggestions();
    // Read before the first await, so changing the field during the lookup does not affect this
    // scan. Text that cannot be parsed becomes a default Decimal and the scan goes on.
    const Decimal quantity = parseSalesDecimal(scanPanel_.quantityInput()->text()).value_or(Decimal());
    const std::optional<LocalScanResult> result = co_await controller_.resolveScan(scanPanel_.scanInput()->text());
    if (!self) co_return;
    if (!result) {
        // The refused code stays to be read, selected: the scanner's next code replaces it instead
        // of being appended to it.
        scanPanel_.focusScan();
        scanPanel_.scanInput()->selectAll();
        co_return;
    }
    // Cleared as soon as the code is resolved, before any dialog. If a dialog is cancelled, the
    // field is therefore empty for the next code, while the quantity stays as entered.
    scanPanel_.scanInput()->clear();

    ScanAnswer answer{.scan = *result, .quantity = quantity};
    if (result->requiresRfidSelection()) {
        answer.chosenTag = co_await dialogs_.chooseRfidTag(this, result->availableTags);
        if (!self || !answer.chosenTag) co_return;
    }
    // Refers into result, which lives in the coroutine's own frame, so it stays valid across the
    // awaits below.
    const LocalSaleProduct& product = result->product;
    // Comes before the typed price because the measuring dialog is told whether a price is needed
    // and returns it with the measure. A product that needs both is thus asked about in one
    // dialog.
    if (result->requiresMeasurement()) {
        const std::optional<SaleMeasurementAnswer> measured =
            co_await dialogs_.measure(this, result->requiresTypedPrice(), product.price);
        if (!self || !measured) co_return;
        answer.measure = measured->measure;
        answer.base = measured->base;
        answer.unitPrice = measured->sellingPrice;
    } else if (result->requiresTypedPrice()) {
        answer.unitPrice = co_await dialogs_.enterNumber(this, tr("Enter selling price"), tr("Selling price"),
                                                         QString::fromStdString(product.price.toString()));
        if (!self || !answer.unitPrice) co_return;
    }
    controller_.addResolvedScan(answer);
    // Back to one after a completed scan, so a quantity of 5 typed for this product is not applied
    // to the next one.
    scanPanel_.quantityInput()->setText(QStringLiteral("1"));
    scanPanel_.focusScan();
}

// Runs the checks shared by completing, lay-by and quotation, in a fixed order: bill of entry,
// duty-free details, salesperson. The first one that fails or is cancelled gives false, and the
// caller must then stop. Details entered before a later cancel stay on the sale.
QCoro::Task<bool> SalesWorkspace::passCheckoutGates()
{
    QPointer<SalesWorkspace> self(this);
    if (!controller_.validateDutyFreeBillOfEntry()) co_return false;
    const LocalSalesState& state = controller_.state();
    // A copy, since it is read again after the dialog, when the controller's state may have
    // changed.
    const std::optional<TerminalSalesConfiguration> configuration = state.configuration;
    // Only a branch without VAT needs the details, and it is asked only while they are absent or
    // incomplete. A second attempt at checkout therefore skips this dialog.
    if (configuration && !configuration->vatBranch && !(state.dutyFree && state.dutyFree->isComplete())) {
        const std::optional<ReceiptDutyFreeDetails> details =
            co_await dialogs_.dutyFreeDetails(this, state.dutyFree, true);
        if (!self || !details) co_return false;
        controller_.setDutyFreeDetails(*details);
    }
    if (configuration && configuration->useSalesperson) {
        // The callback captures the controller and not the workspace, because the controller is
        // the one that outlives the dialog's calls.
        LocalSalesController* controller = &controller_;
        const bool goOn = co_await dialogs_.salesperson(
            this, [controller](QString login) { return controller->selectSalesperson(std::move(login)); });
        if (!self || !goOn) co_return false;
    }
    co_return true;
}

QCoro::Task<> SalesWorkspace::completeSale()
{
    QPointer<SalesWorkspace> self(this);
    // The order of the operands matters: the gates are awaited first and self is tested
    // afterwards, as the workspace may have gone during their dialogs.
    if (!co_await passCheckoutGates() || !self) co_return;
    const std::optional<LocalCustomer>& customer = controller_.state().customer;
    // A debtor's sale goes to the account, so it is posted at once without collecting payments.
    if (customer && customer->isDebtor()) {
        co_await controller_.postDebtor(receiptLabels());
        co_return;
    }
    co_await openPayments(false);
}

QCoro::Task<> SalesWorkspace::openLayby()
{
    QPointer<SalesWorkspace> self(this);
    if (!co_await passCheckoutGates() || !self) co_return;
    co_await openPayments(true);
}

QCoro::Task<> SalesWorkspace::openPayments(bool layby)
{
    QPointer<SalesWorkspace> self(this);
    // The session lives in this coroutine's frame, which stays alive while the payment dialog is
    // awaited, so the dialog can hold a reference to it.
    PaymentSession session(controller_, layby);
    const bool post = co_await dialogs_.collectPayments(this, session);
    // Leaving the dialog without posting undoes nothing here: tenders already added remain with
    // the controller.
    if (!self || !post) co_return;
    if (layby)
        co_await controller_.postLayby(receiptLabels());
    else
        co_await controller_.postInvoice(receiptLabels());
}

QCoro::Task<> SalesWorkspace::postQuotation()
{
    QPointer<SalesWorkspace> self(this);
    if (!co_await passCheckoutGates() || !self) co_return;
    // Asked after the gates, so nobody has to authorise a quotation that would still fail them. An
    // empty optional means the prompt was cancelled; a given code is passed on to the controller.
    const std::optional<QString> code =
        co_await dialogs_.authorise(this, tr("Creating a quotation requires POS function 44."));
    if (!self || !code) co_return;
    co_await controller_.postQuotation(*code, receiptLabels());
}

QCoro::Task<> SalesWorkspace::clearCart()
{
    QPointer<SalesWorkspace> self(this);
    const std::optional<QString> code =
        co_await dialogs_.authorise(this, tr("Clearing every item from this sale requires POS function 1."));
    if (!self || !code) co_return;
    co_await controller_.clearCart(*code);
    // Moves back to the scan field only if the cart really is empty. When the controller keeps the
    // lines, the cashier's position on the page is left as it is.
    if (self && controller_.state().lines.isEmpty()) showScan();
}

// Both answers about the card operation need the same authorisation. carriedOut is true when the
// terminal did perform it, and the controller gets it unchanged.
QCoro::Task<> SalesWorkspace::settleUnaccountedCard(bool carriedOut)
{
    QPointer<SalesWorkspace> self(this);
    const std::optional<QString> code = co_await dialogs_.authorise(
        this, tr("Settling a card operation the card terminal did not answer requires POS function 17."));
    if (!self || !code) co_return;
    co_await controller_.settleUnaccountedCard(*code, carriedOut);
}

void SalesWorkspace::showScan()
{
    // A new sale starts where the scanner types: on a window too low for the whole till, the page
    // goes back up to the scan field.
    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->minimum());
    scanPanel_.focusScan();
}

QCoro::Task<> SalesWorkspace::removeLine(int index)
{
    QPointer<SalesWorkspace> self(this);
    const std::optional<QString> code =
        co_await dialogs_.authorise(this, tr("Removing this line requires POS function 1."));
    if (!self || !code) co_return;
    co_await controller_.removeLine(index, *code);
}

QCoro::Task<> SalesWorkspace::editQuantity(int index)
{
    QPointer<SalesWorkspace> self(this);
    // The line is read by index just below, so an index outside the cart has to stop here.
    if (index < 0 || index >= controller_.state().lines.size()) co_return;
    const QString current = QString::fromStdString(controller_.state().lines[index].quantity.toString());
    const std::optional<Decimal> quantity = co_await dialogs_.enterNumber(
        this, tr("Edit quantity: %1").arg(controller_.state().lines[index].product.description), tr("Quantity"),
        current);
    // Two prompts follow each other, the new quantity and then the authorisation. Cancelling
    // either leaves the line as it was.
    if (!self || !quantity) co_return;
    const std::optional<QString> code = co_await dialogs_.authorise(
        this, tr("Changing this quantity requires the same POS function 1 authorisation as removing a line."));
    if (!self || !code) co_return;
    co_await controller_.setQuantity(index, *quantity, *code);
}

QCoro::Task<> SalesWorkspace::restorePrice(int index)
{
    QPointer<SalesWorkspace> self(this);
    const std::optional<QString> code =
        co_await dialogs_.authorise(this, tr("Restoring the original line price requires POS function 32."));
    if (!self || !code) co_return;
    co_await controller_.restoreLinePrice(*code, index);
}

// Opens the discount dialog with the line's eligible unit price and present percentage. No
// separate authorisation is asked, as the dialog's answer carries the supervisor code. The dialog
// calls checkDiscount() with each answer, and since nothing is used after the await, no QPointer
// is needed.
QCoro::Task<> SalesWorkspace::applyDiscount(int index)
{
    const LocalSalesState& state = controller_.state();
    if (index < 0 || index >= state.lines.size()) co_return;
    const LocalSaleLine line = state.lines[index];
    co_await dialogs_.discount(this, tr("Line discount: %1").arg(line.product.description),
                               eligibleLineUnitPrice(line, state.customer), line.discountPercentage,
                               [this, index](SaleDiscountAnswer answer) { return checkDiscount(index, std::move(answer)); });
}

// With a line index the discount goes to that line, without one to the whole sale. An empty result
// means it was accepted; otherwise the result is the text of the refusal.
QCoro::Task<std::optional<QString>> SalesWorkspace::checkDiscount(std::optional<int> line, SaleDiscountAnswer answer)
{
    // The dialog stays open while the controller decides, and shows its refusal in place.
    if (line) {
        co_await controller_.applyLineDiscount(answer.supervisorCode, *line, answer.percentage);
    } else {
        co_await controller_.applySaleDiscount(answer.supervisorCode, answer.percentage);
    }
    // The controller's calls return no verdict, so the outcome is read from its state directly
    // after the await.
    const std::optional<LocalSalesFailure>& failure = controller_.state().failure;
    if (!failure) co_return std::nullopt;
    // The specific text needs the limit itself, so without one the general message is used. In the
    // text the first percent sign belongs to the placeholder and the last one is printed.
    if (failure == LocalSalesFailure::salespersonDiscountExceeded && controller_.refusedDiscountLimit()) {
        co_return tr("The discount exceeds the authorising employee's limit of %1%.")
            .arg(shortDecimal(*controller_.refusedDiscountLimit(), 2));
    }
    co_return localSalesFailureMessage(*failure);
}

// Works like applyDiscount(), but the basis is computed over all lines, and the empty line index
// makes checkDiscount() apply the answer to the whole sale.
QCoro::Task<> SalesWorkspace::applySaleDiscount()
{
    const LocalSalesState& state = controller_.state();
    co_await dialogs_.discount(
        this, tr("Discount whole sale"), saleDiscountBasis(state.lines, state.customer),
        commonDiscountPercentage(state.lines),
        [this](SaleDiscountAnswer answer) { return checkDiscount(std::nullopt, std::move(answer)); });
}

QCoro::Task<> SalesWorkspace::chooseCustomer()
{
    QPointer<SalesWorkspace> self(this);
    const std::optional<SaleCustomerAnswer> chosen = co_await dialogs_.pickCustomer(this, controller_);
    if (!self || !chosen) co_return;
    // Confirming the customer already on the sale does not select them a second time.
    if (chosen->customer != controller_.state().customer) controller_.selectCustomer(chosen->customer);
    const auto& configuration = controller_.state().configuration;
    // Tax details apply only at a VAT branch. They are set after the customer, so the sale already
    // has the chosen customer when they arrive.
    if (configuration && configuration->vatBranch) controller_.setTaxDetails(chosen->taxDetails);
}

QCoro::Task<> SalesWorkspace::editDutyFreeDetails()
{
    QPointer<SalesWorkspace> self(this);
    const std::optional<ReceiptDutyFreeDetails> details =
        co_await dialogs_.dutyFreeDetails(this, controller_.state().dutyFree, false);
    if (!self || !details) co_return;
    controller_.setDutyFreeDetails(*details);
}

void SalesWorkspace::showPosted(const LocalPostedTransaction& posted, bool printFailed)
{
    // The dialog is a child of the workspace and also deletes itself on closing, so no pointer to
    // it is kept.
    auto* dialog = new SalesPostedDialog(posted, printFailed, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Closing it starts the next sale, as long as the workspace is there to show it.
    connect(dialog, &QDialog::finished, this, [this] {
        controller_.startNewSale();
        showScan();
    });
    // open() returns at once, unlike exec(), so the render() call that led here can finish while
    // the dialog is showing.
    dialog->open();
    emit postedDialogOpened(dialog);
}

} // namespace valtora
