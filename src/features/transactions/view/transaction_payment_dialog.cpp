/*
 * Collects the tenders for an amount owed while a payment dialog is open.
 * collectTransactionPayments creates the dialog and a TenderCollector as its child, shows it, and
 * hands back the collected list only if the completion button was accepted. The dialog holds no
 * tender state of its own: each change in the collector rebuilds the full parameter set and pushes
 * it through render(), and the callbacks in that set lead back to add, remove and complete. Adding
 * is a coroutine that can outlive the dialog, so it checks after each wait that the collector
 * still exists before touching a member.
 */
#include "features/transactions/view/transaction_payment_dialog.h"

#include "core/support/logging.h"
#include "money/application/card_operation_runner.h"
#include "money/domain/credit_note_service.h"
#include "money/domain/money_journal.h"
#include "money/domain/card_terminal_wait.h"
#include "money/view/dialogs/amount_texts.h"
#include "money/view/dialogs/payment_card_capture_mode.h"
#include "money/view/dialogs/payment_collection_dialog.h"
#include "ui/dialogs/sale_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace valtora {

namespace {

// Must equal the context literal in the QT_TRANSLATE_NOOP marks below, because a translation is
// found by context and source text together.
const char* const textContext = "valtora::TransactionPaymentDialog";
const char* const creditNoteRefusedText = QT_TRANSLATE_NOOP(
    "valtora::TransactionPaymentDialog", "The credit note could not be validated. Check the number and try again.");
const char* const cardRefusedText = QT_TRANSLATE_NOOP(
    "valtora::TransactionPaymentDialog", "The card terminal did not approve the payment. No sale was posted.");
const char* const cardUnknownText = QT_TRANSLATE_NOOP(
    "valtora::TransactionPaymentDialog",
    "The card terminal did not answer about the card payment of %1, so it is not known whether the card was charged. "
    "Do not charge the card again. The charge is held: close this dialog, and a supervisor checks the card terminal's "
    "own journal and settles it on the page with \"Terminal's journal: approved\" or \"Terminal's journal: "
    "declined\".");
const char* const cardWaitStoppedText = QT_TRANSLATE_NOOP(
    "valtora::TransactionPaymentDialog",
    "You stopped waiting for the card terminal's answer about the card payment of %1. It is kept under its own "
    "transaction id and is never charged twice: the next card payment first asks the card terminal whether it took "
    "this one.");

// How long a refusal stays above the buttons, unless the next tender clears it sooner.
constexpr int messageMilliseconds = 8000;

// The constants stay in English and are translated when a message is shown, so they follow the
// language installed at that moment.
QString translated(const char* source)
{
    return QCoreApplication::translate(textContext, source);
}

// Used only to compare notes with each other: " cn-12 " and "CN-12" both become "CN-12". The
// lookup itself gets the number as entered.
QString normalisedNoteNumber(const QString& number)
{
    return number.trimmed().toUpper();
}

// A task with no work, for onAdd when the collector is already gone: the callback must still
// return something that can be awaited.
QCoro::Task<> nothing()
{
    co_return;
}

// A free coroutine with its arguments by value, so its frame depends neither on the collector nor
// on the lambda that started it. A failed lookup passes to whoever awaits the task. It reports
// number and balance only; whether the note is already used is judged in add().
QCoro::Task<PaymentCreditNoteValidation> validateNote(CreditNoteService* notes, QString number)
{
    const ValidatedCreditNote note = co_await notes->lookup(std::move(number));
    co_return PaymentCreditNoteValidation{note.number, note.balance};
}

// The dialog's tenders and busy flag while it is open; a child of the collection dialog, which it
// fills again at every change.
class TenderCollector final : public QObject {
public:
    // The dialog becomes the QObject parent, so the collector is destroyed with it. Code that
    // resumes later therefore holds the collector through a QPointer.
    TenderCollector(QString title, TerminalSalesConfiguration configuration, TransactionPaymentServices services,
                    TransactionCardCommand command, QList<LocalPayType> payTypes, Decimal due,
                    TransactionPaymentOptions options, PaymentCollectionDialog* dialog)
        : QObject(dialog), title_(std::move(title)), configuration_(std::move(configuration)),
          services_(std::move(services)), command_(std::move(command)), payTypes_(std::move(payTypes)),
          due_(std::move(due)), options_(std::move(options)), dialog_(dialog)
    {
        messageTimer_ = new QTimer(this);
        messageTimer_->setSingleShot(true);
        messageTimer_->setInterval(messageMilliseconds);
        connect(messageTimer_, &QTimer::timeout, this, [this] {
            message_.clear();
            render();
        });
    }

