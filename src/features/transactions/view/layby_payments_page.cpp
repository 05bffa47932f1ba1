/*
 * Draws the lay-by page from the controller's state and turns clicks into controller calls. The
 * constructor builds the widgets once, in the order they stand on the page, and connects the
 * buttons. A click hands the controller's task to runAction(), with the reprint labels and, where
 * a question may come up, the asks() bundle through which the controller reaches the dialogs. In
 * the other direction render() sets the widgets from a state, with renderPending() doing the held
 * and unconfirmed money, and messageText() puts the state's message kinds into words. The rules on
 * what may be done come from the state's own questions, such as mayReceivePayment(); the page only
 * shows their answers.
 */
#include "features/transactions/view/layby_payments_page.h"

#include "features/reprints/domain/reprint_labels.h"
#include "l10n/app_localizations.h"
#include "ui/focus/page_focus.h"
#include "ui/widgets/company_glass_card.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/layout_items.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/status_notice.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// What one of the terminal's own checks refused, in the words of `text`.
template <typename Text> QString refusalText(const Text& text, LaybyRefusal refusal)
{
    // There is no default case, so that a compiler can warn when a new refusal has no words here.
    // A value outside the enumeration reaches the empty text at the end. The macro only marks a
    // text for translation; `text` does the lookup when the message is shown, so the context in
    // each macro must stay the one that `text` looks under.
    switch (refusal) {
    case LaybyRefusal::shiftRequired:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "An open terminal shift is required."));
    case LaybyRefusal::invalidPayment:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Invalid layby payment."));
    case LaybyRefusal::cardPaymentNotApproved:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The card payment was not approved."));
    case LaybyRefusal::manualCardReference:
        return text(
            QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Manual card reference must have four characters."));
    case LaybyRefusal::refundType:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Select a valid cash or card refund."));
    case LaybyRefusal::authoriserCodeRequired:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "An authoriser code is required."));
    case LaybyRefusal::authoriserUnnamed:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Authoriser identity is missing."));
    case LaybyRefusal::invalidInvoiceId:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Invalid ERP invoice ID."));
    case LaybyRefusal::differentLayby:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The ERP returned a different layby."));
    case LaybyRefusal::oneTender:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Use one tender per layby payment."));
    case LaybyRefusal::exceedsBalance:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Payment exceeds the current layby balance."));
    case LaybyRefusal::nothingRefundable:
        return text(
            QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "This layby has no valid refundable payment balance."));
    case LaybyRefusal::unavailableForRefund:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Layby is unavailable for refund."));
    case LaybyRefusal::cardRefundNotApproved:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The card refund was not approved."));
    case LaybyRefusal::refundableChanged:
        return text(
            QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The refundable layby payment balance has changed."));
    case LaybyRefusal::receiptMismatch:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Receipt identity does not match."));
    case LaybyRefusal::unexpectedPrintJob:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Unexpected final invoice print job."));
    case LaybyRefusal::finalInvoiceMismatch:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Final invoice identity does not match."));
    case LaybyRefusal::noFinalInvoiceJob:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "No final invoice print job returned."));
    case LaybyRefusal::unavailableForPayment:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Layby is unavailable for payment."));
    case LaybyRefusal::operationRunning:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "A layby operation is already running."));
    case LaybyRefusal::identityChanged:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The layby identity has changed."));
    }
    return {};
}

} // namespace

