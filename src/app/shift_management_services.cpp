/*
 * Makes the shift close workflow and its parts on the first ask, then lends the same ones to each
 * page and caller. The coroutines at the top turn the shared resources into the plain functions
 * the workflow takes as dependencies. They take their arguments by value, so what they use stays
 * in the coroutine's own frame while it is suspended. Both ways in, closeWorkflow and the page
 * factory, pass through ensureMade before they touch the workflow.
 */
#include "app/shift_management_services.h"

#include "core/config/config_repository.h"
#include "core/connectivity/platform_connectivity_status.h"
#include "core/printing/qt_print_service.h"
#include "core/printing/slip_print_job.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/shift/application/shift_close_workflow.h"
#include "features/shift/application/shift_management_controller.h"
#include "features/shift/data/online/file_pending_shift_closes.h"
#include "features/shift/data/online/http_online_shift_gateway.h"
#include "features/shift/data/slips/native_pdf_shift_slip_printer.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/shift/domain/slips/shift_slip_labels.h"
#include "features/shift/view/local_shift_management_page.h"
#include "features/sync/domain/till_sync.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "till/signed_in_session.h"

#include <QDir>
#include <QStandardPaths>

namespace valtora {

namespace {

// The platform's connection, and the database the close writes to.
QCoro::Task<bool> isOnline(std::shared_ptr<OperationalDatabase> database)
{
    PlatformConnectivityStatus connectivity;
    // Without a platform connection the answer is no at once; with one, it still depends on there
    // being a database.
    if (!co_await connectivity.isOnline()) co_return false;
    co_return database != nullptr;
}

QCoro::Task<std::optional<QString>> paymentTerminalHost(std::shared_ptr<OperationalDatabase> database,
                                                        TerminalRegistration terminal)
{
    try {
        SqliteLocalSalesRepository sales(*database);
        co_return sales.readConfiguration(terminal).paymentTerminalHost;
    } catch (const SalesConfigurationException&) {
        // A configuration that can't be read as a sales configuration counts as no terminal host.
        // Other exceptions pass on to whoever awaits the task.
        co_return std::nullopt;
    }
}

QCoro::Task<bool> closeBatch(QString host)
{
    // Lives in the coroutine's frame, so it lasts until the awaited batch close has finished.
    const KavoCardPaymentTerminal terminal;
    co_return co_await terminal.closeBatch(std::move(host));
}

QCoro::Task<QString> deviceIdOf(std::shared_ptr<ConfigRepository> config)
{
    const std::optional<AppConfig> row = co_await config->load();
    // With no stored configuration row the device id is an empty text, not a failure.
    co_return row ? row->deviceId : QString();
}

QCoro::Task<std::optional<QString>> slipPrinterOf(std::shared_ptr<LocalShiftRepository> repository,
                                                  TerminalRegistration terminal)
{
    // Only the SQLite repository can name a slip printer here; with another implementation, or a
    // null pointer, the cast gives null and the answer is none.
    auto* sqlite = dynamic_cast<SqliteLocalShiftRepository*>(repository.get());
    co_return sqlite ? sqlite->loadSlipPrinter(terminal) : std::nullopt;
}

} // namespace

ShiftManagementServicesHolder::ShiftManagementServicesHolder(const OperationalResources& resources,
                                                             std::shared_ptr<TillSync> sync,
                                                             PaidOutCardRefundSource& paidOutCardRefunds)
    : resources_(resources), sync_(std::move(sync)), paidOutCardRefunds_(paidOutCardRefunds)
{
}

// Defaulted here because the owned types are complete only in this file. Members go in reverse
// order of declaration, so the workflow is destroyed before the pending closes, printer and
// gateway it was given.
ShiftManagementServicesHolder::~ShiftManagementServicesHolder() = default;

void ShiftManagementServicesHolder::ensureMade()
{
    // workflow_ is set last and so marks the whole set as made. If a step below throws, it stays
    // null and the next ask builds the parts afresh.
    if (workflow_) return;
    gateway_ = std::make_unique<HttpOnlineShiftGateway>(resources_.erpApiClient->client());
    const std::shared_ptr<LocalShiftRepository> repository = resources_.shiftRepository;
    // The printer's lookup holds its own share of the repository and asks for the slip printer by
    // terminal when it is called, so no choice is fixed here.
    slipPrinter_ = std::make_unique<NativePdfShiftSlipPrinter>(
        makeSlipPrintJob(std::make_shared<QtPrintService>()),
        [repository](TerminalRegistration terminal) { return slipPrinterOf(repository, terminal); });
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    pendingCloses_ =
        std::make_unique<FilePendingShiftCloses>(QDir(folder).filePath(FilePendingShiftCloses::fileName));

    ShiftCloseWorkflow::ReadinessTest readiness;
    // With another kind of repository the readiness test keeps its default value. The lambda holds
    // a bare pointer and no share, so it relies on resources_ keeping the repository alive.
    if (auto* sqlite = dynamic_cast<SqliteLocalShiftRepository*>(repository.get())) {
        readiness = [sqlite](const LocalShift& shift) { return sqlite->canCloseOnline(shift); };
    }
    const std::shared_ptr<OperationalDatabase> database = resources_.operationalDatabase;
    // The parts handed over here must exist already, hence the order above. The lambdas are not
    // coroutines themselves: they copy their captures into the coroutine's parameters, so a
    // running task doesn't depend on the closure that started it.
    workflow_ = std::make_unique<ShiftCloseWorkflow>(ShiftCloseWorkflow::Dependencies{
        .repository = *repository,
        .gateway = *gateway_,
        .slipPrinter = *slipPrinter_,
        .pendingCloses = *pendingCloses_,
        .sync = *sync_,
        .isOnline = [database]() { return isOnline(database); },
        .canCloseOnline = std::move(readiness),
        .paymentTerminalHost = [database](TerminalRegistration terminal) { return paymentTerminalHost(database, terminal); },
        .closeBatch = [](QString host) { return closeBatch(std::move(host)); },
        .deviceId = [config = resources_.configRepository]() { return deviceIdOf(config); },
        .paidOutCardRefunds = &paidOutCardRefunds_});
}

ShiftCloseWorkflow& ShiftManagementServicesHolder::closeWorkflow()
{
    ensureMade();
    // The reference holds for the holder's lifetime, as ensureMade never replaces a workflow once
    // made.
    return *workflow_;
}

DashboardPageFactory ShiftManagementServicesHolder::pageFactory()
{
    // The factory captures this, so the holder must outlive the factory and the pages made by it.
    return [this](const DashboardPageContext& context) -> QWidget* {
        // Must come first: the controller below is given *workflow_ and *slipPrinter_, which are
        // null until then.
        ensureMade();
        // A controller for each visit, closed with its page: the page shows the signed-in shift.
        const SignedInSession session = context.accessState.signedIn().value();
        // The page owns its controller, while the workflow and slip printer are shared with later
        // visits.
        return new LocalShiftManagementPage(std::make_unique<ShiftManagementController>(
            *resources_.shiftRepository, session.terminal, session.employee, *workflow_, context.logout,
            session.shift, shiftSlipLabels(), *slipPrinter_, &paidOutCardRefunds_));
    };
}

} // namespace valtora