    bool completed() const { return completed_; }
    const QList<LocalSalePayment>& tenders() const { return tenders_; }

    // Does nothing once the dialog is gone or finished, so late changes to the state are harmless
    // to a dialog that has closed.
    void render()
    {
        if (dialog_ && !dialog_->isFinished()) dialog_->setParameters(parameters());
    }

private:
    // One such tender is enough to block cancelling, since cancelling would drop a payment the
    // terminal has already taken.
    bool hasApprovedCard() const
    {
        return std::any_of(tenders_.begin(), tenders_.end(),
                           [](const LocalSalePayment& t) { return t.isApprovedTerminalCard(); });
    }

    bool terminalAvailable() const
    {
        return configuration_.paymentTerminalHost && !configuration_.paymentTerminalHost->trimmed().isEmpty();
    }

    Decimal tendered() const
    {
        Decimal sum;
        for (const LocalSalePayment& tender : tenders_)
            sum = sum + tender.amount;
        return sum;
    }

    // Kept between zero and the amount due: 100 due with 30 tendered leaves 70, and 120 tendered,
    // possible when an earlier charge is brought in, leaves 0 instead of -20. A negative due comes
    // back unchanged, and add() then refuses every amount.
    Decimal stillOwed() const { return std::min(due_, std::max(Decimal(), due_ - tendered())); }

    // Builds a complete snapshot of the current state; nothing is patched in the dialog, so a new
    // piece of state must be copied in here to become visible.
    PaymentCollectionParameters parameters()
    {
        PaymentCollectionParameters p;
        p.total = due_;
        p.tendered = tendered();
        p.due = stillOwed();
        p.change = Decimal();
        // With singleTender set, the methods are left out as soon as one tender is held, and they
        // return when it is removed. add() enforces the same limit itself.
        if (!options_.singleTender || tenders_.isEmpty()) {
            for (const LocalPayType& payType : payTypes_)
                p.methods.append(PaymentMethodOption::from(payType));
        }
        QList<bool> removable;
        for (const LocalSalePayment& tender : tenders_) {
            std::optional<PaymentCardCaptureMode> mode;
            if (tender.cardCaptureMode) mode = toPaymentCardCaptureMode(*tender.cardCaptureMode);
            p.tenders.append(PaymentTenderView{tender.payType.description, tender.amount, tender.reference,
                                               tender.payType.isCard(), mode});
            removable.append(!tender.isApprovedTerminalCard());
        }
        p.isPosting = busy_;
        p.terminalAvailable = terminalAvailable();
        // The dialog keeps these callbacks, so they hold a guarded pointer and do nothing once the
        // collector has been destroyed.
        QPointer<TenderCollector> self(this);
        p.onAdd = [self](PaymentCaptureInput input) { return self ? self->add(std::move(input)) : nothing(); };
        p.onRemove = [self](int index) {
            if (self) self->remove(index);
        };
        p.onComplete = [self] {
            if (self) self->complete();
        };
        // Points at the service and not at the collector: the services must outlive the dialog, so
        // this callback needs no guard.
        CreditNoteService* notes = &services_.creditNotes;
        p.onValidateCreditNote = [notes](QString number) { return validateNote(notes, std::move(number)); };
        p.allowBalanceOnComplete = true;
        p.allowCashChange = false;
        p.partialOnly = false;
        p.canCancel = !hasApprovedCard();
        // Works on a copied list that matches the tenders of this snapshot. The range check covers
        // an index that no longer fits, and remove() tests again against the live list.
        p.canRemove = [removable](int index) { return index >= 0 && index < removable.size() && removable[index]; };
        p.completeLabel = title_;
        p.message = message_;
        p.cardWait = cardWait_;
        CardOperationRunner* cardOperations = &services_.cardOperations;
        p.onStopCardWait = [cardOperations] { cardOperations->stopWaiting(); };
        return p;
    }