// Words one message in the language of `localizations`. What `message.detail` holds depends on the
// kind: a payment number for paymentSaved, an amount for the refunded kinds, a card transaction
// for paidOutSlipPrintFailed. Whoever builds a message must fill it to match, since it goes into
// the sentence as it stands.
QString LaybyPaymentsPage::messageText(const LaybyPageMessage& message, const AppLocalizations& localizations)
{
    // The context is fixed here and repeated in every macro below; a text marked under another
    // context would not be found and would stay untranslated.
    const auto text = [&localizations](const char* source) {
        return localizations.text("valtora::LaybyPaymentsPage", source);
    };
    using Kind = LaybyPageMessage::Kind;
    switch (message.kind) {
    case Kind::outcomeUnknown:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "ERP did not confirm the outcome. Check the ERP payment history with a supervisor before taking "
            "another payment. Further changes to this lay-by are blocked to prevent duplicate charges."));
    case Kind::rejected:
        // A refusal by the terminal's own checks is worded by refusalText() and wins over
        // `detail`, which is used only when there is no refusal. With oneTender the sentence ends
        // in "Use one tender per layby payment.", whatever `detail` says.
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "ERP could not complete the lay-by operation: %1"))
            .arg(message.refusal ? refusalText(text, *message.refusal) : message.detail);
    case Kind::requiresOnline:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage",
                                      "Lay-by payments, refunds and expiry require an online ERP connection."));
    case Kind::cardTerminal:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage",
                                      "The card terminal did not approve the refund. The lay-by was not refunded."));
    case Kind::invalidLayby:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage",
                                      "The requested transaction was not found or is no longer eligible."));
    case Kind::generic:
        return text(
            QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage",
                              "The ERP lay-by operation could not be completed. Check the connection and try again."));
    case Kind::emptyCode:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Enter a valid supervisor authorisation code."));
    case Kind::amountsNoLongerValid:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "The selected invoices or payment amounts are no longer valid. Refresh the invoices before "
            "capturing a new payment."));
    case Kind::refundableChanged:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "The refundable amount has changed. Refresh the lay-by before starting the refund again."));
    case Kind::paymentSavedReloadFailed:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "The payment was saved in ERP, but the updated balance or history could not be loaded. Search for "
            "the lay-by again before taking another payment."));
    case Kind::paymentSavedPrintFailed:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "The payment was saved in ERP, but printing failed. Print the lay-by documents again without "
            "submitting another payment."));
    case Kind::refundSavedPrintFailed:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "The lay-by was refunded in ERP, but its refund slip could not be printed. The refund stands; "
            "do not refund the customer again."));
    case Kind::paidOutSlipPrintFailed:
        // The sentence sends the cashier to Reprints, so `detail` must be the card transaction to
        // be chosen there.
        return text(QT_TRANSLATE_NOOP(
                        "valtora::LaybyPaymentsPage",
                        "The card refund was recorded as paid out, but its slip could not be printed. Print it again "
                        "from Reprints: choose CARD REFUND PAID OUT and card transaction %1."))
            .arg(message.detail);
    case Kind::paymentSaved:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "Payment %1 was saved in ERP."))
            .arg(message.detail);
    case Kind::laybyUpdated:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The lay-by was updated successfully."));
    case Kind::savedNotRefreshed:
        return text(
            QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage",
                              "The lay-by change was saved in ERP. Local synchronisation still needs to finish."));
    case Kind::refundedNotRefreshed:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The lay-by change was saved in ERP. Refunded: %1. "
                                                                    "Local synchronisation still needs to finish."))
            .arg(message.detail);
    case Kind::refunded:
        // The cashier hands over what the ERP refunded, so the amount it answered is shown.
        if (!message.detail.isEmpty())
            return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage",
                                          "The lay-by was refunded and voided. Refunded: %1."))
                .arg(message.detail);
        // Without an amount the shorter sentence is used, so that the cashier does not read
        // "Refunded:" with nothing after it.
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The lay-by was refunded and voided."));
    case Kind::expired:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The lay-by was expired and voided."));
    case Kind::releaseCodeRefused:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage",
                                      "The supervisor code does not allow releasing lay-by card approvals."));
    case Kind::chargeRefundRefused:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "The card terminal did not approve the refund of the card charge. Nothing was released."));
    case Kind::released:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage", "The card approvals were released."));
    case Kind::chargeGivenBack:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "A card charge that the recorded lay-by payment does not carry was refunded on the card terminal."));
    case Kind::recoveredBooked:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "ERP holds the lay-by operation whose answer was lost: it was read back from the lay-by. Nothing "
            "has to be sent again."));
    case Kind::recoveredNotBooked:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "ERP does not hold the lay-by operation whose answer was lost: it was read back from the lay-by. "
            "Retry the submission; do not take or hand over the money again."));
    case Kind::refundNotBooked:
        return text(QT_TRANSLATE_NOOP("valtora::LaybyPaymentsPage",
                                      "ERP does not hold the lay-by refund or expiry whose answer was lost: it was "
                                      "read back from the lay-by, which is still active. Nothing was refunded."));
    // Kept apart from refundNotBooked because here the card refund did go through. Saying that
    // nothing was refunded would be wrong, and the cashier is sent to the release button instead.
    case Kind::refundNotBookedHeld:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "ERP does not hold the lay-by refund whose answer was lost: it was read back from the lay-by. Its card "
            "refund was approved: a supervisor records it as paid out with Release card approval."));
    case Kind::recoveredRefused:
        return text(QT_TRANSLATE_NOOP(
            "valtora::LaybyPaymentsPage",
            "ERP refused a lay-by payment before the terminal restarted. Retry the submission with the same "
            "payment, or cancel it and hand the money back."));
    }
    return {};
}

