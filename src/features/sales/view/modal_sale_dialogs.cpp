/*
 * Answers the sale screen's questions by opening a dialog for each and waiting for it without
 * blocking the event loop. Most questions follow one path: make the dialog, await its acceptance,
 * copy the answer out, then schedule its deletion. The payment question differs in that its dialog
 * is refilled from the live session whenever that reports a change, and its handlers call back
 * into the session. The controller and the session are passed by reference and must outlive the
 * question that uses them.
 */
#include "features/sales/view/modal_sale_dialogs.h"

#include "features/sales/view/dialogs/customer_picker_dialog.h"
#include "features/sales/view/dialogs/discount_dialog.h"
#include "features/sales/view/dialogs/duty_free_details_dialog.h"
#include "features/sales/view/dialogs/measurement_dialog.h"
#include "features/sales/view/dialogs/number_entry_dialog.h"
#include "money/view/dialogs/amount_texts.h"
#include "money/view/dialogs/payment_card_capture_mode.h"
#include "money/view/dialogs/payment_collection_dialog.h"
#include "features/sales/view/dialogs/rfid_selection_dialog.h"
#include "features/sales/view/dialogs/sale_authorisation.h"
#include "ui/dialogs/sale_dialog.h"
#include "features/sales/view/dialogs/salesperson_dialog.h"

#include <QCoreApplication>
#include <QPointer>