    // The flag both disables the dialog through isPosting and keeps add, remove and complete from
    // starting while a wait is pending. Each path that sets it must clear it again if the
    // collector still exists.
    void setBusy(bool busy)
    {
        busy_ = busy;
        render();
    }

    // start() restarts a running timer, so a second refusal gets its full 8000 ms and is not cut
    // short by the first one's time-out.
    void showMessage(const QString& text)
    {
        message_ = text;
        messageTimer_->start();
        render();
    }

    // Card money whose fate is not known: the message stays until the next tender is tried.
    void showLastingMessage(const QString& text)
    {
        // Stopping the timer matters because one started by an earlier refusal would otherwise
        // wipe this text.
        message_ = text;
        messageTimer_->stop();
        render();
    }

    // A card charge of this command the terminal has not accounted for (its answer lost, or the
    // cashier stopped waiting), asked about on its own id before anything else is charged: what
    // it took comes back as the tender, with its own amount. None when nothing is unsettled or the
    // terminal said it took nothing.
    static QCoro::Task<std::optional<CardOperationResult>> settleEarlierCharge(MoneyJournal* journal,
                                                                              CardOperationRunner* cardOperations,
                                                                              TransactionCardCommand command,
                                                                              std::optional<QString> host)
    {
        // Runs without touching the collector: journal and runner come as pointers to longer-lived
        // services, command and host as copies, so it can finish after the dialog has closed.
        const MoneyJournalContents contents = co_await journal->open(command.terminalId);
        for (const CardOperation& earlier : contents.operationsOf(command.commandUuid)) {
            // Only purchases of this same command whose outcome is still open are asked about.
            // Charges already settled, such as one approved and held as a tender, are passed over.
            if (earlier.kind != CardOperationKind::purchase || isSettled(earlier.state)) continue;
            const CardOperationResult asked = co_await cardOperations->settle(earlier, host);
            // A decline lets the loop go on to the next open charge. Any other outcome ends it,
            // including one still unknown, and that keeps add() from sending a new charge. With
            // two open charges, the first answered declined and the second approved, the second is
            // returned.
            if (asked.operation.state == CardOperationState::declined) continue;
            co_return asked;
        }
        co_return std::nullopt;
    }

