#include "features/transactions/view/debtor_payments_page.h"

#include "features/reprints/domain/reprint_labels.h"
#include "features/transactions/application/held_card_charge.h"
#include "features/transactions/application/returns_page_state.h"
#include "features/transactions/view/debtor_payment_dialogs.h"
#include "features/transactions/view/held_money_banner.h"
#include "features/transactions/view/held_operation_word.h"
#include "features/transactions/view/money_page_action.h"
#include "l10n/app_localizations.h"
#include "ui/focus/page_focus.h"
#include "ui/format/pos_formatters.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/busy_bar.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace valtora {

namespace {

// A chip that only shows a word: it takes neither clicks nor the focus.
QPushButton* chip(const QString& name)
{
    auto* chip = new QPushButton;
    chip->setObjectName(name);
    chip->setProperty("companyVariant", QStringLiteral("chip"));
    chip->setCheckable(true);
    chip->setChecked(true);
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    return chip;
}

QPushButton* button(const QString& text, const QString& name, CompanyButtonVariant variant)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    setButtonVariant(button, variant);
    return button;
}

// Sets a field's text only when the state changed it, so that typing is never disturbed.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text) field->setText(text);
}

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
    return returnsScreenMoney(amount);
}

QString DebtorPaymentsPage::messageText(const DebtorPaymentsMessage& message)
{
    using Kind = DebtorPaymentsMessage::Kind;
    QString text;
    switch (message.kind) {
    case Kind::emptyCode:
        text = tr("Enter a valid supervisor authorisation code.");
        break;
    case Kind::invalidRate:
        text = tr("Enter a valid exchange rate greater than zero.");
        break;
    case Kind::noPayTypes:
        text = tr("No payment methods are enabled for this terminal. Enable and sync the payment methods before "
                  "capturing a payment.");
        break;
    case Kind::loadFailed:
        text = tr("Could not load debtor payment information from ERP. Try refreshing.");
        break;
    case Kind::configurationMissing:
        text = tr("This terminal is missing required sales or currency configuration.");
        break;
    case Kind::authorisationFailed:
        text = tr("Payment authorisation failed. Use a code permitted to authorise debtor payments (function 39).");
        break;
    case Kind::captureFailed:
        text = tr("Payment capture could not be completed. Check the payment setup and try again.");
        break;
    case Kind::submissionFailed:
        text = tr("Payment submission failed. Captured tenders are retained. Retry submission without collecting "
                  "payment again.");
        break;
    case Kind::invalidCode:
        text = tr("The code is invalid or is not linked to the required POS function.");
        break;
    case Kind::requiresOnline:
        text = tr("Debtor payments are disabled until external synchronisation is online.");
        break;
    case Kind::outcomeUnknown:
        text = tr("The server response was lost. Check this customer's online payment history before collecting or "
                  "posting another payment.");
        break;
    case Kind::notSavedLocally:
        text = tr("Payment posted to ERP, but its local receipt could not be saved. Retry local updates; do not "
                  "collect or post the payment again.");
        break;
    case Kind::notRefreshed:
        text = tr("Payment posted and saved locally, but balances could not finish refreshing. Retry local updates; "
                  "do not collect or post the payment again.");
        break;
    case Kind::printFailed:
        text = tr("Payment posted. The receipt could not be printed. Use the receipt button to try again.");
        break;
    case Kind::reprintUnavailable:
        text = tr("Debtor receipt reprints require a connection to the server. Connect and try again.");
        break;
    case Kind::shiftClosed:
        text = tr("The payment shift is closed or unavailable. Resolve the shift before posting; captured payments "
                  "are retained.");
        break;
    case Kind::terminalDisabled:
        text = tr("Debtor payments are not enabled for this terminal. Enable them in ERP and sync the terminal "
                  "settings.");
        break;
    case Kind::unsyncedWork:
        text = tr("This customer or its invoices have unsynced changes or conflicts. Resolve them in "
                  "Synchronization, then retry posting the captured payments.");
        break;
    case Kind::invalidPayment:
        text = tr("The selected invoices or payment amounts are no longer valid. Refresh the invoices before "
                  "capturing a new payment.");
        break;
    case Kind::erpAuthentication:
        text = tr("ERP authentication failed. Sign in again before continuing.");
        break;
    case Kind::erpDenied:
        text = tr("ERP denied access. Check the authorisation permission and the registered POS terminal.");
        break;
    case Kind::erpNotFound:
        text = tr("The ERP payment service was not found. Check that the debtor-payment API update is deployed.");
        break;
    case Kind::erpError:
        text = tr("The ERP payment service returned an error. Try again after the service is available.");
        break;
    case Kind::erpRejected:
        text = tr("ERP rejected the payment. Captured payments are retained; do not collect them again.");
        break;
    case Kind::releaseCodeRefused:
        text = tr("The supervisor code does not allow releasing this debtor payment.");
        break;
    case Kind::chargeRefundRefused:
        text = tr("The card terminal did not approve the refund of the card charge. Nothing was released.");
        break;
    case Kind::allocated:
        text = tr("The debtor payment was allocated successfully.");
        break;
    case Kind::released:
        text = tr("The unrecorded payment was released. Card charges it held were refunded on the card terminal.");
        break;
    case Kind::chargeGivenBack:
        text = tr("A card charge that the recorded payment does not carry was refunded on the card terminal.");
        break;
    case Kind::recoveredUnsent:
        text = tr("A debtor payment was left unfinished when the terminal stopped, before it reached ERP. Enter the "
                  "authorisation code and select Retry payment submission to send it; do not collect the money "
                  "again.");
        break;
    case Kind::recoveredUnknown:
        text = tr("ERP's answer to a debtor payment was lost when the terminal stopped: ERP may have recorded it. "
                  "Enter the authorisation code and select Retry payment submission to send the same payment "
                  "again; ERP keeps it only once. Do not collect the money again.");
        break;
    case Kind::recoveredRefused:
        text = tr("ERP refused a debtor payment before the terminal stopped. Enter the authorisation code and "
                  "select Retry payment submission to send it again, or ask a supervisor to release it; card "
                  "charges are refunded on the card terminal first.");
        break;
    }
    if (!message.keptAs.isEmpty())
        text += QLatin1Char('\n') + tr("ERP gave the payment no number: it is kept as %1.").arg(message.keptAs);
    const QString said = message.erpResponse.trimmed();
    if (!said.isEmpty()) text += QLatin1Char('\n') + tr("ERP response: ") + said;
    return text;
}