// Gives the text for the held card approvals, one entry for each piece of evidence. It is built
// from the evidence alone, so it reads the same whether or not the money can be released now.
QString LaybyPaymentsPage::heldDetails(const QList<PendingCardEvidence>& held)
{
    return heldLines(held, [](const PendingCardEvidence& evidence) {
        // Only laybyRefund is worded as a refund; every other kind is worded as a charge. A new
        // kind of evidence that pays money out would need its own wording here.
        const QString line = evidence.kind == PendingCardCommandKind::laybyRefund
                                 ? tr("Card refund %1 of lay-by %2: %3")
                                 : tr("Card charge %1 of lay-by %2: %3");
        // The three values go in with one arg() call, which fills the places in a single pass.
        // With chained calls a "%3" inside a reference would be taken for a place and replaced.
        return line.arg(evidence.terminalTransactionId, evidence.reference, laybyScreenMoney(evidence.amount));
    });
}

// Words the supervisor's question. With an amount, the prompt gets a line above it that says how
// much will be refunded; with none, as when no refund is at stake, the prompt stands alone.
QString LaybyPaymentsPage::codePrompt(const std::optional<Decimal>& refundable)
{
    const QString prompt = tr("Supervisor authorisation code");
    if (!refundable) return prompt;
    return tr("Amount to refund: %1").arg(laybyScreenMoney(*refundable)) + QLatin1Char('\n') + prompt;
}

