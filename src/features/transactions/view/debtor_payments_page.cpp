/*
 * Lays out the page on which a cashier finds a debtor, ticks outstanding invoices, captures
 * tenders and posts them as one payment. The constructor builds the widgets once and connects them
 * to the controller. What the user does goes to the controller, and render() copies the
 * controller's state back into the widgets, passing parts of the work to the other render methods.
 * A captured command in that state moves the page from editing to posting: rate, date and tenders
 * are then shown from the command. Dialogs are awaited in coroutines that hold the page through a
 * QPointer, because it may close while a question is open.
 */
#include "features/transactions/view/debtor_payments_page.h"

#include "features/reprints/domain/reprint_labels.h"
#include "features/transactions/application/returns_page_state.h"
#include "l10n/app_localizations.h"
#include "ui/focus/page_focus.h"
#include "ui/format/pos_formatters.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/layout_items.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/search_card.h"
#include "ui/widgets/status_notice.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// Sets a field's text only when the state changed it, so that typing is never disturbed.
void showText(QLineEdit* field, const QString& text)
{
    // QLineEdit::setText moves the cursor to the end and drops the selection and undo history, so
    // writing back an equal text after each keystroke would make editing in the middle of a field
    // impossible.
    if (field->text() != text) field->setText(text);
}

// Trims each part and drops blank ones before joining, so a missing value leaves no dangling
// separator: "D17" and " " joined with " · " give "D17", not "D17 · ".
QString joinedNonEmpty(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part.trimmed());
    return kept.join(separator);
}

} // namespace

QString DebtorPaymentsPage::screenMoney(const Decimal& amount)
{
    // Amounts here follow the format of the returns screen, so a change to that format shows on
    // this page too.
    return returnsScreenMoney(amount);
}