QString DebtorPaymentsPage::heldDetails(const QList<PendingCardEvidence>& held)
{
    QStringList lines;
    for (const PendingCardEvidence& evidence : held) {
        if (evidence.unreadable) {
            lines.append(evidence.terminalTransactionId.isEmpty()
                             ? tr("A card operation kept by this till cannot be read: check the card terminal's own "
                                  "journal for the money it moved.")
                             : tr("Card operation %1 cannot be read: check the card terminal's own journal for the "
                                  "money it moved.")
                                   .arg(evidence.terminalTransactionId));
            continue;
        }
        lines.append(tr("Card charge %1 for %2: %3")
                         .arg(evidence.terminalTransactionId, evidence.reference, screenMoney(evidence.amount)));
    }
    return lines.join(QLatin1Char('\n'));
}

DebtorPaymentsPage::DebtorPaymentsPage(DebtorPaymentsControllerParts parts, DebtorPaymentDialogs& dialogs,
                                       std::function<void(bool)> reportRecovery, QWidget* parent)
    : QWidget(parent), controller_(new DebtorPaymentsController(std::move(parts), this)), dialogs_(dialogs),
      reportRecovery_(std::move(reportRecovery))
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // 1. Search.
    auto* search = new SearchCard(
        {.placeholder = tr("Debtor number, name, company, or phone"),
         .buttonText = tr("Search"),
         .searchGlyph = true,
         .keys = {.field = QStringLiteral("debtor_search_field"), .button = QStringLiteral("debtor_search")}});
    searchField_ = search->field();
    searchButton_ = search->button();
    onlineChip_ = chip(QStringLiteral("debtor_online_chip"));
    search->addBeside(onlineChip_);
    column->addWidget(search);

    // 2. Failure and notice.
    failure_ = new StatusNotice(QString(), true);
    failure_->setObjectName(QStringLiteral("debtor_failure"));
    column->addWidget(failure_);
    notice_ = new StatusNotice(QString(), false);
    notice_->setObjectName(QStringLiteral("debtor_notice"));
    column->addWidget(notice_);

    // 3. The posted payment.
    outcomeRow_ = new QWidget;
    auto* outcomeLayout = new FlowLayout(outcomeRow_);
    paymentNumber_ = chip(QStringLiteral("debtor_payment_number"));
    outcomeLayout->addWidget(paymentNumber_);
    retryLocalButton_ =
        button(tr("Retry local updates"), QStringLiteral("debtor_retry_local"), CompanyButtonVariant::filled);
    outcomeLayout->addWidget(retryLocalButton_);
    printButton_ =
        button(tr("Print A4 receipt"), QStringLiteral("debtor_print_receipt"), CompanyButtonVariant::outlined);
    outcomeLayout->addWidget(printButton_);
    column->addWidget(outcomeRow_);

    // The refused or left-behind payment a supervisor may release.
    terminalApprovedButton_ = HeldOperationWord::makeButton(QStringLiteral("debtor"), true);
    terminalDeclinedButton_ = HeldOperationWord::makeButton(QStringLiteral("debtor"), false);
    auto* held = new HeldMoneyBanner({.noticeIsError = true,
                                      .releaseText = tr("Release unrecorded payment"),
                                      .buttons = {terminalApprovedButton_, terminalDeclinedButton_},
                                      .keys = {.notice = QStringLiteral("debtor_pending_notice"),
                                               .details = QStringLiteral("debtor_held_details"),
                                               .release = QStringLiteral("debtor_release")}});
    pendingNotice_ = held->notice();
    heldDetails_ = held->details();
    releaseButton_ = held->releaseButton();
    column->addWidget(held);

    // 4. and 5. Empty state or results.
    emptyState_ =
        new EmptyStateCard(glyphIcon(Glyph::personSearchRounded, currentCompanyTheme().tokens.bronze),
                           tr("Find a debtor"), tr("Debtor payments require online external synchronisation."));
    emptyState_->setObjectName(QStringLiteral("debtor_empty_state"));
    column->addWidget(emptyState_);
    // Names and details wrap in a narrow window, so that the balance stays in sight.
    results_ = new DataTable({{tr("Debtor"), false, true}, {tr("Details"), false, true}, {tr("Balance"), true}}, {}, 0);
    results_->setObjectName(QStringLiteral("debtor_results"));
    column->addWidget(results_);

    // 6. The payment card.
    auto* paymentContent = new QWidget;
    auto* paymentColumn = new QVBoxLayout(paymentContent);
    paymentColumn->setContentsMargins(0, 0, 0, 0);
    paymentColumn->setSpacing(10);
    customerHeading_ = plainLabel(QString(), CompanyTextStyle::titleMedium, LabelWrap::words);
    customerHeading_->setObjectName(QStringLiteral("debtor_customer"));
    paymentColumn->addWidget(customerHeading_);
    auto* invoicesTitle = new QHBoxLayout;
    invoicesTitle->addWidget(
        plainLabel(tr("Outstanding debtor invoices"), CompanyTextStyle::titleLarge, LabelWrap::words), 1);
    selectAllButton_ = button(tr("Select all"), QStringLiteral("debtor_select_all"), CompanyButtonVariant::outlined);
    invoicesTitle->addWidget(selectAllButton_);
    paymentColumn->addLayout(invoicesTitle);
    invoiceColumn_ = new QVBoxLayout;
    invoiceColumn_->setSpacing(4);
    paymentColumn->addLayout(invoiceColumn_);
    auto* rateRow = new QHBoxLayout;
    currencyChip_ = chip(QStringLiteral("debtor_currency"));
    rateRow->addWidget(currencyChip_);
    rateField_ = new QLineEdit;
    rateField_->setObjectName(QStringLiteral("debtor_rate_field"));
    rateField_->setPlaceholderText(tr("Rate"));
    rateField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    rateRow->addWidget(rateField_, 1);
    dateButton_ = button(QString(), QStringLiteral("debtor_date"), CompanyButtonVariant::outlined);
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
    captureButton_ = button(tr("Capture payments"), QStringLiteral("debtor_capture"), CompanyButtonVariant::outlined);
    actions->addWidget(captureButton_);
    postButton_ = button(QString(), QStringLiteral("debtor_post"), CompanyButtonVariant::filled);
    actions->addWidget(postButton_);
    paymentColumn->addLayout(actions);
    paymentCard_ = new CompanyGlassCard(paymentContent, QMargins(24, 24, 24, 24));
    paymentCard_->setObjectName(QStringLiteral("debtor_payment_card"));
    column->addWidget(paymentCard_);

    // 7. History.
    auto* historyContent = new QWidget;
    auto* historyLayout = new QVBoxLayout(historyContent);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    auto* historyTitle = new QHBoxLayout;
    historyTitle->addWidget(plainLabel(tr("Payment history"), CompanyTextStyle::titleLarge, LabelWrap::words), 1);
    refreshButton_ =
        button(tr("Refresh invoices"), QStringLiteral("debtor_refresh_invoices"), CompanyButtonVariant::outlined);
    historyTitle->addWidget(refreshButton_);
    historyLayout->addLayout(historyTitle);
    historyColumn_ = new QVBoxLayout;
    historyColumn_->setSpacing(6);
    historyLayout->addLayout(historyColumn_);
    historyCard_ = new CompanyGlassCard(historyContent, QMargins(24, 24, 24, 24));
    historyCard_->setObjectName(QStringLiteral("debtor_history_card"));
    column->addWidget(historyCard_);

    // 8. Progress.
    progress_ = busyBar(QStringLiteral("debtor_progress"));
    column->addWidget(progress_);
    column->addStretch(1);

    auto* workspace =
        new TitledPage(tr("Debtor payments"),
                       tr("Select a debtor and allocate an online payment to one or more outstanding invoices."),
                       glyphIcon(Glyph::accountBalanceWalletOutlined, currentCompanyTheme().ink), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);

    DebtorPaymentsController* controller = controller_;
    const auto run = [this](QCoro::Task<> task) { runAction(std::move(task)); };
    connect(searchField_, &QLineEdit::textEdited, controller, &DebtorPaymentsController::setSearchText);
    connect(searchField_, &QLineEdit::returnPressed, this, &DebtorPaymentsPage::search);
    connect(searchButton_, &QPushButton::clicked, this, &DebtorPaymentsPage::search);
    connect(rateField_, &QLineEdit::textEdited, controller, &DebtorPaymentsController::setRateText);
    connect(codeField_, &QLineEdit::textEdited, controller, &DebtorPaymentsController::setAuthorisationCode);
    connect(selectAllButton_, &QPushButton::clicked, controller, &DebtorPaymentsController::selectAll);
    connect(dateButton_, &QPushButton::clicked, this, &DebtorPaymentsPage::pickDate);
    connect(captureButton_, &QPushButton::clicked, this, [this] {
        QPointer<DebtorPaymentsPage> self(this);
        DebtorPaymentDialogs* dialogs = &dialogs_;
        auto collect = [self, dialogs](DebtorTenderRequest request) {
            return dialogs->collectPayments(self.data(), std::move(request));
        };
        runAction(controller_->capture(std::move(collect)), &DebtorPaymentsPage::focusAfterCapture);
    });
    connect(postButton_, &QPushButton::clicked, this, [this] {
        runAction(controller_->post(reprintLabels(AppLocalizations::of())), &DebtorPaymentsPage::focusSearch);
    });
    connect(retryLocalButton_, &QPushButton::clicked, this, [this, run] { run(controller_->retryLocalUpdates()); });
    connect(printButton_, &QPushButton::clicked, this,
            [this, run] { run(controller_->reprint(reprintLabels(AppLocalizations::of()))); });
    connect(refreshButton_, &QPushButton::clicked, this, [this, run] { run(controller_->refreshInvoices()); });
    connect(releaseButton_, &QPushButton::clicked, this, &DebtorPaymentsPage::releaseHeld);
    connect(terminalApprovedButton_, &QPushButton::clicked, this, [this] { settleHeldOperation(true); });
    connect(terminalDeclinedButton_, &QPushButton::clicked, this, [this] { settleHeldOperation(false); });
    connect(controller, &DebtorPaymentsController::stateChanged, this, &DebtorPaymentsPage::render);
    connect(controller, &DebtorPaymentsController::recoveryChanged, this, [this](bool pending) {
        if (reportRecovery_) reportRecovery_(pending);
    });
    PageFocus::install(this, [this] { return searchField_; });
    render(controller_->state());
    run(controller_->start());
}