    // Takes one tender through the caller's check, the pay type, then the credit note or card
    // step, and appends it only at the end. Any refusal on the way leaves the list as it was.
    QCoro::Task<> add(PaymentCaptureInput input)
    {
        // The event loop runs during each wait below, so a second click can arrive here while the
        // first is unfinished; busy_ turns it away.
        if (busy_ || completed_ || (options_.singleTender && !tenders_.isEmpty())) co_return;
        // The capture dialog refuses more than is still owed; no other way in may charge more either.
        if (input.amount.signum() <= 0 || input.amount > stillOwed()) co_return;
        QPointer<TenderCollector> self(this);
        // Also removes a lasting card message, which no timer would clear.
        message_.clear();

        if (options_.validateBeforeCapture) {
            // Copied into the coroutine frame so that the callable stays alive if the collector,
            // and options_ with it, is destroyed while the check runs.
            const TransactionTenderCheck check = options_.validateBeforeCapture;
            setBusy(true);
            std::optional<QString> refusal;
            try {
                refusal = co_await check(input.amount);
            } catch (...) {
                // The caller's check failed: its own error handling reports it; the dialog goes on.
                if (self) setBusy(false);
                throw;
            }
            // From here on members may be used only if the collector survived the wait. The same
            // test follows the credit note and card waits.
            if (!self) co_return;
            setBusy(false);
            if (refusal) {
                showMessage(*refusal);
                co_return;
            }
        }

        const auto payType = std::find_if(payTypes_.begin(), payTypes_.end(), [&](const LocalPayType& candidate) {
            return candidate.id == input.method.payTypeId;
        });
        // A method whose id is not among the offered pay types adds nothing and shows no message.
        if (payType == payTypes_.end()) co_return;
        LocalSalePayment tender;
        tender.payType = *payType;
        tender.amount = input.amount;
        tender.reference = input.reference;
        if (tender.payType.isCard() && input.captureMode)
            tender.cardCaptureMode = toCardCaptureMode(*input.captureMode);

        if (tender.payType.isCreditNote()) {
            CreditNoteService& notes = services_.creditNotes;
            setBusy(true);
            // Stays empty when the lookup throws; the failure is only logged here and becomes the
            // ordinary refusal below.
            std::optional<ValidatedCreditNote> note;
            try {
                note = co_await notes.lookup(input.reference);
            } catch (const std::exception& error) {
                qCInfo(logging::localSales) << "A credit note for an account payment was refused:" << error.what();
            } catch (...) {
                qCInfo(logging::localSales) << "A credit note for an account payment was refused.";
            }
            if (!self) co_return;
            setBusy(false);
            // One note typed twice, in another case or with spaces, is still one balance.
            Decimal alreadyTaken;
            // Sums what this payment already takes from the same note. With a balance of 100 and
            // 60 held, another 50 makes 110 and is refused, while 40 exactly uses it up.
            for (const LocalSalePayment& held : tenders_) {
                if (held.payType.isCreditNote() &&
                    normalisedNoteNumber(held.reference) == normalisedNoteNumber(input.reference))
                    alreadyTaken = alreadyTaken + held.amount;
            }
            if (!note || note->used || alreadyTaken + input.amount > note->balance) {
                showMessage(translated(creditNoteRefusedText));
                co_return;
            }
            // The validated note travels with the tender, so the caller receives it along with the
            // amount.
            tender.creditNote = note;
        }

        // Only the terminal mode charges from here; a card captured in another mode is appended as
        // entered.
        if (tender.cardCaptureMode == CardCaptureMode::terminal) {
            // The journal and the runner outlive the dialog: the charge is written before it is
            // sent and what the terminal answered is kept even when the dialog went meanwhile.
            MoneyJournal& journal = services_.journal;
            CardOperationRunner& cardOperations = services_.cardOperations;
            // Command and host are copied because the code below may still need them after the
            // collector is gone.
            const TransactionCardCommand command = command_;
            const std::optional<QString> host = configuration_.paymentTerminalHost;
            // The deadline is set before setBusy, whose render then shows the busy state and the
            // wait together.
            cardWait_ = CardTerminalWait{CardOperationKind::purchase, input.amount,
                                         QDeadlineTimer(cardOperations.longestWait())};
            setBusy(true);
            std::optional<CardOperationResult> charged;
            try {
                // The journal entry uses the same key as the card charges, which is how
                // settleEarlierCharge finds them again.
                MoneyCommand journalled;
                journalled.kind = moneyCommandKindOf(command.kind);
                journalled.key = command.commandUuid;
                journalled.terminalId = command.terminalId;
                journalled.shiftNo = command.shiftNo;
                journalled.reference = command.reference;
                journalled.state = MoneyCommandState::cardOperations;
                // Must finish before any charge: if it throws, neither the earlier charge is asked
                // about nor a new one sent, and the tender is refused.
                co_await journal.prepare(journalled);
                // A charge whose answer is still owed is asked about first, and never charged again.
                charged = co_await settleEarlierCharge(&journal, &cardOperations, command, host);
                if (!charged) {
                    charged = co_await cardOperations.run(command.commandUuid, CardOperationKind::purchase,
                                                          input.amount, std::nullopt, host);
                }
            } catch (const std::exception& error) {
                qCWarning(logging::localSales)
                    << "The card terminal did not charge an account payment:" << error.what();
            } catch (...) {
                qCWarning(logging::localSales) << "The card terminal did not charge an account payment.";
            }
            // The charge is not lost by returning here; its journal entry remains for the next
            // attempt under this command.
            if (!self) co_return;
            // Cleared before setBusy(false) so that the same render removes the wait display.
            cardWait_.reset();
            setBusy(false);
            if (!charged || !charged->approved() || !charged->evidence) {
                // An open outcome must not read as a refusal, because the cashier might then
                // charge again. The message names the amount of the charge concerned: if 80 was
                // entered but an earlier charge of 50 is still open, it says 50.
                if (charged && !isSettled(charged->operation.state)) {
                    const QString amount = saleDialogMoney(charged->operation.amount);
                    showLastingMessage(
                        translated(charged->waitStopped ? cardWaitStoppedText : cardUnknownText).arg(amount));
                } else {
                    showMessage(translated(cardRefusedText));
                }
                co_return;
            }
            // Money an earlier attempt took comes in with the amount it was taken for.
            tender.amount = charged->operation.amount;
            tender.cardEvidence = charged->evidence;
            // The id the terminal knows the charge by replaces whatever reference came with the
            // input.
            tender.reference = charged->operation.terminalTransactionId;
        }

        tenders_.append(tender);
        render();
    }