// Builds the text in up to three steps: the sentence for the kind, then a line with the number the
// payment is kept under, then a line with ERP's own words. The last two depend on the message's
// fields and not on its kind, so they can follow any of the sentences.
QString DebtorPaymentsPage::messageText(const DebtorPaymentsMessage& message, const AppLocalizations& localizations)
{
    // QT_TRANSLATE_NOOP merely marks a literal for extraction and returns it unchanged; the lookup
    // happens here at run time. The context named here must equal the one in the markers, or the
    // translation is not found.
    const auto words = [&localizations](const char* source) {
        return localizations.text("valtora::DebtorPaymentsPage", source);
    };
    using Kind = DebtorPaymentsMessage::Kind;
    QString text;
    // There is no default branch, so a compiler that warns about unhandled enumeration values can
    // point out a new kind without a sentence. Such a kind would leave the text empty up to the
    // lines added after the switch.
    switch (message.kind) {
    case Kind::emptyCode:
        text = words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage", "Enter a valid supervisor authorisation code."));
        break;
    case Kind::invalidRate:
        text =
            words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage", "Enter a valid exchange rate greater than zero."));
        break;
    case Kind::noPayTypes:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "No payment methods are enabled for this terminal. Enable and sync the payment methods before "
            "capturing a payment."));
        break;
    case Kind::loadFailed:
        text = words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                       "Could not load debtor payment information from ERP. Try refreshing."));
        break;
    case Kind::configurationMissing:
        text = words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                       "This terminal is missing required sales or currency configuration."));
        break;
    case Kind::authorisationFailed:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "Payment authorisation failed. Use a code permitted to authorise debtor payments (function 39)."));
        break;
    case Kind::captureFailed:
        text =
            words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                    "Payment capture could not be completed. Check the payment setup and try again."));
        break;
    case Kind::submissionFailed:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "Payment submission failed. Captured tenders are retained. Retry submission without collecting "
            "payment again."));
        break;
    case Kind::invalidCode:
        text = words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                       "The code is invalid or is not linked to the required POS function."));
        break;
    case Kind::requiresOnline:
        text = words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                       "Debtor payments are disabled until external synchronisation is online."));
        break;
    case Kind::outcomeUnknown:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "The server response was lost. Check this customer's online payment history before collecting or "
            "posting another payment."));
        // The second sentence is translated on its own and put on a new line: the first warns
        // against a second payment, this one gives the way out. Sending the same payment again is
        // acceptable because ERP keeps it once.
        text += QLatin1Char('\n') +
                words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                        "Select Retry payment submission to ask ERP about the same payment again; "
                                        "ERP keeps it only once. Do not collect the money again."));
        break;
    // This kind and the next are for a payment ERP has already taken. They differ in how far the
    // local work got, receipt not saved or balances not refreshed, and both send the cashier to
    // the local retry instead of to posting.
    case Kind::notSavedLocally:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "Payment posted to ERP, but its local receipt could not be saved. Retry local updates; do not "
            "collect or post the payment again."));
        break;
    case Kind::notRefreshed:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "Payment posted and saved locally, but balances could not finish refreshing. Retry local updates; "
            "do not collect or post the payment again."));
        break;
    case Kind::printFailed:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "Payment posted. The receipt could not be printed. Use the receipt button to try again."));
        break;
    case Kind::reprintUnavailable:
        text = words(
            QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                              "Debtor receipt reprints require a connection to the server. Connect and try again."));
        break;
    case Kind::shiftClosed:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "The payment shift is closed or unavailable. Resolve the shift before posting; captured payments "
            "are retained."));
        break;
    case Kind::terminalDisabled:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "Debtor payments are not enabled for this terminal. Enable them in ERP and sync the terminal "
            "settings."));
        break;
    case Kind::unsyncedWork:
        text =
            words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                    "This customer or its invoices have unsynced changes or conflicts. Resolve them in "
                                    "Synchronization, then retry posting the captured payments."));
        break;
    case Kind::invalidPayment:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "The selected invoices or payment amounts are no longer valid. Refresh the invoices before "
            "capturing a new payment."));
        break;
    case Kind::erpAuthentication:
        text = words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                       "ERP authentication failed. Sign in again before continuing."));
        break;
    case Kind::erpDenied:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "ERP denied access. Check the authorisation permission and the registered POS terminal."));
        break;
    case Kind::erpNotFound:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "The ERP payment service was not found. Check that the debtor-payment API update is deployed."));
        break;
    case Kind::erpError:
        text = words(
            QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                              "The ERP payment service returned an error. Try again after the service is available."));
        break;
    case Kind::erpRejected:
        text = words(
            QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                              "ERP rejected the payment. Captured payments are retained; do not collect them again."));
        break;
    case Kind::releaseCodeRefused:
        text = words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                       "The supervisor code does not allow releasing this debtor payment."));
        break;
    case Kind::chargeRefundRefused:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "The card terminal did not approve the refund of the card charge. Nothing was released."));
        break;
    case Kind::allocated:
        text =
            words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage", "The debtor payment was allocated successfully."));
        break;
    case Kind::released:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "The unrecorded payment was released. Card charges it held were refunded on the card terminal."));
        break;
    case Kind::chargeGivenBack:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "A card charge that the recorded payment does not carry was refunded on the card terminal."));
        break;
    // The three recovered kinds tell how far a payment had got when the terminal stopped: not
    // sent, sent with the answer lost, or refused. Of these, the refused one alone offers a
    // release; with a lost answer ERP may hold the payment, so giving the charges back could leave
    // it recorded but unpaid.
    case Kind::recoveredUnsent:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "A debtor payment was left unfinished when the terminal stopped, before it reached ERP. Enter the "
            "authorisation code and select Retry payment submission to send it; do not collect the money "
            "again."));
        break;
    case Kind::recoveredUnknown:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "ERP's answer to a debtor payment was lost when the terminal stopped: ERP may have recorded it. "
            "Enter the authorisation code and select Retry payment submission to send the same payment "
            "again; ERP keeps it only once. Do not collect the money again."));
        break;
    case Kind::recoveredRefused:
        text = words(QT_TRANSLATE_NOOP(
            "valtora::DebtorPaymentsPage",
            "ERP refused a debtor payment before the terminal stopped. Enter the authorisation code and "
            "select Retry payment submission to send it again, or ask a supervisor to release it; card "
            "charges are refunded on the card terminal first."));
        break;
    }
    // Only the translated sentence goes through arg(); the text built so far is joined outside it,
    // so a percent sign in that text is not taken for a placeholder.
    if (!message.keptAs.isEmpty())
        text += QLatin1Char('\n') + words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage",
                                                            "ERP gave the payment no number: it is kept as %1."))
                                        .arg(message.keptAs);
    // Trimmed first, so an answer of blanks or line ends adds no empty "ERP response" line. The
    // answer is joined on and not passed through arg(), so it appears as ERP worded it, even if it
    // contains something like "%1".
    const QString said = message.erpResponse.trimmed();
    if (!said.isEmpty())
        text += QLatin1Char('\n') + words(QT_TRANSLATE_NOOP("valtora::DebtorPaymentsPage", "ERP response: ")) + said;
    return text;
}

