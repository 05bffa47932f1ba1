#include "app/money_page_services.h"

#include "features/sales/domain/local_sales_repository.h"
#include "features/transactions/view/debtor_payment_dialogs.h"
#include "features/transactions/view/debtor_payments_page.h"
#include "features/transactions/view/layby_dialogs.h"
#include "features/transactions/view/layby_payments_page.h"
#include "features/transactions/view/transaction_payment_dialog.h"

#include <QDateTime>

#include <memory>
#include <utility>

namespace valtora {

namespace {

// The factory of a money page `Page`, made over `Parts` with the modal dialogs `makeDialogs` makes.
// The dialogs are made with the first page and live as long as the factory, which the dashboard
// keeps beyond its pages. `now` is the clock the page's controller reads.
template <typename Page, typename Parts, typename Workflow, typename MakeDialogs>
DashboardPageFactory moneyPageFactory(std::function<Workflow&()> workflow, MoneyPageProviders providers,
                                      MakeDialogs makeDialogs, std::function<QDateTime()> now)
{
    using Dialogs = typename decltype(makeDialogs(nullptr))::element_type;
    return [workflow = std::move(workflow), providers = std::move(providers), makeDialogs, now = std::move(now),
            dialogs = std::shared_ptr<Dialogs>()](const DashboardPageContext& context) mutable -> QWidget* {
        const LocalAccessState& access = context.accessState;
        if (!access.terminal || !access.employee || !access.shift) return nullptr;
        const std::function<QString()> ids = providers.transactionIds();
        if (!dialogs) {
            auto services = std::make_shared<TransactionPaymentServices>(TransactionPaymentServices{
                .creditNotes = providers.creditNotes(),
                .journal = providers.journal(),
                .cardOperations = providers.cardOperations(),
                .now = {},
            });
            dialogs = std::shared_ptr<Dialogs>(makeDialogs(std::move(services)));
        }
        Parts parts{
            .workflow = workflow(),
            .salesRepository = providers.salesRepository(),
            .supervisors = providers.salesRepository(),
            .till = {
                .syncStatus = providers.syncStatus(),
                .printer = providers.printer(),
                .journal = providers.journal(),
                .cardOperations = providers.cardOperations(),
                .terminal = *access.terminal,
                .employee = *access.employee,
                .shift = *access.shift,
                .transactionIdGenerator = ids,
                .now = now,
            },
        };
        return new Page(std::move(parts), *dialogs, context.reportRecovery);
    };
}

} // namespace

DashboardPageFactory makeLaybyPageFactory(std::function<LaybyPaymentWorkflow&()> workflow, MoneyPageProviders providers)
{
    // The lay-by page keeps its card approvals in UTC and shows its slips' dates in local time.
    return moneyPageFactory<LaybyPaymentsPage, LaybyPaymentsControllerParts>(
        std::move(workflow), std::move(providers), &makeModalLaybyDialogs,
        [] { return QDateTime::currentDateTimeUtc(); });
}

DashboardPageFactory makeDebtorPaymentPageFactory(std::function<DebtorPaymentWorkflow&()> workflow,
                                                  MoneyPageProviders providers)
{
    // A payment on account is dated in local time.
    return moneyPageFactory<DebtorPaymentsPage, DebtorPaymentsControllerParts>(
        std::move(workflow), std::move(providers), &makeModalDebtorPaymentDialogs,
        [] { return QDateTime::currentDateTime(); });
}

} // namespace valtora