// The add calls below put their parts on the page in the order they are made, so moving one moves
// its part on the screen. Fixed texts are set here once; those that depend on the state are left
// empty and filled by render().
LaybyPaymentsPage::LaybyPaymentsPage(LaybyPaymentsControllerParts parts, LaybyDialogs& dialogs,
                                     std::function<void(bool)> reportRecovery, QWidget* parent)
    : MoneyPage(std::move(parts), dialogs, std::move(reportRecovery), QStringLiteral("layby"), parent)
{
    // 1. Search.
    addSearch(tr("Lay-by, customer number, or customer name"), tr("Search"));

    // 2. to 4. Failure, notice and the blocked lay-by.
    addMessages();
    // The text stays the same for the page's life and render() only shows or hides it. It is the
    // same sentence as the outcomeUnknown failure, which is why render() does not show both.
    blocked_ = addNotice(QStringLiteral("blocked"), true, messageText({LaybyPageMessage::Kind::outcomeUnknown, {}}));

    // 5. The pending payment or refund.
    checkButton_ =
        moneyPageButton(tr("Check with the ERP"), QStringLiteral("layby_check_erp"), CompanyButtonVariant::filled);
    // Has no text yet: renderPending() words it for a payment or a refund once it knows which one
    // is pending.
    retryButton_ = moneyPageButton(QString(), QStringLiteral("layby_retry"), CompanyButtonVariant::filled);
    cancelButton_ =
        moneyPageButton(tr("Cancel"), QStringLiteral("layby_cancel_pending"), CompanyButtonVariant::outlined);
    // The check and retry buttons share the row but are not shown together: renderPending() shows
    // the first only while an answer is lost, and the second only when none is.
    addHeldMoney(tr("Release card approval"), {checkButton_, retryButton_, cancelButton_}, true);

    // 6. Printing again.
    printButton_ =
        moneyPageButton(tr("Print lay-by documents"), QStringLiteral("layby_print"), CompanyButtonVariant::outlined);
    // The alignment keeps the button at its own width; without it the column would stretch it
    // across the page.
    column_->addWidget(printButton_, 0, Qt::AlignLeft);

    // 7. and 8. Empty state or results. The customer's name wraps in a narrow window, so that the
    // amounts stay in sight.
    addResults(
        Glyph::searchRounded, tr("Search active lay-bys"),
        tr("All instalments, refunds and expiry require an online ERP connection."),
        {{tr("Invoice no."), false}, {tr("Customer"), false, true}, {tr("Sale total"), true}, {tr("Balance"), true}});

    // 9. The selected lay-by.
    auto* selectedContent = new QWidget;
    QVBoxLayout* selectedColumn = moneyPageCardColumn(selectedContent, 8);
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(24);
    // Adds a caption with an empty value under it and returns the value's label, so that render()
    // can fill it later. The object name goes on the value, not on the caption. The labels get
    // their parent when `metrics` is added to the card's column below.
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
    // Kept as a member because render() empties and refills it, while the heading above it stays.
    historyColumn_ = new QVBoxLayout;
    historyColumn_->setSpacing(6);
    selectedColumn->addLayout(historyColumn_);
    auto* buttons = new FlowLayout;
    payButton_ =
        moneyPageButton(tr("Receive payment"), QStringLiteral("layby_receive_payment"), CompanyButtonVariant::filled);
    refundButton_ =
        moneyPageButton(tr("Refund lay-by"), QStringLiteral("layby_refund"), CompanyButtonVariant::outlined);
    expireButton_ =
        moneyPageButton(tr("Expire lay-by"), QStringLiteral("layby_expire"), CompanyButtonVariant::outlined);
    buttons->addWidget(payButton_);
    buttons->addWidget(refundButton_);
    buttons->addWidget(expireButton_);
    selectedColumn->addLayout(buttons);
    selectedCard_ = addCard(selectedContent, QStringLiteral("selected"));

    // 10. Progress.
    finish(tr("Lay-by payments"),
           tr("Search active lay-bys, receive instalments, review payment history, refund, or expire them."),
           Glyph::eventRepeatOutlined);

    // Handed to runAction() by the three buttons of the selected lay-by, so that the cashier can
    // go on with the next search. Check, retry and print pass no such step.
    const auto focusSearchNext = [this] { focusSearch(); };
    // The labels and the asks are made anew at each click, so they follow the language in use at
    // that moment and not the one the page was built in.
    connect(payButton_, &QPushButton::clicked, this, [this, focusSearchNext] {
        runAction(controller_->pay(asks(), reprintLabels(AppLocalizations::of())), focusSearchNext);
    });
    // The controller has one call for refund and expiry, told apart by its first argument: true
    // refunds, false expires. The LaybyDialogs::authorise() question uses the same meaning, so the
    // two must stay in step.
    connect(refundButton_, &QPushButton::clicked, this, [this, focusSearchNext] {
        runAction(controller_->runAction(true, asks(), reprintLabels(AppLocalizations::of())), focusSearchNext);
    });
    connect(expireButton_, &QPushButton::clicked, this, [this, focusSearchNext] {
        runAction(controller_->runAction(false, asks(), reprintLabels(AppLocalizations::of())), focusSearchNext);
    });
    connect(checkButton_, &QPushButton::clicked, this, [this] { runAction(controller_->checkWithErp()); });
    connect(retryButton_, &QPushButton::clicked, this,
            [this] { runAction(controller_->retry(reprintLabels(AppLocalizations::of()), asks())); });
    // Goes straight to the controller, without runAction(), and so without the labels or questions
    // that the other buttons supply.
    connect(cancelButton_, &QPushButton::clicked, controller_, &LaybyPaymentsController::cancelPending);
    connect(printButton_, &QPushButton::clicked, this,
            [this] { runAction(controller_->printAgain(reprintLabels(AppLocalizations::of()))); });
    // Comes last, when every widget that render() touches has been made and every button is
    // connected. Started earlier, a first drawing would work on pointers not yet set.
    start();
}

void LaybyPaymentsPage::focusAfterPick()
{
    // A disabled button cannot take the keyboard, so both conditions are needed. isVisibleTo()
    // asks whether the button is hidden within this page, and so holds even while the page itself
    // is not on the screen.
    if (payButton_->isEnabled() && payButton_->isVisibleTo(this)) {
        payButton_->setFocus(Qt::OtherFocusReason);
    } else {
        // Reached for example when the lay-by may not take a payment: the keyboard then stays with
        // the row just picked instead of being left nowhere.
        focusPickedRow();
    }
}

// Gets the supervisor's code ready and asks nothing itself. The labels go along because releasing
// a card refund already paid out records it with a slip.
QCoro::Task<bool> LaybyPaymentsPage::release(const QString& code)
{
    return controller_->releaseHeld(code, reprintLabels(AppLocalizations::of()));
}

