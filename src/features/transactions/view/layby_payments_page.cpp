#include "features/transactions/view/layby_payments_page.h"

#include "features/reprints/domain/reprint_labels.h"
#include "features/transactions/application/held_card_charge.h"
#include "features/transactions/view/held_money_banner.h"
#include "features/transactions/view/held_operation_word.h"
#include "features/transactions/view/layby_dialogs.h"
#include "features/transactions/view/money_page_action.h"
#include "l10n/app_localizations.h"
#include "ui/focus/page_focus.h"
#include "ui/glyphs/glyph.h"
#include "ui/pages/titled_page.h"
#include "ui/theme/company_theme.h"
#include "ui/widgets/busy_bar.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/empty_state_card.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/layout_items.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/search_card.h"
#include "ui/widgets/status_notice.h"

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

QString LaybyPaymentsPage::messageText(const LaybyPageMessage& message)
{
    using Kind = LaybyPageMessage::Kind;
    switch (message.kind) {
    case Kind::outcomeUnknown:
        return tr("ERP did not confirm the outcome. Check the ERP payment history with a supervisor before taking "
                  "another payment. Further changes to this lay-by are blocked to prevent duplicate charges.");
    case Kind::rejected:
        return tr("ERP could not complete the lay-by operation: %1").arg(message.detail);
    case Kind::requiresOnline:
        return tr("Lay-by payments, refunds and expiry require an online ERP connection.");
    case Kind::cardTerminal:
        return tr("The card terminal did not approve the refund. The lay-by was not refunded.");
    case Kind::invalidLayby:
        return tr("The requested transaction was not found or is no longer eligible.");
    case Kind::generic:
        return tr("The ERP lay-by operation could not be completed. Check the connection and try again.");
    case Kind::emptyCode:
        return tr("Enter a valid supervisor authorisation code.");
    case Kind::amountsNoLongerValid:
        return tr("The selected invoices or payment amounts are no longer valid. Refresh the invoices before "
                  "capturing a new payment.");
    case Kind::refundableChanged:
        return tr("The refundable amount has changed. Refresh the lay-by before starting the refund again.");
    case Kind::paymentSavedReloadFailed:
        return tr("The payment was saved in ERP, but the updated balance or history could not be loaded. Search for "
                  "the lay-by again before taking another payment.");
    case Kind::paymentSavedPrintFailed:
        return tr("The payment was saved in ERP, but printing failed. Print the lay-by documents again without "
                  "submitting another payment.");
    case Kind::refundSavedPrintFailed:
        return tr("The lay-by was refunded in ERP, but its refund slip could not be printed. The refund stands; "
                  "do not refund the customer again.");
    case Kind::paymentSaved:
        return tr("Payment %1 was saved in ERP.").arg(message.detail);
    case Kind::laybyUpdated:
        return tr("The lay-by was updated successfully.");
    case Kind::savedNotRefreshed:
        return tr("The lay-by change was saved in ERP. Local synchronisation still needs to finish.");
    case Kind::refundedNotRefreshed:
        return tr("The lay-by change was saved in ERP. Refunded: %1. Local synchronisation still needs to finish.")
            .arg(message.detail);
    case Kind::refunded:
        // The cashier hands over what the ERP refunded, so the amount it answered is shown.
        if (!message.detail.isEmpty())
            return tr("The lay-by was refunded and voided. Refunded: %1.").arg(message.detail);
        return tr("The lay-by was refunded and voided.");
    case Kind::expired:
        return tr("The lay-by was expired and voided.");
    case Kind::releaseCodeRefused:
        return tr("The supervisor code does not allow releasing lay-by card approvals.");
    case Kind::chargeRefundRefused:
        return tr("The card terminal did not approve the refund of the card charge. Nothing was released.");
    case Kind::released:
        return tr("The card approvals were released.");
    case Kind::chargeGivenBack:
        return tr("A card charge that the recorded lay-by payment does not carry was refunded on the card terminal.");
    case Kind::recoveredBooked:
        return tr("ERP holds the lay-by operation whose answer was lost: it was read back from the lay-by. Nothing "
                  "has to be sent again.");
    case Kind::recoveredNotBooked:
        return tr("ERP does not hold the lay-by operation whose answer was lost: it was read back from the lay-by. "
                  "Retry the submission with the same payment, or ask a supervisor to release it.");
    case Kind::recoveredRefused:
        return tr("ERP refused a lay-by payment before the terminal restarted. Retry the submission with the same "
                  "payment, or cancel it and hand the money back.");
    }
    return {};
}

