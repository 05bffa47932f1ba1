/*
 * Maps the request's pay types to the dialog's options, waits for the sale dialog and copies the
 * accepted input into an answer before the dialog is released. In card mode each option is marked
 * as card and not cash, whatever its pay type says.
 */
#include "features/transactions/view/refund_tender_dialog.h"

#include "money/view/dialogs/payment_capture_dialog.h"
#include "money/view/dialogs/payment_card_capture_mode.h"
#include "ui/dialogs/sale_dialog.h"

#include <QPointer>

namespace valtora {

QCoro::Task<std::optional<RefundCaptureAnswer>> captureRefundTender(QWidget* parent, RefundCaptureRequest request,
                                                                    RefundTenderMethods methods)
{
    QList<PaymentMethodOption> options;
    for (const LocalPayType& payType : request.payTypes) {
        PaymentMethodOption option = PaymentMethodOption::from(payType);
        if (methods == RefundTenderMethods::asCard) {
            option.isCard = true;
            option.isCash = false;
        }
        option.isCreditNote = false;
        options.append(option);
    }
    // The guarded pointer turns null if the dialog is destroyed during the wait, for example
    // together with its parent, so each use after the await tests it first.
    QPointer<PaymentCaptureDialog> dialog =
        new PaymentCaptureDialog(options, request.due, request.terminalAvailable, false, false, {}, parent);
    co_await showSaleDialog(dialog.data());
    std::optional<RefundCaptureAnswer> answer;
    if (dialog && dialog->input()) {
        const PaymentCaptureInput& input = *dialog->input();
        answer = RefundCaptureAnswer{input.method.payTypeId, input.amount, input.reference, std::nullopt};
        if (input.captureMode) answer->captureMode = toCardCaptureMode(*input.captureMode);
    }
    if (dialog) dialog->deleteLater();
    co_return answer;
}

} // namespace valtora