DebtorPaymentsPage::~DebtorPaymentsPage() = default;

void DebtorPaymentsPage::runAction(QCoro::Task<> action)
{
    runMoneyPageAction(this, std::move(action), failure_);
}

void DebtorPaymentsPage::runAction(QCoro::Task<> action, void (DebtorPaymentsPage::*next)())
{
    runMoneyPageAction(this, std::move(action), failure_, [this, next] { (this->*next)(); });
}

void DebtorPaymentsPage::search()
{
    runAction(controller_->search(), &DebtorPaymentsPage::focusAfterSearch);
}

void DebtorPaymentsPage::focusAfterSearch()
{
    if (controller_->state().results.isEmpty() || !results_->focusRow(0)) focusSearch();
}

void DebtorPaymentsPage::focusAfterPick()
{
    // The boxes made for this debtor show with the next pass of the event loop: their card tells.
    for (QCheckBox* check : std::as_const(invoiceChecks_)) {
        if (check->isEnabled() && paymentCard_->isVisibleTo(this)) {
            check->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!results_->focusRow()) focusSearch();
}

void DebtorPaymentsPage::focusAfterCapture()
{
    // The capture button is gone once payments are captured: posting them follows.
    if (postButton_->isEnabled() && postButton_->isVisibleTo(this)) {
        postButton_->setFocus(Qt::OtherFocusReason);
    } else if (captureButton_->isEnabled() && captureButton_->isVisibleTo(this)) {
        captureButton_->setFocus(Qt::OtherFocusReason);
    }
}

void DebtorPaymentsPage::focusSearch()
{
    PageFocus::focusToFix(this, searchField_);
}

void DebtorPaymentsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) runAction(controller_->reloadConfiguration());
}