QString LaybyPaymentsPage::heldDetails(const QList<PendingCardEvidence>& held)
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
        const QString line = evidence.kind == PendingCardCommandKind::laybyRefund
                                 ? tr("Card refund %1 of lay-by %2: %3")
                                 : tr("Card charge %1 of lay-by %2: %3");
        lines.append(line.arg(evidence.terminalTransactionId, evidence.reference, laybyScreenMoney(evidence.amount)));
    }
    return lines.join(QLatin1Char('\n'));
}

QString LaybyPaymentsPage::codePrompt(const std::optional<Decimal>& refundable)
{
    const QString prompt = tr("Supervisor authorisation code");
    if (!refundable) return prompt;
    return tr("Amount to refund: %1").arg(laybyScreenMoney(*refundable)) + QLatin1Char('\n') + prompt;
}

LaybyPaymentsPage::LaybyPaymentsPage(LaybyPaymentsControllerParts parts, LaybyDialogs& dialogs,
                                     std::function<void(bool)> reportRecovery, QWidget* parent)
    : QWidget(parent), controller_(new LaybyPaymentsController(std::move(parts), this)), dialogs_(dialogs),
      reportRecovery_(std::move(reportRecovery))
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // 1. Search.
    auto* search = new SearchCard(
        {.placeholder = tr("Lay-by, customer number, or customer name"),
         .buttonText = tr("Search"),
         .searchGlyph = true,
         .keys = {.field = QStringLiteral("layby_search_field"), .button = QStringLiteral("layby_search")}});
    searchField_ = search->field();
    searchButton_ = search->button();
    column->addWidget(search);

    // 2. to 4. Failure, notice and the blocked lay-by.
    failure_ = new StatusNotice(QString(), true);
    failure_->setObjectName(QStringLiteral("layby_failure"));
    column->addWidget(failure_);
    notice_ = new StatusNotice(QString(), false);
    notice_->setObjectName(QStringLiteral("layby_notice"));
    column->addWidget(notice_);
    blocked_ = new StatusNotice(messageText({LaybyPageMessage::Kind::outcomeUnknown, {}}), true);
    blocked_->setObjectName(QStringLiteral("layby_blocked"));
    column->addWidget(blocked_);

    // 5. The pending payment or refund.
    retryButton_ = new QPushButton;
    retryButton_->setObjectName(QStringLiteral("layby_retry"));
    setButtonVariant(retryButton_, CompanyButtonVariant::filled);
    cancelButton_ = new QPushButton(tr("Cancel"));
    cancelButton_->setObjectName(QStringLiteral("layby_cancel_pending"));
    setButtonVariant(cancelButton_, CompanyButtonVariant::outlined);
    terminalApprovedButton_ = HeldOperationWord::makeButton(QStringLiteral("layby"), true);
    terminalDeclinedButton_ = HeldOperationWord::makeButton(QStringLiteral("layby"), false);
    held_ = new HeldMoneyBanner({.noticeIsError = false,
                                 .releaseText = tr("Release card approval"),
                                 .buttons = {retryButton_, cancelButton_, terminalApprovedButton_, terminalDeclinedButton_},
                                 .detailsUnderButtons = true,
                                 .keys = {.notice = QStringLiteral("layby_pending_notice"),
                                          .details = QStringLiteral("layby_held_details"),
                                          .release = QStringLiteral("layby_release")}});
    pendingNotice_ = held_->notice();
    releaseButton_ = held_->releaseButton();
    heldDetails_ = held_->details();
    column->addWidget(held_);

    // 6. Printing again.
    printButton_ = new QPushButton(tr("Print lay-by documents"));
    printButton_->setObjectName(QStringLiteral("layby_print"));
    setButtonVariant(printButton_, CompanyButtonVariant::outlined);
    column->addWidget(printButton_, 0, Qt::AlignLeft);

    // 7. and 8. Empty state or results.
    emptyState_ = new EmptyStateCard(glyphIcon(Glyph::searchRounded, currentCompanyTheme().tokens.bronze),
                                     tr("Search active lay-bys"),
                                     tr("All instalments, refunds and expiry require an online ERP connection."));
    emptyState_->setObjectName(QStringLiteral("layby_empty_state"));
    column->addWidget(emptyState_);
    // The customer's name wraps in a narrow window, so that the amounts stay in sight.
    results_ = new DataTable(
        {{tr("Invoice no."), false}, {tr("Customer"), false, true}, {tr("Sale total"), true}, {tr("Balance"), true}},
        {}, 0);
    results_->setObjectName(QStringLiteral("layby_results"));
    column->addWidget(results_);

    // 9. The selected lay-by.
    auto* selectedContent = new QWidget;
    auto* selectedColumn = new QVBoxLayout(selectedContent);
    selectedColumn->setContentsMargins(0, 0, 0, 0);
    selectedColumn->setSpacing(8);
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(24);
    auto metric = [metrics](const QString& caption, const QString& name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(plainLabel(caption, CompanyTextStyle::labelLarge));
        QLabel* value = plainLabel(QString(), CompanyTextStyle::titleLarge);
        value->setObjectName(name);
        box->addWidget(value);
        metrics->addLayout(box);
        return value;
    };
    invoiceNo_ = metric(tr("Invoice no."), QStringLiteral("layby_selected_invoice"));
    balance_ = metric(tr("Lay-by balance"), QStringLiteral("layby_selected_balance"));
    metrics->addStretch(1);
    selectedColumn->addLayout(metrics);
    selectedColumn->addWidget(plainLabel(tr("Payment history"), CompanyTextStyle::titleMedium));
    historyColumn_ = new QVBoxLayout;
    historyColumn_->setSpacing(6);
    selectedColumn->addLayout(historyColumn_);
    auto* buttons = new FlowLayout;
    payButton_ = new QPushButton(tr("Receive payment"));
    payButton_->setObjectName(QStringLiteral("layby_receive_payment"));
    setButtonVariant(payButton_, CompanyButtonVariant::filled);
    refundButton_ = new QPushButton(tr("Refund lay-by"));
    refundButton_->setObjectName(QStringLiteral("layby_refund"));
    setButtonVariant(refundButton_, CompanyButtonVariant::outlined);
    expireButton_ = new QPushButton(tr("Expire lay-by"));
    expireButton_->setObjectName(QStringLiteral("layby_expire"));
    setButtonVariant(expireButton_, CompanyButtonVariant::outlined);
    buttons->addWidget(payButton_);
    buttons->addWidget(refundButton_);
    buttons->addWidget(expireButton_);
    selectedColumn->addLayout(buttons);
    selectedCard_ = new CompanyGlassCard(selectedContent, QMargins(24, 24, 24, 24));
    selectedCard_->setObjectName(QStringLiteral("layby_selected"));
    column->addWidget(selectedCard_);

    // 10. Progress.
    progress_ = busyBar(QStringLiteral("layby_progress"));
    column->addWidget(progress_);
    column->addStretch(1);

    auto* workspace = new TitledPage(
        tr("Lay-by payments"),
        tr("Search active lay-bys, receive instalments, review payment history, refund, or expire them."),
        glyphIcon(Glyph::eventRepeatOutlined, currentCompanyTheme().ink), body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(workspace);

    LaybyPaymentsController* controller = controller_;
    connect(searchField_, &QLineEdit::textEdited, controller, &LaybyPaymentsController::setSearchText);
    connect(searchField_, &QLineEdit::returnPressed, this, &LaybyPaymentsPage::search);
    connect(searchButton_, &QPushButton::clicked, this, &LaybyPaymentsPage::search);
    connect(payButton_, &QPushButton::clicked, this, [this] {
        runAction(controller_->pay(asks(), reprintLabels(AppLocalizations::of())), &LaybyPaymentsPage::focusSearch);
    });
    connect(refundButton_, &QPushButton::clicked, this, [this] {
        runAction(controller_->runAction(true, asks(), reprintLabels(AppLocalizations::of())),
                  &LaybyPaymentsPage::focusSearch);
    });
    connect(expireButton_, &QPushButton::clicked, this, [this] {
        runAction(controller_->runAction(false, asks(), reprintLabels(AppLocalizations::of())),
                  &LaybyPaymentsPage::focusSearch);
    });
    connect(retryButton_, &QPushButton::clicked, this,
            [this] { runAction(controller_->retry(reprintLabels(AppLocalizations::of()))); });
    connect(releaseButton_, &QPushButton::clicked, this, &LaybyPaymentsPage::releaseHeld);
    connect(terminalApprovedButton_, &QPushButton::clicked, this, [this] { settleHeldOperation(true); });
    connect(terminalDeclinedButton_, &QPushButton::clicked, this, [this] { settleHeldOperation(false); });
    connect(cancelButton_, &QPushButton::clicked, controller, &LaybyPaymentsController::cancelPending);
    connect(printButton_, &QPushButton::clicked, this,
            [this] { runAction(controller_->printAgain(reprintLabels(AppLocalizations::of()))); });
    connect(controller, &LaybyPaymentsController::stateChanged, this, &LaybyPaymentsPage::render);
    connect(controller, &LaybyPaymentsController::recoveryChanged, this, [this](bool pending) {
        if (reportRecovery_) reportRecovery_(pending);
    });
    PageFocus::install(this, [this] { return searchField_; });
    render(controller_->state());
    runAction(controller_->start());
}