namespace valtora {

namespace {

// QT_TRANSLATE_NOOP only marks the text for extraction; the translation happens where it is used.
// The context there must be the same "valtora::SalesWorkspace", or the lookup misses and the
// English text appears.
const char* const completeLaybyText = QT_TRANSLATE_NOOP("valtora::SalesWorkspace", "Complete lay-by");
const char* const cardWaitStoppedText = QT_TRANSLATE_NOOP(
    "valtora::SalesWorkspace",
    "You stopped waiting for the card terminal's answer about the card payment of %1. It is kept under its own "
    "transaction id and is never taken twice: the next card payment first asks the card terminal whether it took "
    "this one.");
const char* const cardGivenUpText = QT_TRANSLATE_NOOP(
    "valtora::SalesWorkspace",
    "The card terminal did not answer about the card payment of %1, so it is not known whether the card was charged. "
    "Do not take the card again. The payment is held: close this dialog, and a supervisor checks the card terminal's "
    "own journal and settles it beside the sale total with \"Terminal carried it out\" or \"Terminal did not carry it "
    "out\".");


// Shows the dialog until it closes; true when it was accepted and is still there to be read.
QCoro::Task<bool> accepted(QPointer<QDialog> dialog)
{
    const int result = co_await showSaleDialog(dialog.data());
    // The dialog can go away with its parent during the wait, so the guarded pointer is tested
    // again. Callers may dereference their dialog only after a true answer.
    co_return dialog && result == QDialog::Accepted;
}

// Deletion waits for the event loop, so a dialog whose own call is still on the stack is not
// destroyed under it. Without this, closed dialogs would pile up under their parent. Null means
// the dialog is already gone.
void release(QDialog* dialog)
{
    if (dialog) dialog->deleteLater();
}

// A free coroutine, so the session pointer and the number are held in its own frame and do not
// depend on the handler lambda that started it. The session has to live until the answer arrives;
// a failure passes through to the awaiting caller.
QCoro::Task<PaymentCreditNoteValidation> validateNote(SalePaymentSession* session, QString number)
{
    const ValidatedCreditNote note = co_await session->validateCreditNote(std::move(number));
    co_return PaymentCreditNoteValidation{note.number, note.balance};
}

// Builds a snapshot: the amounts and tenders are copied as they stand now, and only the handlers
// reach the live session. A later change shows up in the dialog only when this is called again.
PaymentCollectionParameters paymentParameters(SalePaymentSession& session, QPointer<QDialog> dialog)
{
    const LocalSalesState& state = session.state();
    PaymentCollectionParameters p;
    p.total = state.total();
    p.tendered = state.tendered();
    p.due = state.due();
    p.change = state.change();
    for (const LocalPayType& payType : state.payTypes)
        p.methods.append(PaymentMethodOption::from(payType));
    // One tender per payment, in the same order: the index that onRemove hands to the session
    // counts positions in this list.
    for (const LocalSalePayment& payment : state.payments) {
        std::optional<PaymentCardCaptureMode> mode;
        if (payment.cardCaptureMode) mode = toPaymentCardCaptureMode(*payment.cardCaptureMode);
        p.tenders.append(PaymentTenderView{payment.payType.description, payment.amount, payment.reference,
                                           payment.payType.isCard(), mode, payment.payTypeWithdrawn});
    }
    p.isPosting = state.isPosting;
    p.terminalAvailable = session.terminalAvailable();
    p.cardWait = state.cardWait;
    // Empty unless card money of this sale is unaccounted for, so an ordinary sale shows no
    // message.
    p.message = unsettledCardMessage(state);
    SalePaymentSession* live = &session;
    p.onStopCardWait = [live] { live->stopCardWait(); };
    // Not a coroutine itself: it returns the session's task, so a running tender does not rely on
    // this lambda's captures when a change replaces the parameters.
    p.onAdd = [live](PaymentCaptureInput input) {
        std::optional<CardCaptureMode> mode;
        if (input.captureMode) mode = toCardCaptureMode(*input.captureMode);
        return live->addTender(input.method.payTypeId, input.amount, input.reference, mode);
    };
    // Started without being awaited. The result reaches the dialog through the session's change
    // signal, not through this call.
    p.onRemove = [live](int index) { QCoro::connect(live->removeTender(index), live, [] {}); };
    p.confirmCardRefund = &PaymentCollectionDialog::askToRefundCard;
    // The dialog is held weakly here, as the handler is stored in the parameters and must not
    // touch a destroyed dialog.
    p.onComplete = [dialog] {
        if (dialog) dialog->accept();
    };
    p.onValidateCreditNote = [live](QString number) { return validateNote(live, std::move(number)); };
    // The three flags move together: a lay-by gets true, true and false, an ordinary sale false,
    // false and true. The completion label is replaced for a lay-by only.
    const bool layby = session.isLayby();
    p.allowBalanceOnComplete = layby;
    p.partialOnly = layby;
    p.allowCashChange = !layby;
    p.canCancel = true;
    if (layby) p.completeLabel = QCoreApplication::translate("valtora::SalesWorkspace", completeLaybyText);
    return p;
}

// Holds no state, so one instance can serve any number of questions. Each answer is copied out
// before release(), and a dialog that was cancelled or destroyed leaves it empty.
class ModalSaleDialogs final : public SaleDialogs {
public:
    QCoro::Task<std::optional<LocalRfidTag>> chooseRfidTag(QWidget* parent, QList<LocalRfidTag> tags) override
    {
        QPointer<RfidSelectionDialog> dialog = new RfidSelectionDialog(std::move(tags), parent);
        std::optional<LocalRfidTag> answer;
        if (co_await accepted(dialog.data())) answer = dialog->tag();
        release(dialog);
        co_return answer;
    }
    QCoro::Task<std::optional<SaleMeasurementAnswer>> measure(QWidget* parent, bool manualPricing, Decimal price) override
    {
        QPointer<MeasurementDialog> dialog = new MeasurementDialog(manualPricing, price, parent);
        std::optional<SaleMeasurementAnswer> answer;
        // The order matters: input() is called only once accepted() has confirmed that the dialog
        // still exists. An accepted dialog without input also counts as no answer.
        if (co_await accepted(dialog.data()) && dialog->input())
            answer = SaleMeasurementAnswer{dialog->input()->measure, dialog->input()->base, dialog->input()->sellingPrice};
        release(dialog);
        co_return answer;
    }
    QCoro::Task<std::optional<Decimal>> enterNumber(QWidget* parent, QString title, QString label,
                                                    QString initialText) override
    {
        QPointer<NumberEntryDialog> dialog = new NumberEntryDialog(title, label, initialText, parent);
        std::optional<Decimal> answer;
        if (co_await accepted(dialog.data())) answer = dialog->value();
        release(dialog);
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> authorise(QWidget* parent, QString prompt) override
    {
        // The one question that bypasses accepted() and release(); the answer of ask() is returned
        // unchanged.
        co_return co_await SupervisorCodeDialog::ask(parent, saleAuthorisationRequest(prompt));
    }
    QCoro::Task<std::optional<SaleDiscountAnswer>> discount(QWidget* parent, QString title, Decimal oldPrice,
                                                            Decimal currentPercentage, SaleDiscountCheck check) override
    {
        QPointer<DiscountDialog> dialog = new DiscountDialog(title, oldPrice, currentPercentage, parent);
        // Installed before the dialog is shown. It only converts the dialog's input to the type of
        // the port and hands back the task of check, whose text explains a refusal.
        dialog->setCheck([check](DiscountInput input) {
            return check(SaleDiscountAnswer{input.percentage, input.authoriserCode});
        });
        std::optional<SaleDiscountAnswer> answer;
        if (co_await accepted(dialog.data()) && dialog->input())
            answer = SaleDiscountAnswer{dialog->input()->percentage, dialog->input()->authoriserCode};
        release(dialog);
        co_return answer;
    }
    QCoro::Task<std::optional<SaleCustomerAnswer>> pickCustomer(QWidget* parent, LocalSalesController& controller) override
    {
        QPointer<CustomerPickerDialog> dialog = new CustomerPickerDialog(controller, parent);
        std::optional<SaleCustomerAnswer> answer;
        // A selection without a customer is still an answer, the walk-in sale, and differs from
        // the empty result of a cancelled picker.
        if (co_await accepted(dialog.data()) && dialog->selection())
            answer = SaleCustomerAnswer{dialog->selection()->customer, dialog->selection()->taxDetails};
        release(dialog);
        co_return answer;
    }
    QCoro::Task<std::optional<ReceiptDutyFreeDetails>>
    dutyFreeDetails(QWidget* parent, std::optional<ReceiptDutyFreeDetails> current, bool) override
    {
        QPointer<DutyFreeDetailsDialog> dialog = new DutyFreeDetailsDialog(current, parent);
        std::optional<ReceiptDutyFreeDetails> answer;
        if (co_await accepted(dialog.data())) answer = dialog->details();
        release(dialog);
        co_return answer;
    }
    QCoro::Task<bool> salesperson(QWidget* parent,
                                  std::function<QCoro::Task<std::optional<LocalSalesperson>>(QString)> lookup) override
    {
        QPointer<SalespersonDialog> dialog = new SalespersonDialog(std::move(lookup), parent);
        // Evaluated before release(), and found() is read only after acceptance. Accepting alone
        // is not enough: a salesperson must have been found.
        const bool answer = co_await accepted(dialog.data()) && dialog->found().has_value();
        release(dialog);
        co_return answer;
    }
    QCoro::Task<bool> collectPayments(QWidget* parent, SalePaymentSession& session) override
    {
        // Made with empty parameters first, because the real ones contain a completion handler
        // that needs the pointer to this dialog.
        auto* made = new PaymentCollectionDialog(PaymentCollectionParameters{}, parent);
        QPointer<PaymentCollectionDialog> dialog = made;
        made->setParameters(paymentParameters(session, made));
        // Rebuilt from the live sale at every change; a settling terminal card closes it with true.
        QObject::connect(&session, &SalePaymentSession::changed, made, [made, &session] {
            made->setParameters(paymentParameters(session, made));
        });
        // Takes the same way out as the Complete button, so both lead to a true answer. The dialog
        // is the context object of both connections, which therefore end with it and never call a
        // dangling pointer.
        QObject::connect(&session, &SalePaymentSession::completeRequested, made, [made] { made->accept(); });
        const bool answer = co_await accepted(dialog.data());
        release(dialog);
        co_return answer;
    }
};

} // namespace

QString unsettledCardMessage(const LocalSalesState& state)
{
    // A reference into the given state, so nothing is copied; the presence test below comes before
    // the card's state is read.
    const std::optional<CardOperation>& card = state.unaccountedCard;
    if (state.failure != LocalSalesFailure::cardMoneyUnaccounted || !card || isSettled(card->state)) return {};
    // Any unsettled state other than heldForSupervisor gets the text about the stopped wait.
    const char* text = card->state == CardOperationState::heldForSupervisor ? cardGivenUpText : cardWaitStoppedText;
    // The amount is put in after translation, so a translated text must keep its %1.
    return QCoreApplication::translate("valtora::SalesWorkspace", text).arg(saleDialogMoney(card->amount));
}

std::unique_ptr<SaleDialogs> makeModalSaleDialogs()
{
    return std::make_unique<ModalSaleDialogs>();
}

} // namespace valtora