void DebtorPaymentsPage::render(const DebtorPaymentsPageState& state)
{
    // While it works, the keyboard waits on the page rather than on whatever Qt finds enabled next.
    if (state.busy) PageFocus::holdWhileBusy(this);
    searchField_->setEnabled(state.maySearch());
    searchButton_->setEnabled(!state.busy);
    onlineChip_->setText(state.online() ? tr("Online") : tr("Offline"));

    failure_->setVisible(state.failure.has_value());
    if (state.failure) failure_->setMessage(messageText(*state.failure));
    notice_->setVisible(state.notice.has_value());
    if (state.notice) notice_->setMessage(messageText(*state.notice));

    outcomeRow_->setVisible(state.outcome.has_value());
    const bool numbered = state.outcome && state.outcome->receipt.paymentNumber;
    paymentNumber_->setVisible(numbered);
    if (numbered) paymentNumber_->setText(*state.outcome->receipt.paymentNumber);
    retryLocalButton_->setVisible(state.outcomeUnfinished());
    retryLocalButton_->setEnabled(!state.busy);
    printButton_->setVisible(numbered);
    printButton_->setEnabled(!state.busy);

    const bool releasable = state.mayRelease() || (state.busy && !state.heldEvidence.isEmpty());
    pendingNotice_->setVisible(releasable || state.recovered());
    const bool unreadableHeld = std::any_of(state.heldEvidence.begin(), state.heldEvidence.end(),
                                            [](const PendingCardEvidence& e) { return e.unreadable; });
    const bool recordedWithout = std::any_of(state.heldEvidence.begin(), state.heldEvidence.end(),
                                             [](const PendingCardEvidence& e) {
                                                 return e.commandState == MoneyCommandState::recorded;
                                             });
    if (state.recovered() && !releasable && unreadableHeld) {
        pendingNotice_->setMessage(
            tr("Card money kept by this till cannot be read, so it stays held: check the card terminal's own journal "
               "for the money it moved. It cannot be released here."));
    } else if (state.recovered() && recordedWithout) {
        pendingNotice_->setMessage(
            tr("ERP recorded a debtor payment without a card charge that was taken for it: another tender took its "
               "place. Check the card terminal's own journal with a supervisor; a charge the terminal approved is "
               "refunded on the card terminal."));
    } else if (state.recovered() && !releasable) {
        pendingNotice_->setMessage(
            tr("Card charges of a debtor payment are held, and ERP's answer to the payment is not known: ERP may have "
               "recorded it. Check the debtor's ERP payment history and the card terminal's own journal with a "
               "supervisor; the charges cannot be released while ERP may hold the payment."));
    } else {
        pendingNotice_->setMessage(
            state.recovered()
                ? tr("Card charges of a debtor payment that ERP refused or never received were kept before the "
                     "terminal restarted. A supervisor can release them; the card charges are refunded on the card "
                     "terminal first.")
                : tr("The captured payment was refused. Retry the submission, or ask a supervisor to release it; "
                     "card charges are refunded on the card terminal first."));
    }
    releaseButton_->setVisible(releasable);
    releaseButton_->setEnabled(state.mayRelease());
    const bool awaitsWord = awaitingSupervisorWord(state.heldEvidence).has_value();
    terminalApprovedButton_->setVisible(awaitsWord);
    terminalDeclinedButton_->setVisible(awaitsWord);
    terminalApprovedButton_->setEnabled(!state.busy);
    terminalDeclinedButton_->setEnabled(!state.busy);
    heldDetails_->setVisible((releasable || awaitsWord || state.recovered()) && !state.heldEvidence.isEmpty());
    heldDetails_->setText(heldDetails(state.heldEvidence));

    const bool empty = state.results.isEmpty() && !state.selected;
    emptyState_->setVisible(empty);
    results_->setVisible(!empty);
    QList<DataTableRow> rows;
    QPointer<DebtorPaymentsPage> self(this);
    for (const LocalCustomer& result : state.results) {
        DataTableRow row;
        row.cells = {result.displayName,
                     joinedNonEmpty({result.customerNo, debtorContactName(result)}, QStringLiteral(" · ")),
                     screenMoney(result.balance)};
        row.selected = state.selected && state.selected->id == result.id;
        row.onSelect = [self, result] {
            if (self) self->runAction(self->controller_->selectDebtor(result), &DebtorPaymentsPage::focusAfterPick);
        };
        rows.append(std::move(row));
    }
    results_->setRows(std::move(rows));
    results_->setEnabled(state.maySelect());

    paymentCard_->setVisible(state.selected.has_value());
    historyCard_->setVisible(state.selected.has_value());
    if (state.selected) {
        const LocalCustomer& debtor = *state.selected;
        customerHeading_->setText(
            tr("Customer") + QStringLiteral(": ") +
            joinedNonEmpty({debtor.displayName, debtorContactName(debtor)}, QStringLiteral(" · ")) +
            QStringLiteral(" (") + debtor.customerNo + QStringLiteral(")"));
    }
    selectAllButton_->setEnabled(state.editable() && !state.invoices.isEmpty());
    renderInvoices(state);
    currencyChip_->setVisible(state.currency.has_value());
    if (state.currency) currencyChip_->setText(state.currency->code);
    showText(rateField_, state.rateText);
    rateField_->setEnabled(state.editable());
    dateButton_->setText(tr("Date") + QStringLiteral(": ") + formatPosDate(state.paymentDate));
    dateButton_->setEnabled(!state.busy && !state.pendingCommand);
    showText(codeField_, state.authorisationCode);
    codeField_->setEnabled(state.mayTypeCode());

    capturedTitle_->setVisible(state.pendingCommand.has_value());
    clearLayoutItems(capturedColumn_);
    if (state.pendingCommand) {
        for (const LocalSalePayment& tender : state.pendingCommand->payments) {
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("debtor_captured_tender"));
            auto* lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(0, 0, 0, 0);
            auto* texts = new QVBoxLayout;
            texts->addWidget(plainLabel(tender.payType.description, CompanyTextStyle::bodyLarge, LabelWrap::words));
            if (!tender.reference.isEmpty())
                texts->addWidget(plainLabel(tender.reference, CompanyTextStyle::bodyMedium, LabelWrap::words));
            lineRow->addLayout(texts, 1);
            lineRow->addWidget(plainLabel(screenMoney(tender.amount), CompanyTextStyle::bodyLarge));
            capturedColumn_->addWidget(line);
        }
    }
    selectedTotal_->setValue(screenMoney(state.selectedTotal()));
    captureButton_->setVisible(!state.pendingCommand);
    captureButton_->setEnabled(state.mayCapture());
    postButton_->setText(state.retriesSubmission() ? tr("Retry payment submission") : tr("Post debtor payment"));
    postButton_->setEnabled(state.mayPost());

    refreshButton_->setEnabled(!state.busy);
    renderHistory(state);
    progress_->setVisible(state.busy && !state.dialogOpen);
    // The rows and invoices made for new results follow the search in the Tab order, not the whole
    // window.
    keepTabOrder(this);
}