LaybyPaymentsPage::~LaybyPaymentsPage() = default;

void LaybyPaymentsPage::runAction(QCoro::Task<> action)
{
    runMoneyPageAction(this, std::move(action), failure_);
}

void LaybyPaymentsPage::runAction(QCoro::Task<> action, void (LaybyPaymentsPage::*next)())
{
    runMoneyPageAction(this, std::move(action), failure_, [this, next] { (this->*next)(); });
}

void LaybyPaymentsPage::search()
{
    runAction(controller_->search(), &LaybyPaymentsPage::focusAfterSearch);
}

void LaybyPaymentsPage::focusAfterSearch()
{
    if (controller_->state().results.isEmpty() || !results_->focusRow(0)) focusSearch();
}

void LaybyPaymentsPage::focusAfterPick()
{
    if (payButton_->isEnabled() && payButton_->isVisibleTo(this)) {
        payButton_->setFocus(Qt::OtherFocusReason);
    } else if (!results_->focusRow()) {
        focusSearch();
    }
}

void LaybyPaymentsPage::focusSearch()
{
    PageFocus::focusToFix(this, searchField_);
}

void LaybyPaymentsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) runAction(controller_->reloadConfiguration());
}

LaybyPaymentsAsks LaybyPaymentsPage::asks()
{
    // Each question is asked only while the page lives; its parent is the page.
    QPointer<LaybyPaymentsPage> self(this);
    LaybyDialogs* dialogs = &dialogs_;
    LaybyPaymentsAsks asks;
    asks.collectInstalment = [self, dialogs](LaybyInstalmentRequest request) {
        return dialogs->collectInstalment(self.data(), std::move(request));
    };
    asks.authorise = [self, dialogs](bool refund, std::optional<Decimal> refundable) {
        return dialogs->authorise(self.data(), refund, refundable);
    };
    asks.refundType = [self, dialogs](QList<LocalPayType> options) {
        return dialogs->refundType(self.data(), std::move(options));
    };
    asks.captureCardRefund = [self, dialogs](RefundCaptureRequest request) {
        return dialogs->captureCardRefund(self.data(), std::move(request));
    };
    return asks;
}