QString DebtorPaymentsPage::heldDetails(const QList<PendingCardEvidence>& held)
{
    // The lambda words one charge and heldLines applies it to the list; renderHeld() shows the
    // result.
    return heldLines(held, [](const PendingCardEvidence& evidence) {
        // The three texts go into one arg() call, which fills all places in a single pass. With
        // chained calls, a reference that itself contained "%3" would be replaced by the amount.
        return tr("Card charge %1 for %2: %3")
            .arg(evidence.terminalTransactionId, evidence.reference, screenMoney(evidence.amount));
    });
}

// The numbered sections are added in the order in which they stand on the page. The dialogs are
// taken by reference and their address is handed to coroutines, so they must outlive the page and
// any question still open.
DebtorPaymentsPage::DebtorPaymentsPage(DebtorPaymentsControllerParts parts, DebtorPaymentDialogs& dialogs,
                                       std::function<void(bool)> reportRecovery, QWidget* parent)
    : MoneyPage(std::move(parts), dialogs, std::move(reportRecovery), QStringLiteral("debtor"), parent)
{
    // 1. Search.
    SearchCard* search = addSearch(tr("Debtor number, name, company, or phone"), tr("Search"));
    onlineChip_ = moneyPageChip(QStringLiteral("debtor_online_chip"));
    search->addBeside(onlineChip_);

    // 2. Failure and notice.
    addMessages();

    // 3. The posted payment.
    outcomeRow_ = new QWidget;
    auto* outcomeLayout = new FlowLayout(outcomeRow_);
    paymentNumber_ = moneyPageChip(QStringLiteral("debtor_payment_number"));
    outcomeLayout->addWidget(paymentNumber_);
    // Shares a row with the payment number and the receipt button, but has its own condition in
    // render(): an outcome may lack a number and still have local work to finish.
    retryLocalButton_ =
        moneyPageButton(tr("Retry local updates"), QStringLiteral("debtor_retry_local"), CompanyButtonVariant::filled);
    outcomeLayout->addWidget(retryLocalButton_);
    printButton_ =
        moneyPageButton(tr("Print A4 receipt"), QStringLiteral("debtor_print_receipt"), CompanyButtonVariant::outlined);
    outcomeLayout->addWidget(printButton_);
    column_->addWidget(outcomeRow_);

    // The refused or left-behind payment a supervisor may release.
    addHeldMoney(tr("Release unrecorded payment"), {}, false);

    // 4. and 5. Empty state or results. Names and details wrap in a narrow window, so that the
    // balance stays in sight.
    addResults(Glyph::personSearchRounded, tr("Find a debtor"),
               tr("Debtor payments require online external synchronisation."),
               {{tr("Debtor"), false, true}, {tr("Details"), false, true}, {tr("Balance"), true}});

    // 6. The payment card.
    auto* paymentContent = new QWidget;
    QVBoxLayout* paymentColumn = moneyPageCardColumn(paymentContent, 10);
    customerHeading_ = plainLabel(QString(), CompanyTextStyle::titleMedium, LabelWrap::words);
    customerHeading_->setObjectName(QStringLiteral("debtor_customer"));
    paymentColumn->addWidget(customerHeading_);
    auto* invoicesTitle = new QHBoxLayout;
    invoicesTitle->addWidget(
        plainLabel(tr("Outstanding debtor invoices"), CompanyTextStyle::titleLarge, LabelWrap::words), 1);
    selectAllButton_ =
        moneyPageButton(tr("Select all"), QStringLiteral("debtor_select_all"), CompanyButtonVariant::outlined);
    invoicesTitle->addWidget(selectAllButton_);
    paymentColumn->addLayout(invoicesTitle);
    // Holds the tick boxes of the loaded invoices, while the column below holds plain lines for a
    // captured command whose invoices are not loaded. After a render at most one of the two has
    // rows, because renderCommand() fills its column only when the invoice list is empty.
    invoiceColumn_ = new QVBoxLayout;
    invoiceColumn_->setSpacing(4);
    paymentColumn->addLayout(invoiceColumn_);
    commandInvoicesColumn_ = new QVBoxLayout;
    commandInvoicesColumn_->setSpacing(4);
    paymentColumn->addLayout(commandInvoicesColumn_);
    auto* rateRow = new QHBoxLayout;
    currencyChip_ = moneyPageChip(QStringLiteral("debtor_currency"));
    rateRow->addWidget(currencyChip_);
    rateField_ = new QLineEdit;
    rateField_->setObjectName(QStringLiteral("debtor_rate_field"));
    rateField_->setPlaceholderText(tr("Rate"));
    // This is a hint for on-screen keyboards and does not refuse letters from a real one, so the
    // field can hold any text. The controller gets that text as typed, and a bad value is answered
    // with the invalidRate message.
    rateField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    rateRow->addWidget(rateField_, 1);
    // Made without a caption because render() writes the date into it. The post button below is
    // left blank for the same reason: its caption depends on whether a submission is being
    // retried.
    dateButton_ = moneyPageButton(QString(), QStringLiteral("debtor_date"), CompanyButtonVariant::outlined);
    rateRow->addWidget(dateButton_);
    paymentColumn->addLayout(rateRow);
    codeField_ = new QLineEdit;
    codeField_->setObjectName(QStringLiteral("debtor_code_field"));
    codeField_->setPlaceholderText(tr("Payment authorisation code"));
    codeField_->setEchoMode(QLineEdit::Password);
    paymentColumn->addWidget(codeField_);
    paymentColumn->addWidget(plainLabel(tr("Select invoices, enter an authorisation code, then capture one or more "
                                           "payments. Review the amounts before posting."),
                                        CompanyTextStyle::bodyMedium, LabelWrap::words));
    capturedTitle_ = plainLabel(tr("Captured payments"), CompanyTextStyle::titleMedium);
    paymentColumn->addWidget(capturedTitle_);
    capturedColumn_ = new QVBoxLayout;
    capturedColumn_->setSpacing(4);
    paymentColumn->addLayout(capturedColumn_);
    selectedTotal_ = new MetricTile(tr("Selected outstanding"), screenMoney(Decimal()));
    selectedTotal_->setObjectName(QStringLiteral("debtor_selected_total"));
    paymentColumn->addWidget(selectedTotal_);
    auto* actions = new FlowLayout;
    captureButton_ =
        moneyPageButton(tr("Capture payments"), QStringLiteral("debtor_capture"), CompanyButtonVariant::outlined);
    actions->addWidget(captureButton_);
    postButton_ = moneyPageButton(QString(), QStringLiteral("debtor_post"), CompanyButtonVariant::filled);
    actions->addWidget(postButton_);
    paymentColumn->addLayout(actions);
    paymentCard_ = addCard(paymentContent, QStringLiteral("payment_card"));

    // 7. History.
    auto* historyContent = new QWidget;
    QVBoxLayout* historyLayout = moneyPageCardColumn(historyContent);
    auto* historyTitle = new QHBoxLayout;
    historyTitle->addWidget(plainLabel(tr("Payment history"), CompanyTextStyle::titleLarge, LabelWrap::words), 1);
    refreshButton_ = moneyPageButton(tr("Refresh invoices"), QStringLiteral("debtor_refresh_invoices"),
                                     CompanyButtonVariant::outlined);
    historyTitle->addWidget(refreshButton_);
    historyLayout->addLayout(historyTitle);
    historyColumn_ = new QVBoxLayout;
    historyColumn_->setSpacing(6);
    historyLayout->addLayout(historyColumn_);
    historyCard_ = addCard(historyContent, QStringLiteral("history_card"));

    // 8. Progress.
    finish(tr("Debtor payments"),
           tr("Select a debtor and allocate an online payment to one or more outstanding invoices."),
           Glyph::accountBalanceWalletOutlined);

    DebtorPaymentsController* controller = controller_;
    // For actions that need no particular focus afterwards. Capturing, posting and picking a
    // debtor call runAction() directly, because they also pass a step that moves the focus.
    const auto run = [this](QCoro::Task<> task) { runAction(std::move(task)); };
    // textEdited is sent for the user's typing and not for setText(), so a value that render()
    // writes into the field does not come back to the controller as if it had been typed. The code
    // field relies on the same rule.
    connect(rateField_, &QLineEdit::textEdited, controller, &DebtorPaymentsController::setRateText);
    connect(codeField_, &QLineEdit::textEdited, controller, &DebtorPaymentsController::setAuthorisationCode);
    connect(selectAllButton_, &QPushButton::clicked, controller, &DebtorPaymentsController::selectAll);
    connect(dateButton_, &QPushButton::clicked, this, &DebtorPaymentsPage::pickDate);
    connect(captureButton_, &QPushButton::clicked, this, [this] {
        // The callback can run after the page has closed, so it must not reach through this. It
        // holds a guarded pointer, which turns null with the page and then gives the dialog no
        // parent, and its own copy of the dialogs' address.
        QPointer<DebtorPaymentsPage> self(this);
        DebtorPaymentDialogs* dialogs = &dialogs_;
        auto collect = [self, dialogs](DebtorTenderRequest request) {
            return dialogs->collectPayments(self.data(), std::move(request));
        };
        // The controller gets the tender dialog as a callback, so it decides when the cashier is
        // asked and supplies the request itself. The page passes only the means of asking.
        runAction(controller_->capture(std::move(collect)), [this] { focusAfterCapture(); });
    });
    // The receipt labels are made at the click and not when the page is built, so they are those
    // in force when the payment is posted. Reprinting does the same.
    connect(postButton_, &QPushButton::clicked, this,
            [this] { runAction(controller_->post(reprintLabels(AppLocalizations::of())), [this] { focusSearch(); }); });
    connect(retryLocalButton_, &QPushButton::clicked, this, [this, run] { run(controller_->retryLocalUpdates()); });
    connect(printButton_, &QPushButton::clicked, this,
            [this, run] { run(controller_->reprint(reprintLabels(AppLocalizations::of()))); });
    connect(refreshButton_, &QPushButton::clicked, this, [this, run] { run(controller_->refreshInvoices()); });
    // Stays last: render() uses the widgets made above without null checks, so nothing that can
    // lead to a render may run before all of them exist.
    start();
}