void DebtorPaymentsPage::renderInvoices(const DebtorPaymentsPageState& state)
{
    // The rows are made again only when the list changed, so that a tick keeps its focus.
    if (state.invoices != shownInvoices_) {
        clearLayoutItems(invoiceColumn_);
        invoiceChecks_.clear();
        shownInvoices_ = state.invoices;
        for (const DebtorInvoiceSummary& invoice : state.invoices) {
            auto* check = new QCheckBox(invoice.invoiceNo + QStringLiteral("   ") + formatPosDate(invoice.invoiceDate) +
                                        QStringLiteral("   ") + screenMoney(invoice.balance));
            check->setObjectName(QStringLiteral("debtor_invoice_%1").arg(invoice.invoiceHeaderId));
            const qint64 id = invoice.invoiceHeaderId;
            connect(check, &QCheckBox::clicked, controller_, [this, id] { controller_->toggleInvoice(id); });
            invoiceColumn_->addWidget(check, 0, Qt::AlignLeft);
            invoiceChecks_.append(check);
        }
    }
    const bool changeable = state.editable() && state.online();
    for (qsizetype i = 0; i < invoiceChecks_.size(); ++i) {
        QCheckBox* check = invoiceChecks_[i];
        const QSignalBlocker quiet(check);
        check->setChecked(state.selection.contains(shownInvoices_[i].invoiceHeaderId));
        check->setEnabled(changeable);
    }
}