void LaybyPaymentsPage::render(const LaybyPaymentsPageState& state)
{
    const bool browse = state.mayBrowse();
    // While it works, the keyboard waits on the page rather than on whatever Qt finds enabled next.
    if (state.busy) PageFocus::holdWhileBusy(this);
    searchField_->setEnabled(browse);
    searchButton_->setEnabled(browse);

    failure_->setVisible(state.failure.has_value());
    if (state.failure) failure_->setMessage(messageText(*state.failure));
    notice_->setVisible(state.notice.has_value());
    if (state.notice) notice_->setMessage(messageText(*state.notice));
    blocked_->setVisible(state.selectedUnknown() &&
                         !(state.failure && state.failure->kind == LaybyPageMessage::Kind::outcomeUnknown));

    const bool payment = state.pendingPayment() != nullptr;
    const bool pending = state.hasPending();
    pendingNotice_->setVisible(pending);
    retryButton_->setVisible(payment || state.pendingRefund() || !state.unsettled.isEmpty());
    const bool unreadableHeld = std::any_of(state.heldEvidence.begin(), state.heldEvidence.end(),
                                            [](const PendingCardEvidence& e) { return e.unreadable; });
    const bool recordedWithout = std::any_of(state.heldEvidence.begin(), state.heldEvidence.end(),
                                             [](const PendingCardEvidence& e) {
                                                 return e.commandState == MoneyCommandState::recorded;
                                             });
    if (!state.unsettled.isEmpty()) {
        pendingNotice_->setMessage(
            tr("ERP's answer to a lay-by operation on %1 was lost. Select Retry to read the lay-by back from ERP "
               "before anything else; do not take or refund the money again.")
                .arg(state.unsettled.first().laybyNo));
        retryButton_->setText(tr("Retry"));
    } else if (state.recovered() && unreadableHeld && !state.mayRelease() && !state.busy) {
        pendingNotice_->setMessage(
            tr("Card money kept by this till cannot be read, so it stays held: check the card terminal's own journal "
               "for the money it moved. It cannot be released here."));
    } else if (state.recovered() && recordedWithout) {
        pendingNotice_->setMessage(
            tr("ERP recorded a lay-by payment without a card charge that was taken for it: another tender took its "
               "place. Check the card terminal's own journal with a supervisor; a charge the terminal approved is "
               "refunded on the card terminal."));
    } else if (state.recovered()) {
        pendingNotice_->setMessage(
            state.mayRelease() || state.busy
                ? tr("Card money of a lay-by operation that ERP refused or never received was kept before the "
                     "terminal restarted. A supervisor can release it: card charges are refunded on the card "
                     "terminal first, and a card refund already paid out is recorded with a slip.")
                : tr("Card money of a lay-by operation is held, and ERP's answer to the operation is not known: ERP "
                     "may have recorded it. Check the lay-by's ERP payment history and the card terminal's own "
                     "journal with a supervisor; it cannot be released while ERP may hold the operation."));
    } else if (pending) {
        pendingNotice_->setMessage(
            payment ? tr("The captured payment has not been confirmed by ERP. Retry submission using the same payment; "
                         "do not charge the customer again.")
                    : tr("The card refund was approved by the terminal but has not been confirmed by ERP. Retry "
                         "submission using the same refund; do not refund the card again."));
        retryButton_->setText(payment ? tr("Retry payment submission") : tr("Retry refund submission"));
    }
    retryButton_->setEnabled(!state.busy);
    cancelButton_->setVisible(state.canCancelPending());
    releaseButton_->setVisible(state.mayRelease() || (state.busy && !state.heldEvidence.isEmpty()));
    releaseButton_->setEnabled(state.mayRelease());
    const bool awaitsWord = awaitingSupervisorWord(state.heldEvidence).has_value();
    terminalApprovedButton_->setVisible(awaitsWord);
    terminalDeclinedButton_->setVisible(awaitsWord);
    terminalApprovedButton_->setEnabled(!state.busy);
    terminalDeclinedButton_->setEnabled(!state.busy);
    // Held money is always listed, also when nothing of it can be released here.
    heldDetails_->setVisible(releaseButton_->isVisibleTo(held_) || awaitsWord ||
                             (state.recovered() && !state.heldEvidence.isEmpty()));
    heldDetails_->setText(heldDetails(state.heldEvidence));
    cancelButton_->setEnabled(!state.busy);
    printButton_->setVisible(state.lastPaymentCommand != nullptr);
    printButton_->setEnabled(!state.busy);

    const bool empty = state.results.isEmpty() && !state.selected;
    emptyState_->setVisible(empty);
    results_->setVisible(!empty);
    QList<DataTableRow> rows;
    QPointer<LaybyPaymentsPage> self(this);
    for (const LaybySummary& result : state.results) {
        DataTableRow row;
        const QString customer = result.customerNo.isEmpty() ? result.customerName
                                                             : result.customerName + QStringLiteral(" (") +
                                                                   result.customerNo + QStringLiteral(")");
        row.cells = {result.invoiceNo, customer, laybyScreenMoney(result.total), laybyScreenMoney(result.balance)};
        row.selected = state.selected && state.selected->invoiceHeaderId == result.invoiceHeaderId;
        const qint64 id = result.invoiceHeaderId;
        row.onSelect = [self, id] {
            if (self) self->runAction(self->controller_->select(id), &LaybyPaymentsPage::focusAfterPick);
        };
        rows.append(std::move(row));
    }
    results_->setRows(std::move(rows));
    results_->setEnabled(browse);

    selectedCard_->setVisible(state.selected.has_value());
    clearLayoutItems(historyColumn_);
    if (state.selected) {
        invoiceNo_->setText(state.selected->invoiceNo);
        balance_->setText(laybyScreenMoney(state.selected->balance));
        for (const PaymentHistoryEntry& entry : state.history) {
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("layby_history_entry"));
            auto* lineRow = new QHBoxLayout(line);
            lineRow->setContentsMargins(0, 0, 0, 0);
            auto* texts = new QVBoxLayout;
            texts->addWidget(plainLabel(entry.payType + QStringLiteral(" · ") + entry.paymentNo,
                                        CompanyTextStyle::bodyLarge, LabelWrap::words));
            texts->addWidget(plainLabel(entry.reference, CompanyTextStyle::bodyMedium, LabelWrap::words));
            lineRow->addLayout(texts, 1);
            lineRow->addWidget(plainLabel(laybyScreenMoney(entry.amount), CompanyTextStyle::bodyLarge));
            historyColumn_->addWidget(line);
        }
    }
    payButton_->setEnabled(state.mayReceivePayment());
    refundButton_->setEnabled(state.actionable());
    expireButton_->setEnabled(state.actionable());
    progress_->setVisible(state.busy && !state.dialogOpen);
    // The rows made for new results follow the search in the Tab order, not the whole window.
    keepTabOrder(this);
}

