/*
 * Makes the two return pages from providers and the dashboard's access state. Each factory creates
 * its dialogs and clock once and asks the providers only when a page opens, so services behind
 * them can be made late. Both check for terminal, employee and shift first, then share one helper
 * for the parts the pages have in common. The pages hold references to the dialogs, so the factory
 * must outlive them.
 */
#include "app/returns_services.h"

#include "core/support/clock.h"
#include "features/sales/domain/local_sales_repository.h"
#include "features/transactions/application/debtor_return_workflow.h"
#include "features/transactions/view/debtor_returns_page.h"
#include "features/transactions/view/modal_return_dialogs.h"
#include "features/transactions/view/returns_page.h"

#include <QUuid>

#include <memory>

namespace valtora {

namespace {

// What both return pages are made with over the signed-in terminal, employee and shift; the sales
// repository is the terminal's money settings and the supervisor check alike.
template <typename Providers>
ReturnSectionParts sectionParts(const Providers& providers, const LocalAccessState& access, const Clock& clock)
{
    // The caller must have checked terminal, employee and shift, which are dereferenced here
    // unchecked. Being a template, the helper accepts both provider structs, as each has the four
    // providers used here.
    return ReturnSectionParts{
        .workflow = providers.workflow(),
        .journal = providers.journal(),
        .settings = providers.salesRepository(),
        .supervisors = providers.salesRepository(),
        .receiptPrinter = providers.receiptPrinter(),
        .terminal = *access.terminal,
        .employee = *access.employee,
        .shift = *access.shift,
        .newUuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
        .clock = clock,
    };
}

} // namespace

DashboardPageFactory makeReturnsPageFactory(ReturnsPageProviders providers)
{
    // Shared pointers let copies of the closure use the same dialogs and clock, which live until
    // the last copy goes.
    const auto dialogs = std::shared_ptr<ReturnDialogs>(makeModalReturnDialogs());
    const auto clock = std::make_shared<SystemClock>();
    return [providers = std::move(providers), dialogs, clock](const DashboardPageContext& context) -> QWidget* {
        const LocalAccessState& access = context.accessState;
        // One missing part is enough for no page: an employee signed in without an open shift gets
        // null, and no provider is called.
        if (!access.terminal || !access.employee || !access.shift) return nullptr;
        ReturnsControllerParts parts{
            sectionParts(providers, access, *clock),
            providers.creditNotePrinter(),
            providers.cardOperations(),
            providers.slipPrinter(),
        };
        return new ReturnsPage(std::move(parts), *dialogs, context.reportRecovery);
    };
}

DashboardPageFactory makeDebtorReturnsPageFactory(DebtorReturnsPageProviders providers)
{
    const auto dialogs = std::shared_ptr<DebtorReturnDialogs>(makeModalDebtorReturnDialogs());
    const auto clock = std::make_shared<SystemClock>();
    return [providers = std::move(providers), dialogs, clock](const DashboardPageContext& context) -> QWidget* {
        const LocalAccessState& access = context.accessState;
        if (!access.terminal || !access.employee || !access.shift) return nullptr;
        // The status port takes the place of the credit note printer, card operations and slip
        // printer that the other page needs.
        DebtorReturnsControllerParts parts{sectionParts(providers, access, *clock), providers.status()};
        return new DebtorReturnsPage(std::move(parts), *dialogs, context.reportRecovery);
    };
}

} // namespace valtora