void DebtorPaymentsPage::renderHistory(const DebtorPaymentsPageState& state)
{
    clearLayoutItems(historyColumn_);
    for (const DebtorPaymentHistoryItem& item : state.history) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("debtor_history_entry"));
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        QLabel* number = plainLabel(item.paymentNumber, CompanyTextStyle::bodyLarge);
        number->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(number);
        texts->addWidget(plainLabel(formatPosDate(item.postedAt) + QStringLiteral(" · ") + item.payMethods,
                                    CompanyTextStyle::bodyMedium, LabelWrap::words));
        lineRow->addLayout(texts, 1);
        lineRow->addWidget(plainLabel(screenMoney(item.totalPaid), CompanyTextStyle::bodyLarge));
        historyColumn_->addWidget(line);
    }
}

namespace {

QCoro::Task<> askDate(QPointer<DebtorPaymentsPage> page, DebtorPaymentDialogs* dialogs, QDate current)
{
    const std::optional<QDate> day =
        co_await dialogs->pickDate(page.data(), current, QDate(2000, 1, 1), QDate::currentDate());
    if (!page || !day) co_return;
    page->controller().setPaymentDate(*day);
}

QCoro::Task<> askAndRelease(QPointer<DebtorPaymentsPage> page, DebtorPaymentDialogs* dialogs,
                            QList<PendingCardEvidence> held)
{
    const std::optional<QString> code = co_await dialogs->releaseHeld(page.data(), held);
    if (!page || !code) co_return;
    co_await page->controller().releaseHeld(*code);
}

} // namespace

void DebtorPaymentsPage::pickDate()
{
    const DebtorPaymentsPageState& state = controller_->state();
    if (state.busy || state.pendingCommand) return;
    runAction(askDate(QPointer<DebtorPaymentsPage>(this), &dialogs_, state.paymentDate.date()));
}

namespace {

QCoro::Task<> askAndSettle(QPointer<DebtorPaymentsPage> page, PendingCardEvidence held, bool approved)
{
    const std::optional<QString> code = co_await HeldOperationWord::askCode(page.data(), held, approved);
    if (!page || !code) co_return;
    co_await page->controller().settleHeldBySupervisor(*code, approved);
}

} // namespace

void DebtorPaymentsPage::settleHeldOperation(bool approved)
{
    const std::optional<PendingCardEvidence> held = awaitingSupervisorWord(controller_->state().heldEvidence);
    if (!held || controller_->state().busy) return;
    runAction(askAndSettle(QPointer<DebtorPaymentsPage>(this), *held, approved));
}

void DebtorPaymentsPage::releaseHeld()
{
    if (!controller_->state().mayRelease()) return;
    runAction(askAndRelease(QPointer<DebtorPaymentsPage>(this), &dialogs_, controller_->state().heldEvidence));
}

} // namespace valtora