    // Repeats the tests behind canRemove, since the list may have changed after the dialog
    // received its snapshot.
    void remove(int index)
    {
        if (busy_ || completed_ || index < 0 || index >= tenders_.size()) return;
        if (tenders_[index].isApprovedTerminalCard()) return; // the money is taken; it leaves with the payment
        tenders_.removeAt(index);
        render();
    }

    // Needs at least one tender but not the full amount. busy_ and completed_ stay set for good,
    // so the list cannot change between accept() and its reading by collectTransactionPayments.
    void complete()
    {
        if (busy_ || completed_ || tenders_.isEmpty() || !dialog_) return;
        busy_ = true;
        completed_ = true;
        messageTimer_->stop();
        dialog_->accept();
    }

    QString title_;
    TerminalSalesConfiguration configuration_;
    TransactionPaymentServices services_;
    TransactionCardCommand command_;
    QList<LocalPayType> payTypes_;
    Decimal due_;
    TransactionPaymentOptions options_;
    // Guarded because the dialog can be destroyed from outside, for example together with its
    // parent widget.
    QPointer<PaymentCollectionDialog> dialog_;

    QList<LocalSalePayment> tenders_;
    // Has a value only while a terminal card charge is being awaited.
    std::optional<CardTerminalWait> cardWait_;
    bool busy_ = false;
    bool completed_ = false;
    QString message_;
    QTimer* messageTimer_;
};

} // namespace

QCoro::Task<std::optional<QList<LocalSalePayment>>>
collectTransactionPayments(QString title, TerminalSalesConfiguration configuration, QWidget* context,
                           TransactionPaymentServices services, TransactionCardCommand command,
                           QList<LocalPayType> payTypes, Decimal due, TransactionPaymentOptions options)
{
    // Starts with empty parameters because the collector needs the dialog first; the render()
    // below fills it before it is shown.
    QPointer<PaymentCollectionDialog> dialog = new PaymentCollectionDialog(PaymentCollectionParameters{}, context);
    QPointer<TenderCollector> collector =
        new TenderCollector(std::move(title), std::move(configuration), std::move(services), std::move(command),
                            std::move(payTypes), std::move(due), std::move(options), dialog.data());
    collector->render();
    co_await showSaleDialog(dialog.data());
    std::optional<QList<LocalSalePayment>> answer;
    // The collector may have been destroyed with the dialog during the wait, which counts as
    // cancelled. The tenders are copied out before the dialog, and its child with them, is
    // deleted.
    if (collector && collector->completed()) answer = collector->tenders();
    if (dialog) dialog->deleteLater();
    co_return answer;
}

} // namespace valtora