// Puts the keyboard on the first invoice that can be ticked, so the cashier can go on without the
// mouse. When the debtor has no invoices, or the boxes are disabled because the page is offline,
// the focus goes to the picked row instead.
void DebtorPaymentsPage::focusAfterPick()
{
    // The boxes made for this debtor show with the next pass of the event loop: their card tells.
    for (QCheckBox* check : std::as_const(invoiceChecks_)) {
        if (check->isEnabled() && paymentCard_->isVisibleTo(this)) {
            check->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    focusPickedRow();
}

// After a successful capture the post button is preferred. After a cancelled one the capture
// button is still there and gets the focus back for another try. If neither can be used, the focus
// is left where it is.
void DebtorPaymentsPage::focusAfterCapture()
{
    // The capture button is gone once payments are captured: posting them follows.
    if (postButton_->isEnabled() && postButton_->isVisibleTo(this)) {
        postButton_->setFocus(Qt::OtherFocusReason);
    } else if (captureButton_->isEnabled() && captureButton_->isVisibleTo(this)) {
        captureButton_->setFocus(Qt::OtherFocusReason);
    }
}

QCoro::Task<bool> DebtorPaymentsPage::release(const QString& code)
{
    // Passes the controller's task on unchanged, so the result is the controller's own answer to
    // the supervisor's code.
    return controller_->releaseHeld(code);
}

// Brings the widgets into line with the state. Nearly all of them are set again on each call,
// whatever they showed before; the exception is the invoice boxes, which are kept while their list
// is unchanged. The focus hold comes before the first setEnabled() because Qt moves the focus on
// as soon as the focused widget is disabled.
void DebtorPaymentsPage::render(const DebtorPaymentsPageState& state)
{
    // While it works, the keyboard waits on the page rather than on whatever Qt finds enabled next.
    if (state.busy) PageFocus::holdWhileBusy(this);
    searchField_->setEnabled(state.maySearch());
    searchButton_->setEnabled(!state.busy);
    onlineChip_->setText(state.online() ? tr("Online") : tr("Offline"));

    showMoneyPageMessage(failure_, state.failure, &messageText);
    showMoneyPageNotice(notice_, state.notice, &messageText);

    outcomeRow_->setVisible(state.outcome.has_value());
    // An outcome may lack a payment number. The row then still appears for the local retry, but
    // without the number and the receipt button. The flag also guards the two dereferences below.
    const bool numbered = state.outcome && state.outcome->receipt.paymentNumber;
    paymentNumber_->setVisible(numbered);
    if (numbered) paymentNumber_->setText(*state.outcome->receipt.paymentNumber);
    retryLocalButton_->setVisible(state.outcomeUnfinished());
    retryLocalButton_->setEnabled(!state.busy);
    printButton_->setVisible(numbered);
    printButton_->setEnabled(!state.busy);

    renderHeld(state);

    // With no results the empty state says what the page waits for: a search, or synchronisation.
    emptyState_->setMessage(state.online() ? tr("Search for a debtor by number, name, company or phone.")
                                           : tr("Debtor payments require online external synchronisation."));
    QPointer<DebtorPaymentsPage> self(this);
    showResults(
        state.results, state.selected || state.pendingCommand, state.maySelect(),
        [&state, self](const LocalCustomer& result) {
            DataTableRow row;
            // The cells must keep the order of the columns given to addResults() in the
            // constructor: debtor, details, balance.
            row.cells = {result.displayName,
                         joinedNonEmpty({result.customerNo, debtorContactName(result)}, QStringLiteral(" · ")),
                         screenMoney(result.balance)};
            // Compared by id and not by the whole record, so the row stays marked when other
            // details, such as the balance, differ between the result and the selected debtor.
            row.selected = state.selected && state.selected->id == result.id;
            // The handler is called on a later click, when the state reference of this render may
            // no longer be valid. It therefore keeps its own copy of the result and a guarded page
            // pointer, and does nothing once the page is gone.
            row.onSelect = [self, result] {
                if (self) self->runAction(self->controller_->selectDebtor(result), [self] { self->focusAfterPick(); });
            };
            return row;
        });

    // A captured command is shown with its controls also when no debtor is selected: one taken up
    // after a restart is finished here.
    paymentCard_->setVisible(state.selected || state.pendingCommand);
    // Unlike the payment card, the history needs a selected debtor; a captured command alone does
    // not bring it up.
    historyCard_->setVisible(state.selected.has_value());
    if (state.selected) {
        const LocalCustomer& debtor = *state.selected;
        // Gives "Customer: Name · Contact (D17)" for customer number D17, or "Customer: Name
        // (D17)" when the contact name is blank.
        customerHeading_->setText(
            tr("Customer") + QStringLiteral(": ") +
            joinedNonEmpty({debtor.displayName, debtorContactName(debtor)}, QStringLiteral(" · ")) +
            QStringLiteral(" (") + debtor.customerNo + QStringLiteral(")"));
    } else if (state.pendingCommand) {
        // With no debtor selected there is no record to build the heading from, so the name kept
        // in the state for the command is used. When there is no command either, the old heading
        // stays in place but is hidden with its card.
        customerHeading_->setText(tr("Customer") + QStringLiteral(": ") + state.pendingCustomer);
    }
    selectAllButton_->setEnabled(state.editable() && !state.invoices.isEmpty());
    renderInvoices(state);
    renderCommand(state);
    currencyChip_->setVisible(state.currency.has_value());
    if (state.currency) currencyChip_->setText(state.currency->code);
    // A captured command keeps the rate and date it was captured with: they are what it sends.
    showText(rateField_, state.pendingCommand ? QString::fromStdString(state.pendingCommand->rate.toString())
                                              : state.rateText);
    rateField_->setEnabled(state.editable());
    dateButton_->setText(tr("Date") + QStringLiteral(": ") +
                         formatPosDate(state.pendingCommand ? state.pendingCommand->paymentDate : state.paymentDate));
    // Online state plays no part here: the date can be changed while offline, but not once a
    // command has been captured, because the command carries its own date.
    dateButton_->setEnabled(!state.busy && !state.pendingCommand);
    showText(codeField_, state.authorisationCode);
    // Has its own condition instead of sharing editable() with the rate: a command taken up after
    // a restart has a fixed rate, yet the cashier must type a code before retrying it.
    codeField_->setEnabled(state.mayTypeCode());

    capturedTitle_->setVisible(state.pendingCommand.has_value());
    // Cleared before the check for a command, so the tenders of a posted or released payment do
    // not stay on the card when the debtor is still selected.
    clearLayoutItems(capturedColumn_);
    if (state.pendingCommand) {
        for (const LocalSalePayment& tender : state.pendingCommand->payments) {
            QList<QLabel*> texts{plainLabel(tender.payType.description, CompanyTextStyle::bodyLarge, LabelWrap::words)};
            if (!tender.reference.isEmpty())
                texts.append(plainLabel(tender.reference, CompanyTextStyle::bodyMedium, LabelWrap::words));
            capturedColumn_->addWidget(
                moneyPageLine(QStringLiteral("debtor_captured_tender"), texts, screenMoney(tender.amount)));
        }
    }
    selectedTotal_->setValue(screenMoney(state.selectedTotal()));
    // Hidden as long as a command is held, so money is not collected a second time for a payment
    // that already has its tenders. The way on is to post that command or have it released.
    captureButton_->setVisible(!state.pendingCommand);
    captureButton_->setEnabled(state.mayCapture());
    // Only the caption changes: a first submission and a retry go through the same click handler
    // and the same controller call.
    postButton_->setText(state.retriesSubmission() ? tr("Retry payment submission") : tr("Post debtor payment"));
    postButton_->setEnabled(state.mayPost());

    refreshButton_->setEnabled(!state.busy);
    renderHistory(state);
    // The invoices made for new results follow the search in the Tab order too.
    finishRender(state.busy && !state.dialogOpen);
}

// Chooses one notice for held card charges. A charge that needs checking in the terminal's journal
// comes first, then a recovered payment that cannot be released, then the cases in which a
// supervisor may release. The notice's visibility is decided separately, so a text may be set
// while the notice is hidden.
void DebtorPaymentsPage::renderHeld(const DebtorPaymentsPageState& state)
{
    const bool releasable = showRelease(state.heldEvidence, state.mayRelease(), state.busy);
    // A recovered payment is announced even when it cannot be released, since its charges still
    // need somebody's attention. A payment captured in this run is announced only once it can be
    // released.
    pendingNotice_->setVisible(releasable || state.recovered());
    if (const std::optional<QString> check = journalCheckText(
            state.heldEvidence, state.recovered(), state.mayRelease(), state.busy,
            tr("ERP recorded a debtor payment without a card charge that was taken for it: another tender took its "
               "place. Check the card terminal's own journal with a supervisor; a charge the terminal approved is "
               "refunded on the card terminal."))) {
        // Takes precedence over the release texts because here ERP has recorded the payment
        // without the charge: the terminal's journal must settle what happened to it.
        pendingNotice_->setMessage(*check);
    } else if (state.recovered() && !releasable) {
        // Recovered but not releasable means ERP's answer is unknown. Refunding now could leave
        // ERP with a payment whose money was given back, so the text sends the cashier to the
        // payment history instead.
        pendingNotice_->setMessage(
            tr("Card charges of a debtor payment are held, and ERP's answer to the payment is not known: ERP may have "
               "recorded it. Check the debtor's ERP payment history and the card terminal's own journal with a "
               "supervisor; the charges cannot be released while ERP may hold the payment."));
    } else {
        // Both texts offer a release and differ in where the payment comes from: before a restart,
        // or from the capture still on the page. The second is also set when nothing is wrong, but
        // the notice is then hidden.
        pendingNotice_->setMessage(
            state.recovered()
                ? tr("Card charges of a debtor payment that ERP refused or never received were kept before the "
                     "terminal restarted. A supervisor can release them; the card charges are refunded on the card "
                     "terminal first.")
                : tr("The captured payment was refused. Retry the submission, or ask a supervisor to release it; "
                     "card charges are refunded on the card terminal first."));
    }
    const bool awaitsWord = showHeldWord(state.heldEvidence, state.busy);
    // The charges are listed when somebody has to act on them or the payment comes from before a
    // restart. For an ordinary captured payment none of the four conditions holds, so its charges
    // stay out of sight here even though the evidence is held.
    heldDetails_->setVisible((releasable || awaitsWord || state.recovered() || state.pendingRecovered) &&
                             !state.heldEvidence.isEmpty());
    heldDetails_->setText(heldDetails(state.heldEvidence));
}

void DebtorPaymentsPage::renderInvoices(const DebtorPaymentsPageState& state)
{
    // The rows are made again only when the list changed, so that a tick keeps its focus.
    if (state.invoices != shownInvoices_) {
        clearLayoutItems(invoiceColumn_);
        // The old boxes leave with the layout's items, so their pointers must be dropped in the
        // same step; the loop below and focusAfterPick() would otherwise reach boxes that are
        // gone.
        invoiceChecks_.clear();
        // The boxes are made from this list in the same order, so box i belongs to
        // shownInvoices_[i]. The loop below relies on that to find each box's invoice, so neither
        // list may be changed without the other.
        shownInvoices_ = state.invoices;
        for (const DebtorInvoiceSummary& invoice : state.invoices) {
            auto* check = new QCheckBox(invoice.invoiceNo + QStringLiteral("   ") + formatPosDate(invoice.invoiceDate) +
                                        QStringLiteral("   ") + screenMoney(invoice.balance));
            check->setObjectName(QStringLiteral("debtor_invoice_%1").arg(invoice.invoiceHeaderId));
            // Copied because invoice is a reference into the state, which may have changed by the
            // time the box is clicked.
            const qint64 id = invoice.invoiceHeaderId;
            // clicked is sent when the user operates the box and not by setChecked(), so ticks set
            // from the state do not toggle the selection. The box changes at once on a click; the
            // loop below then brings it into line with the controller's selection.
            connect(check, &QCheckBox::clicked, controller_, [this, id] { controller_->toggleInvoice(id); });
            invoiceColumn_->addWidget(check, 0, Qt::AlignLeft);
            invoiceChecks_.append(check);
        }
    }
    // Going offline disables the boxes but keeps them and their ticks, so the selection is still
    // there when the connection returns.
    const bool changeable = state.editable() && state.online();
    for (qsizetype i = 0; i < invoiceChecks_.size(); ++i) {
        QCheckBox* check = invoiceChecks_[i];
        // setChecked() emits toggled when the value changes. Blocking it keeps a redraw from
        // looking like a cashier's tick to anything listening for that signal.
        const QSignalBlocker quiet(check);
        check->setChecked(state.selection.contains(shownInvoices_[i].invoiceHeaderId));
        check->setEnabled(changeable);
    }
}

void DebtorPaymentsPage::renderCommand(const DebtorPaymentsPageState& state)
{
    clearLayoutItems(commandInvoicesColumn_);
    // The column is emptied first, so lines of an earlier command go even when this returns early.
    // With invoices loaded, their boxes already show what is being paid. A command taken up after
    // a restart may have no list, and then its own allocations are listed: three allocations give
    // three lines.
    if (!state.pendingCommand || !state.invoices.isEmpty()) return;
    for (const DebtorAllocation& allocation : state.pendingCommand->allocations) {
        commandInvoicesColumn_->addWidget(moneyPageLine(
            QStringLiteral("debtor_command_invoice"),
            {plainLabel(tr("Invoice %1").arg(allocation.invoiceNo), CompanyTextStyle::bodyLarge, LabelWrap::words)},
            screenMoney(allocation.balance)));
    }
}

void DebtorPaymentsPage::renderHistory(const DebtorPaymentsPageState& state)
{
    // Made afresh on each render, in the order the state gives; unlike the invoice boxes, these
    // rows hold no input that could be lost.
    clearLayoutItems(historyColumn_);
    for (const DebtorPaymentHistoryItem& item : state.history) {
        QLabel* number = plainLabel(item.paymentNumber, CompanyTextStyle::bodyLarge);
        // Lets the cashier mark and copy the payment number, for instance to look the payment up
        // in ERP.
        number->setTextInteractionFlags(Qt::TextSelectableByMouse);
        historyColumn_->addWidget(
            moneyPageLine(QStringLiteral("debtor_history_entry"),
                          {number, plainLabel(formatPosDate(item.postedAt) + QStringLiteral(" · ") + item.payMethods,
                                              CompanyTextStyle::bodyMedium, LabelWrap::words)},
                          screenMoney(item.totalPaid)));
    }
}

namespace {

// A free coroutine that takes its values as parameters, which are copied into its frame, so
// nothing in it depends on the page still existing after the wait.
QCoro::Task<> askDate(QPointer<DebtorPaymentsPage> page, DebtorPaymentDialogs* dialogs, QDate current)
{
    // The range ends today, read from the terminal's clock when the question is asked, so a
    // payment cannot be given a future date here.
    const std::optional<QDate> day =
        co_await dialogs->pickDate(page.data(), current, QDate(2000, 1, 1), QDate::currentDate());
    // Must be tested after the wait, because the page may close while the dialog is open. An empty
    // day means the question was cancelled, and the date then stays as it was.
    if (!page || !day) co_return;
    page->controller().setPaymentDate(*day);
}

} // namespace

void DebtorPaymentsPage::pickDate()
{
    const DebtorPaymentsPageState& state = controller_->state();
    // The same condition that disables the date button in render(), tested again at the moment of
    // use: a captured command is sent with its own date, so a new one picked now would not reach
    // it.
    if (state.busy || state.pendingCommand) return;
    // The state keeps a date with a time, while the dialog works with days, so only the day part
    // is passed as its starting value.
    runAction(askDate(QPointer<DebtorPaymentsPage>(this), &dialogs_, state.paymentDate.date()));
}

} // namespace valtora
