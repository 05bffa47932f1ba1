/*
 * Turns a set of providers into the factory for the debtor payments page. Each call checks who is
 * signed in, makes the modal dialogs if this is the first page, and builds the page's controller
 * parts from the providers.
 */
#include "app/debtor_payment_services.h"

#include "features/transactions/view/debtor_payment_dialogs.h"
#include "features/transactions/view/debtor_payments_page.h"
#include "features/transactions/view/transaction_payment_dialog.h"

#include <QDateTime>

#include <memory>

namespace valtora {

DashboardPageFactory makeDebtorPaymentPageFactory(DebtorPaymentPageProviders providers)
{
    // The lambda is mutable because it fills in `dialogs` on the first page and keeps it for the
    // next ones.
    return [providers = std::move(providers), dialogs = std::shared_ptr<DebtorPaymentDialogs>()](
               const DashboardPageContext& context) mutable -> QWidget* {
        const LocalAccessState& access = context.accessState;
        // Checked before any provider is asked, and needed for the dereferences below: without a
        // terminal, an employee or an open shift there is no page.
        if (!access.terminal || !access.employee || !access.shift) return nullptr;
        const std::function<QString()> ids = providers.transactionIds();
        // The dialogs keep what the providers answered for the first page, whereas the controller
        // parts below ask them again for each page.
        if (!dialogs) {
            auto services = std::make_shared<TransactionPaymentServices>(TransactionPaymentServices{
                .creditNotes = providers.creditNotes(),
                .cardTerminal = providers.cardTerminal(),
                .transactionIdGenerator = ids,
                .pendingCardEvidence = providers.evidenceStore(),
                .now = {},
            });
            dialogs = std::shared_ptr<DebtorPaymentDialogs>(makeModalDebtorPaymentDialogs(std::move(services)));
        }
        DebtorPaymentsControllerParts parts{
            .workflow = providers.workflow(),
            .salesRepository = providers.salesRepository(),
            .syncStatus = providers.syncStatus(),
            .cardTerminal = providers.cardTerminal(),
            .printer = providers.printer(),
            .evidenceStore = providers.evidenceStore(),
            .terminal = *access.terminal,
            .employee = *access.employee,
            .shift = *access.shift,
            .transactionIdGenerator = ids,
            .now = [] { return QDateTime::currentDateTime(); },
        };
        // The dialogs live as long as the factory, which the dashboard keeps beyond its pages.
        return new DebtorPaymentsPage(std::move(parts), *dialogs, context.reportRecovery);
    };
}

} // namespace valtora
