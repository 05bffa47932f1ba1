/*
 * Asks the two questions of a return in modal dialogs: the capture of the refund and the
 * supervisor code that releases an approved card refund no return recorded. It keeps no state of
 * its own, so unlike the payment dialogs its factory needs no services.
 */
#include "features/transactions/view/modal_return_dialogs.h"

#include "features/transactions/view/refund_tender_dialog.h"
#include "features/transactions/view/returns_page.h"
#include "ui/dialogs/sale_dialog.h"
#include "ui/dialogs/supervisor_code_dialog.h"

#include <QCoreApplication>
#include <QPointer>

namespace valtora {

namespace {

class ModalReturnDialogs final : public ReturnDialogs {
public:
    QCoro::Task<std::optional<RefundCaptureAnswer>> captureRefund(QWidget* parent,
                                                                  RefundCaptureRequest request) override
    {
        // The refund is offered as pay types here, where the lay-by dialogs ask the same tender
        // dialog for a card refund.
        return captureRefundTender(parent, std::move(request), RefundTenderMethods::asPayTypes);
    }

    // Takes a single piece of evidence rather than a list, so the prompt always closes with the
    // details of that one refund.
    QCoro::Task<std::optional<QString>> releaseHeldRefund(QWidget* parent, PendingCardEvidence held) override
    {
        SupervisorCodeRequest request;
        request.title = ReturnsPage::tr("Release the approved card refund");
        request.prompt = ReturnsPage::tr("The card terminal approved this refund, but no return recorded it. Release it only "
                            "when the money has been settled another way.") +
                         QStringLiteral("\n\n") + heldRefundDetails(held);
        request.confirmText = ReturnsPage::tr("Release refund");
        request.emptyCodeError = ReturnsPage::tr("Enter a valid supervisor authorisation code.");
        request.keys.dialog = QStringLiteral("return_release_dialog");
        co_return co_await SupervisorCodeDialog::ask(parent, std::move(request));
    }
};

} // namespace

std::unique_ptr<ReturnDialogs> makeModalReturnDialogs()
{
    return std::make_unique<ModalReturnDialogs>();
}

} // namespace valtora
