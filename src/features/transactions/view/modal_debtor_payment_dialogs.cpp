/*
 * Asks the questions of a debtor payment in modal dialogs: the tenders for the amount due, the
 * payment's day, and the supervisor code that releases held card money. Each question is a
 * coroutine that waits while its dialog is open and hands back an optional. The date dialog is
 * built here, while the other two questions fill in a request and pass it to shared dialogs. The
 * factory returns the implementation behind its interface.
 */
#include "features/transactions/view/debtor_payment_dialogs.h"

#include "features/transactions/view/debtor_payments_page.h"
#include "features/transactions/view/transaction_payment_dialog.h"
#include "ui/dialogs/sale_dialog.h"
#include "ui/dialogs/supervisor_code_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPointer>
#include <QVBoxLayout>

namespace valtora {

namespace {

// The payment date: a calendar limited to the days a payment may carry.
class PaymentDateDialog final : public SaleDialog {
public:
    // The title is looked up through the page's tr because this class has no Q_OBJECT, so its own
    // tr would search the base class's context.
    PaymentDateDialog(QDate current, QDate first, QDate last, QWidget* parent)
        : SaleDialog(DebtorPaymentsPage::tr("Date"), parent)
    {
        setObjectName(QStringLiteral("debtor_date_dialog"));
        calendar_ = new QCalendarWidget;
        calendar_->setObjectName(QStringLiteral("debtor_date_calendar"));
        calendar_->setMinimumDate(first);
        calendar_->setMaximumDate(last);
        // The range is set first; a current day outside it is moved to the nearer limit, so one
        // three days after last opens on last.
        calendar_->setSelectedDate(current);
        body()->addWidget(calendar_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Double-clicking a day or pressing Enter on it accepts at once, without the OK button.
        connect(calendar_, &QCalendarWidget::activated, this, &QDialog::accept);
        body()->addWidget(buttons);
        enforceTouchTargets();
    }

    QDate chosen() const { return calendar_->selectedDate(); }

private:
    QCalendarWidget* calendar_;
};

class ModalDebtorPaymentDialogs final : public DebtorPaymentDialogs {
public:
    explicit ModalDebtorPaymentDialogs(std::shared_ptr<TransactionPaymentServices> services)
        : services_(std::move(services))
    {
    }

    QCoro::Task<std::optional<QList<LocalSalePayment>>> collectPayments(QWidget* parent,
                                                                        DebtorTenderRequest request) override
    {
        // The request is taken by value, so what is copied from it here and what is passed on
        // below stays valid while the coroutine waits.
        TransactionCardCommand command;
        command.kind = PendingCardCommandKind::debtorPayment;
        command.commandUuid = request.commandUuid;
        command.reference = request.reference;
        command.shiftNo = request.shiftNo;
        command.terminalId = request.terminalId;
        co_return co_await collectTransactionPayments(DebtorPaymentsPage::tr("Review payments"), request.configuration,
                                                      parent, *services_, command, request.payTypes, request.due);
    }

    QCoro::Task<std::optional<QDate>> pickDate(QWidget* parent, QDate current, QDate first, QDate last) override
    {
        // The dialog can be destroyed together with its parent while the coroutine waits. The
        // QPointer then reads null and the answer is nullopt, where a plain pointer would dangle.
        QPointer<PaymentDateDialog> dialog = new PaymentDateDialog(current, first, last, parent);
        const int result = co_await showSaleDialog(dialog.data());
        std::optional<QDate> chosen;
        if (dialog) {
            // The calendar has a selected day even after Cancel, so the day is read only from an
            // accepted dialog.
            if (result == QDialog::Accepted) chosen = dialog->chosen();
            dialog->deleteLater();
        }
        co_return chosen;
    }

    QCoro::Task<std::optional<QString>> releaseHeld(QWidget* parent, QList<PendingCardEvidence> held) override
    {
        SupervisorCodeRequest request;
        request.title = DebtorPaymentsPage::tr("Release unrecorded payment");
        request.prompt = DebtorPaymentsPage::tr("ERP refused this debtor payment or never received it. Its card "
                                                "charges are refunded on the card terminal before it is released.");
        // With nothing held the prompt ends after the explanation, without a blank line and an
        // empty list.
        if (!held.isEmpty()) request.prompt += QStringLiteral("\n\n") + DebtorPaymentsPage::heldDetails(held);
        request.confirmText = DebtorPaymentsPage::tr("Release");
        request.emptyCodeError = DebtorPaymentsPage::tr("Enter a valid supervisor authorisation code.");
        request.keys.dialog = QStringLiteral("debtor_release_dialog");
        co_return co_await SupervisorCodeDialog::ask(parent, std::move(request));
    }

private:
    // Shared ownership keeps the services alive at least as long as this object, which
    // dereferences them for each collection.
    std::shared_ptr<TransactionPaymentServices> services_;
};

} // namespace

std::unique_ptr<DebtorPaymentDialogs>
makeModalDebtorPaymentDialogs(std::shared_ptr<TransactionPaymentServices> services)
{
    return std::make_unique<ModalDebtorPaymentDialogs>(std::move(services));
}

} // namespace valtora
