/*
 * Assembles the reprint sources and printer and hands them to a controller made for each page.
 * Opening a page calls the accessors, which build the gateway and the printer together on the
 * first call. The slip printer's name takes another path: it is read from the sales configuration
 * at each request, so it is not kept here. The coroutines are free functions that own their
 * arguments, so a waiting task does not lean on the holder.
 */
#include "app/reprints_services.h"

#include "core/printing/qt_print_service.h"
#include "features/reprints/application/reprints_controller.h"
#include "features/reprints/data/http_reprints_gateway.h"
#include "features/reprints/data/native_pdf_reprint_printer.h"
#include "features/reprints/data/sqlite_reprints_gateway.h"
#include "features/reprints/domain/paid_out_card_refund_slip.h"
#include "features/reprints/domain/routed_reprints_gateway.h"
#include "features/reprints/view/reprints_page.h"

namespace valtora {

namespace {

// The pointer is taken by value, so the coroutine's frame keeps the repository alive while it
// waits, even after the closure that started it has gone.
QCoro::Task<std::optional<TerminalRegistration>> registrationOf(std::shared_ptr<LocalAccessRepository> access)
{
    co_return co_await access->loadTerminalRegistration();
}

QCoro::Task<std::optional<QString>> slipPrinterOf(std::shared_ptr<SqliteLocalSalesRepository> sales,
                                                  TerminalRegistration terminal)
{
    // The configuration is loaded anew on each call, so a changed slip printer is picked up
    // without a restart.
    const TerminalSalesConfiguration configuration = co_await sales->loadConfiguration(terminal);
    co_return configuration.slipPrinter;
}

} // namespace

ReprintsServicesHolder::ReprintsServicesHolder(const OperationalResources& resources,
                                               PaidOutCardRefunds& paidOutCardRefunds, SupervisorAuthoriser& supervisors)
    : resources_(resources), paidOutCardRefunds_(paidOutCardRefunds), supervisors_(supervisors)
{
}

ReprintsServicesHolder::~ReprintsServicesHolder() = default;

void ReprintsServicesHolder::ensureMade()
{
    // The gateway stands for both members: they are set in the same run, so whichever accessor
    // comes first, the other finds its object ready.
    if (routed_) return;
    // Not coroutines themselves: each forwards to one that holds its own copy of the repository.
    auto local = std::make_shared<SqliteReprintsGateway>(
        resources_.operationalDatabase->connection(),
        [access = resources_.accessRepository] { return registrationOf(access); }, clock_);
    auto online = std::make_shared<HttpReprintsGateway>(*resources_.erpApiClient, clock_);
    auto paidOut = std::make_shared<PaidOutCardRefundReprints>(paidOutCardRefunds_, supervisors_, clock_);
    routed_ = std::make_shared<RoutedReprintsGateway>(std::move(local), std::move(online), std::move(paidOut));
    printer_ = std::make_unique<NativePdfReprintPrinter>(std::make_shared<QtPrintService>());
}

ReprintsGateway& ReprintsServicesHolder::gateway()
{
    ensureMade();
    return *routed_;
}

ReprintSlipPrinter& ReprintsServicesHolder::printer()
{
    ensureMade();
    return *printer_;
}

QCoro::Task<std::optional<QString>> ReprintsServicesHolder::slipPrinter(TerminalRegistration terminal)
{
    // Passes on a shared pointer instead of awaiting here, which keeps this object out of the
    // coroutine's frame.
    return slipPrinterOf(resources_.salesRepository, std::move(terminal));
}

DashboardPageFactory ReprintsServicesHolder::pageFactory()
{
    return [this](const DashboardPageContext& context) -> QWidget* {
        // A controller for each visit, closed with its page.
        const TerminalRegistration terminal = context.accessState.terminal.value_or(TerminalRegistration{});
        // Without a registered terminal the page still opens, on a default-made registration,
        // where the sale and return pages answer null. The slip printer closure captures the
        // holder, which must therefore outlive the controller.
        auto controller = std::make_unique<ReprintsController>(ReprintsControllerParts{
            gateway(), printer(), [this](TerminalRegistration t) { return slipPrinter(std::move(t)); }, terminal});
        return new ReprintsPage(std::move(controller));
    };
}

} // namespace valtora
