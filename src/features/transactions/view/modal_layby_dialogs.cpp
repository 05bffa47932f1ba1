/*
 * Asks the questions of a lay-by in modal dialogs: the instalment's tender, the code for a refund
 * or an expiry, the pay type of a refund, the card refund itself and the release of held card
 * money. The pay type dialog is built here; the other questions fill in requests for shared
 * dialogs. Before an instalment is captured, the controller's check is run through an adapter that
 * turns its refusal into words for the tender dialog. Titles, prompts and refusals come from the
 * lay-by page, so its translations serve the dialogs too.
 */
#include "features/transactions/view/layby_dialogs.h"

#include "features/transactions/view/layby_payments_page.h"
#include "features/transactions/view/refund_tender_dialog.h"
#include "features/transactions/view/transaction_payment_dialog.h"
#include "ui/dialogs/sale_dialog.h"
#include "ui/dialogs/supervisor_code_dialog.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace valtora {

namespace {

// A choice of the refund's pay type: one button per option; choosing one closes the dialog.
class RefundTypeDialog final : public SaleDialog {
public:
    // An empty list of options gives a dialog without any option button, which can then only end
    // without a choice.
    RefundTypeDialog(const QList<LocalPayType>& options, QWidget* parent)
        : SaleDialog(LaybyPaymentsPage::tr("Payment type"), parent)
    {
        setObjectName(QStringLiteral("layby_refund_type_dialog"));
        for (const LocalPayType& option : options) {
            auto* button = new QPushButton(option.description);
            // The name carries the option's id, so an option with id 3 is found as
            // layby_refund_type_3.
            button->setObjectName(QStringLiteral("layby_refund_type_%1").arg(option.id));
            body()->addWidget(button);
            // The option is captured by value, because the loop's reference points into a list
            // that need not outlive the constructor.
            connect(button, &QPushButton::clicked, this, [this, option] {
                // A further click that arrives after the dialog has finished is dropped, so the
                // first choice stands.
                if (isFinished()) return;
                // The choice is stored before accept, since the waiting coroutine reads it once
                // the dialog has ended.
                chosen_ = option;
                accept();
            });
        }
        enforceTouchTargets();
    }

    const std::optional<LocalPayType>& chosen() const { return chosen_; }

private:
    // Stays empty until an option is clicked, so a dismissed dialog reads as no choice.
    std::optional<LocalPayType> chosen_;
};

// The wording of a refusal of the check before capture, handed to the tender dialog.
QCoro::Task<std::optional<QString>>
checkWorded(std::function<QCoro::Task<std::optional<LaybyPageMessage>>(Decimal)> check, Decimal amount)
{
    // The check and the amount are parameters by value, so they live in this coroutine's frame
    // while it waits. A coroutine lambda would instead reach its captures through the lambda
    // object, which may be gone by then.
    const std::optional<LaybyPageMessage> refusal = co_await check(amount);
    // No refusal means the amount may be captured; nullopt passes that on unchanged.
    if (!refusal) co_return std::nullopt;
    co_return LaybyPaymentsPage::messageText(*refusal);
}

class ModalLaybyDialogs final : public LaybyDialogs {
public:
    explicit ModalLaybyDialogs(std::shared_ptr<TransactionPaymentServices> services) : services_(std::move(services)) {}

    QCoro::Task<std::optional<QList<LocalSalePayment>>> collectInstalment(QWidget* parent,
                                                                          LaybyInstalmentRequest request) override
    {
        TransactionCardCommand command;
        command.kind = PendingCardCommandKind::laybyInstalment;
        command.commandUuid = request.commandUuid;
        command.reference = request.reference;
        command.shiftNo = request.shiftNo;
        command.terminalId = request.terminalId;
        TransactionPaymentOptions options;
        options.singleTender = true;
        auto check = request.check;
        // A plain lambda that only returns the task of checkWorded. It hands over a copy of the
        // check on each call, so it can be run again for another amount.
        options.validateBeforeCapture = [check](Decimal amount) { return checkWorded(check, amount); };
        co_return co_await collectTransactionPayments(LaybyPaymentsPage::tr("Receive payment"), request.configuration,
                                                      parent, *services_, command, request.payTypes, request.due,
                                                      std::move(options));
    }

    QCoro::Task<std::optional<QString>> authorise(QWidget* parent, bool refund,
                                                  std::optional<Decimal> refundable) override
    {
        SupervisorCodeRequest request;
        // The refund flag chooses only the title, while the prompt follows refundable alone, so
        // the caller has to pass a pair that belongs together.
        request.title = refund ? LaybyPaymentsPage::tr("Refund lay-by") : LaybyPaymentsPage::tr("Expire lay-by");
        request.prompt = LaybyPaymentsPage::codePrompt(refundable);
        request.confirmText = LaybyPaymentsPage::tr("Confirm");
        // A blank code may be confirmed here. The caller must therefore test whether the optional
        // holds a value, not whether the text is empty.
        request.acceptsEmptyCode = true;
        request.keys.dialog = QStringLiteral("layby_code_dialog");
        request.keys.field = QStringLiteral("layby_code_input");
        request.keys.cancel = QStringLiteral("layby_code_cancel");
        request.keys.confirm = QStringLiteral("layby_code_confirm");
        co_return co_await SupervisorCodeDialog::ask(parent, std::move(request));
    }

    QCoro::Task<std::optional<LocalPayType>> refundType(QWidget* parent, QList<LocalPayType> options) override
    {
        QPointer<RefundTypeDialog> dialog = new RefundTypeDialog(options, parent);
        // The dialog's result code is not needed, because chosen is filled only by a click on an
        // option.
        co_await showSaleDialog(dialog.data());
        std::optional<LocalPayType> chosen;
        // The dialog may have gone with its parent during the wait; the answer is then nullopt, as
        // for a dismissed one.
        if (dialog) {
            chosen = dialog->chosen();
            dialog->deleteLater();
        }
        co_return chosen;
    }

    QCoro::Task<std::optional<RefundCaptureAnswer>> captureCardRefund(QWidget* parent,
                                                                      RefundCaptureRequest request) override
    {
        // Not a coroutine itself: the request is moved into the tender dialog's task, and that
        // task is returned to the caller.
        return captureRefundTender(parent, std::move(request), RefundTenderMethods::asCard);
    }

    QCoro::Task<std::optional<QString>> releaseHeld(QWidget* parent, QList<PendingCardEvidence> held) override
    {
        SupervisorCodeRequest request;
        request.title = LaybyPaymentsPage::tr("Release the card approval");
        request.prompt =
            LaybyPaymentsPage::tr("ERP refused the lay-by operation this card money belongs to, or never "
                                  "received it. Card charges are refunded on the card terminal before they are "
                                  "released; a card refund already paid out is recorded with a slip.") +
            QStringLiteral("\n\n") + LaybyPaymentsPage::heldDetails(held);
        request.confirmText = LaybyPaymentsPage::tr("Release");
        request.emptyCodeError = LaybyPaymentsPage::tr("Enter a valid supervisor authorisation code.");
        request.keys.dialog = QStringLiteral("layby_release_dialog");
        co_return co_await SupervisorCodeDialog::ask(parent, std::move(request));
    }

private:
    std::shared_ptr<TransactionPaymentServices> services_;
};

} // namespace

std::unique_ptr<LaybyDialogs> makeModalLaybyDialogs(std::shared_ptr<TransactionPaymentServices> services)
{
    return std::make_unique<ModalLaybyDialogs>(std::move(services));
}

} // namespace valtora