namespace {

QCoro::Task<> askAndRelease(QPointer<LaybyPaymentsPage> page, LaybyDialogs* dialogs, QList<PendingCardEvidence> held)
{
    const std::optional<QString> code = co_await dialogs->releaseHeld(page.data(), held);
    if (!page || !code) co_return;
    co_await page->controller().releaseHeld(*code, reprintLabels(AppLocalizations::of()));
}

} // namespace

namespace {

QCoro::Task<> askAndSettle(QPointer<LaybyPaymentsPage> page, PendingCardEvidence held, bool approved)
{
    const std::optional<QString> code = co_await HeldOperationWord::askCode(page.data(), held, approved);
    if (!page || !code) co_return;
    co_await page->controller().settleHeldBySupervisor(*code, approved);
}

} // namespace

void LaybyPaymentsPage::settleHeldOperation(bool approved)
{
    const std::optional<PendingCardEvidence> held = awaitingSupervisorWord(controller_->state().heldEvidence);
    if (!held || controller_->state().busy) return;
    runAction(askAndSettle(QPointer<LaybyPaymentsPage>(this), *held, approved));
}

void LaybyPaymentsPage::releaseHeld()
{
    if (!controller_->state().mayRelease()) return;
    runAction(askAndRelease(QPointer<LaybyPaymentsPage>(this), &dialogs_, controller_->state().heldEvidence));
}

} // namespace valtora