// Binds the controller's questions to this page's dialogs, so that the controller needs to know
// neither widgets nor the LaybyDialogs port. Releasing held money is not among them, as release()
// is handed its code. A question added to LaybyPaymentsAsks has to be bound here too.
LaybyPaymentsAsks LaybyPaymentsPage::asks()
{
    // Each question is asked only while the page lives; its parent is the page.
    QPointer<LaybyPaymentsPage> self(this);
    // Copied out of the page so that the functions below reach the dialogs without going through
    // `self`, which turns null when the page is destroyed. The dialogs object must therefore
    // outlive every question that may still be asked.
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

// Sets the page from `state` alone, so it can run any number of times and a repeated call changes
// nothing more. The state is only read; changes to it belong to the controller.
void LaybyPaymentsPage::render(const LaybyPaymentsPageState& state)
{
    const bool browse = state.mayBrowse();
    // While it works, the keyboard waits on the page rather than on whatever Qt finds enabled next.
    if (state.busy) PageFocus::holdWhileBusy(this);
    searchField_->setEnabled(browse);
    searchButton_->setEnabled(browse);

    showMoneyPageMessage(failure_, state.failure, &messageText);
    showMoneyPageNotice(notice_, state.notice, &messageText);
    // The standing notice gives way while the failure above it says the same sentence. Once that
    // failure is cleared or replaced, say by a generic one, selectedUnknown() alone brings the
    // notice back, so the warning against a second charge stays in sight.
    blocked_->setVisible(state.selectedUnknown() &&
                         !(state.failure && state.failure->kind == LaybyPageMessage::Kind::outcomeUnknown));

    renderPending(state);
    // Offered only once there is a payment command whose documents can be printed again. While the
    // page is busy it stays in place but cannot be pressed.
    printButton_->setVisible(state.lastPaymentCommand != nullptr);
    printButton_->setEnabled(!state.busy);

    QPointer<LaybyPaymentsPage> self(this);
    // The function that builds a row holds `state` by reference and may run only during this call.
    // `onSelect` stays behind with the row, so it takes copies: the guarded page pointer and the
    // id, never the state or the result.
    showResults(state.results, state.selected.has_value(), browse, [&state, self](const LaybySummary& result) {
        DataTableRow row;
        // Ann with number C12 is shown as "Ann (C12)"; with no number just "Ann", without empty
        // brackets.
        const QString customer = result.customerNo.isEmpty() ? result.customerName
                                                             : result.customerName + QStringLiteral(" (") +
                                                                   result.customerNo + QStringLiteral(")");
        // The cells must keep the order of the columns given to addResults() in the constructor:
        // invoice number, customer, sale total, balance.
        row.cells = {result.invoiceNo, customer, laybyScreenMoney(result.total), laybyScreenMoney(result.balance)};
        // Rows are matched by the invoice header id, the same id that select() gets, and not by
        // the invoice number shown.
        row.selected = state.selected && state.selected->invoiceHeaderId == result.invoiceHeaderId;
        const qint64 id = result.invoiceHeaderId;
        row.onSelect = [self, id] {
            if (self) self->runAction(self->controller_->select(id), [self] { self->focusAfterPick(); });
        };
        return row;
    });

    selectedCard_->setVisible(state.selected.has_value());
    // Emptied on every call, also when nothing is selected; otherwise each drawing would add the
    // same history again, or leave another customer's payments under this lay-by.
    clearLayoutItems(historyColumn_);
    if (state.selected) {
        invoiceNo_->setText(state.selected->invoiceNo);
        balance_->setText(laybyScreenMoney(state.selected->balance));
        for (const PaymentHistoryEntry& entry : state.history) {
            historyColumn_->addWidget(
                moneyPageLine(QStringLiteral("layby_history_entry"),
                              {plainLabel(entry.payType + QStringLiteral(" · ") + entry.paymentNo,
                                          CompanyTextStyle::bodyLarge, LabelWrap::words),
                               plainLabel(entry.reference, CompanyTextStyle::bodyMedium, LabelWrap::words)},
                              laybyScreenMoney(entry.amount)));
        }
    }
    // Payment has a condition of its own, while refund and expiry share one, so a lay-by may allow
    // the one and not the others. focusAfterPick() relies on this button's state.
    payButton_->setEnabled(state.mayReceivePayment());
    refundButton_->setEnabled(state.actionable());
    expireButton_->setEnabled(state.actionable());
    // An open dialog waits for a person, so the page does not count as working then: busy with a
    // dialog open gives false, busy without one gives true.
    finishRender(state.busy && !state.dialogOpen);
}

// Shows what is held or unconfirmed and the one next step for it. The message is the first that
// fits, from the most pressing down: a lost answer, a check of the terminal's journal, money kept
// over a restart, then an ordinary unconfirmed payment or refund.
void LaybyPaymentsPage::renderPending(const LaybyPaymentsPageState& state)
{
    const bool payment = state.pendingPayment() != nullptr;
    const bool pending = state.hasPending();
    // The branches below only choose the words. If none of them applies, `pending` is false, so
    // any text left from before is hidden along with the notice.
    pendingNotice_->setVisible(pending);
    // An operation whose answer was lost is read back before anything is sent again.
    const bool unsettled = !state.unsettled.isEmpty();
    checkButton_->setVisible(unsettled);
    checkButton_->setEnabled(!state.busy);
    // While an answer is lost, sending again could book the money twice, so retry stays away until
    // the check has settled it. It also needs a payment or refund to send.
    retryButton_->setVisible(!unsettled && (payment || state.pendingRefund()));
    if (unsettled) {
        // Only the first lost operation is named: with L1 and L2 waiting, the notice speaks of L1.
        pendingNotice_->setMessage(
            tr("ERP's answer to a lay-by operation on %1 was lost. Select Check with the ERP to read the lay-by "
               "back from ERP before anything else; do not take or refund the money again.")
                .arg(state.unsettled.first().laybyNo));
    } else if (const std::optional<QString> check = journalCheckText(
                   state.heldEvidence, state.recovered(), state.mayRelease(), state.busy,
                   tr("ERP recorded a lay-by payment without a card charge that was taken for it: another tender "
                      "took its place. Check the card terminal's own journal with a supervisor; a charge the "
                      "terminal approved is refunded on the card terminal."))) {
        // Tested before recovered(), since held money may meet both conditions and the need to
        // look in the journal must not be covered by the general text.
        pendingNotice_->setMessage(*check);
    } else if (state.recovered()) {
        // `busy` is tested beside mayRelease() so that the notice keeps the release wording while
        // work is running, even if mayRelease() is false during that time.
        pendingNotice_->setMessage(
            state.mayRelease() || state.busy
                ? tr("Card money of a lay-by operation that ERP refused or never received was kept before the "
                     "terminal restarted. A supervisor can release it: card charges are refunded on the card "
                     "terminal first, and a card refund already paid out is recorded with a slip.")
                : tr("Card money of a lay-by operation is held, and ERP's answer to the operation is not known: ERP "
                     "may have recorded it. Check the lay-by's ERP payment history and the card terminal's own "
                     "journal with a supervisor; it cannot be released while ERP may hold the operation."));
    } else if (pending) {
        // The same `payment` flag picks this warning and the button's text below, so the two
        // cannot speak of different operations.
        pendingNotice_->setMessage(
            payment ? tr("The captured payment has not been confirmed by ERP. Retry submission using the same payment; "
                         "do not charge the customer again.")
                    : tr("The card refund was approved by the terminal but has not been confirmed by ERP. Retry "
                         "submission using the same refund; do not refund the card again."));
        retryButton_->setText(payment ? tr("Retry payment submission") : tr("Retry refund submission"));
    }
    retryButton_->setEnabled(!state.busy);
    cancelButton_->setVisible(state.canCancelPending());
    // This call and the next each stand on a line of their own: written inside the `||` below, a
    // true first result would skip the second call and leave its part of the page as it was.
    const bool releasable = showRelease(state.heldEvidence, state.mayRelease(), state.busy);
    const bool awaitsWord = showHeldWord(state.heldEvidence, state.busy);
    // Held money is always listed, also when nothing of it can be released here.
    heldDetails_->setVisible(releasable || awaitsWord || (state.recovered() && !state.heldEvidence.isEmpty()));
    // Set whether or not the label is shown, so that it does not keep the list of an earlier state
    // when it appears again.
    heldDetails_->setText(heldDetails(state.heldEvidence));
    cancelButton_->setEnabled(!state.busy);
}

} // namespace valtora
