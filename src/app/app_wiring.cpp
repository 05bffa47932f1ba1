/*
 * Builds the till's long-lived objects over the gate's resources and gives the dashboard the
 * callables through which its pages reach them. The constructor makes each part after the ones it
 * borrows, then the access controller and the flow, and starts the start-up decision last. The
 * synchronisation controller, the screen status and the money workflows wait for their first use,
 * behind accessors that go on answering the same object. The dashboard factory mostly stores
 * callables, so much of its work happens later, when a page asks a provider. Teardown starts with
 * the flow, because its pages borrow from the rest.
 */
#include "app/app_wiring.h"

#include "app/app_state_observer.h"
#include "app/barcode_services.h"
#include "app/ibt_services.h"
#include "app/journal_paid_out_card_refunds.h"
#include "app/money_page_services.h"
#include "app/money_workflows.h"
#include "app/operations_report_services.h"
#include "app/operations_services.h"
#include "app/reprints_services.h"
#include "app/returns_services.h"
#include "app/sales_services.h"
#include "app/shared_till_ports.h"
#include "app/shift_management_services.h"
#include "app/sync_services.h"
#include "app/sync_status_follow.h"
#include "core/support/logging.h"
#include "features/access/application/local_access_controller.h"
#include "features/access/data/till_sync_local_access_sync.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/operations/data/sqlite_local_operations_repository.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/application/sync_engine_till_sync.h"
#include "features/sync/application/sync_screen_status.h"
#include "features/sync/view/sync_status_strip.h"
#include "features/sync/view/sync_status_strip_binding.h"
#include "features/transactions/application/debtor_payments_controller.h"
#include "features/transactions/application/debtor_return_workflow.h"
#include "features/transactions/application/debtor_returns_controller.h"
#include "features/transactions/application/layby_payments_controller.h"
#include "features/transactions/application/returns_controller.h"
#include "features/transactions/view/debtor_payments_page.h"
#include "features/transactions/view/debtor_returns_page.h"
#include "features/transactions/view/layby_payments_page.h"
#include "features/transactions/view/returns_page.h"
#include "money/application/money_hold_watch.h"
#include "money/application/watched_money_journal.h"
#include "money/view/lost_journal_notice.h"
#include "ui/tasks/guarded_action.h"

#include <QPointer>

namespace valtora {

namespace {

// Takes the repository pointer by value so that the coroutine frame holds its own share: the
// repository then stays alive across the await, even if the callable that started the load is gone
// by the time it resumes. A reference parameter could dangle there.
QCoro::Task<std::optional<TerminalRegistration>> registrationOf(std::shared_ptr<LocalAccessRepository> access)
{
    co_return co_await access->loadTerminalRegistration();
}

} // namespace

// The order of the statements in the body is the order of dependency, so a part can move up only
// as far as the last thing it is handed.
AppWiring::AppWiring(OperationalResources resources, std::shared_ptr<TransactionIdSource> transactionIds,
                     AccessDashboardFactory dashboard, QObject* parent)
    : QObject(parent), resources_(std::move(resources))
{
    // From here on use resources_, not the `resources` parameter, which the initialiser list has
    // already moved from. Holders are handed the member as well, since one that keeps a reference,
    // as BarcodeServicesHolder does, needs an object that lives as long as the wiring.
    auto& sync = *resources_.syncStore;
    // The engine works directly on the stores inside syncStore, and the same syncApi object fills
    // two of its parameters.
    engine_ =
        std::make_unique<SyncEngine>(SyncEngineStores{sync.device(), sync.journal(), sync.uploadQueue(), sync.inbound(),
                                                      sync.customers(), sync.terminalSetup(), sync.history()},
                                     *resources_.syncApi, *resources_.syncApi, syncBatchSize);
    // The aliasing shared_ptr points at the device registry but shares ownership of the whole
    // syncStore. Whoever still holds tillSync_, such as a suspended call, therefore keeps the
    // store behind the registry alive too. The engine is passed by plain reference and gets no
    // such protection.
    tillSync_ = std::make_shared<SyncEngineTillSync>(
        *engine_, std::shared_ptr<SyncDeviceRegistry>(resources_.syncStore, &sync.device()));
    accessSync_ = std::make_unique<TillSyncLocalAccessSync>(*tillSync_);
    tillPorts_ = std::make_unique<SharedTillPorts>(resources_, std::move(transactionIds));
    // Needs tillPorts_ for the journal, so it comes after it. The registration is passed as a
    // callable and not as a value: it is read from the repository when asked for, and a terminal
    // registered after this constructor has run is still found.
    paidOutCardRefunds_ = std::make_unique<JournalPaidOutCardRefunds>(
        tillPorts_->moneyJournal(), [access = resources_.accessRepository] { return registrationOf(access); });
    // This holder and the reprints holder below borrow paidOutCardRefunds_, which is why that
    // object is made first.
    shiftServices_ = std::make_unique<ShiftManagementServicesHolder>(resources_, tillSync_, *paidOutCardRefunds_);
    salesServices_ = std::make_unique<SalesServicesHolder>(resources_, tillSync_, *tillPorts_);
    ibtServices_ = std::make_unique<IbtServicesHolder>(resources_);
    operationsReportServices_ = std::make_unique<OperationsReportServicesHolder>(resources_);
    barcodeServices_ = std::make_unique<BarcodeServicesHolder>(resources_);
    reprintsServices_ =
        std::make_unique<ReprintsServicesHolder>(resources_, *paidOutCardRefunds_, tillPorts_->supervisors());
    operationsServices_ = std::make_unique<OperationsServicesHolder>(resources_, tillSync_);
    // Passes a way to reach the controller instead of the controller itself, so making this holder
    // does not force syncController() to create it during start-up.
    syncServices_ = std::make_unique<SyncServicesHolder>([this]() -> SyncController& { return syncController(); });
    // Made after accessSync_, which it is given by reference along with clock_ and the objects in
    // resources_.
    controller_ = std::make_unique<LocalAccessController>(*resources_.accessRepository, *resources_.shiftRepository,
                                                          *resources_.configRepository, *resources_.sessionService,
                                                          *resources_.deviceSession, *accessSync_, clock_);

    // Every state of the access flow goes to the application's observer of state holders.
    connect(
        controller_.get(), &LocalAccessController::stateChanged, this,
        [controller = controller_.get()](const LocalAccessState& next) { reportStateChange(*controller, next, next); });

    // A factory passed by the caller replaces the application's dashboard entirely;
    // dashboardFactory() is not called then.
    if (!dashboard) dashboard = dashboardFactory();
    flow_ = new LocalAccessFlow(*controller_, std::move(dashboard));

    // The start-up decision runs as soon as the controller exists; the flow already listens.
    runGuardedAction(this, controller_->initialize(), logging::localAccess);
}

// flow_ is a QPointer, so if the gate has already deleted the widget along with its pages it reads
// as null, and the delete does nothing.
AppWiring::~AppWiring()
{
    // The flow and its pages go first (they borrow the controllers), then the synchronisation timer
    // stops and the access controller stops listening to the session; a step still running drops
    // its outcome.
    delete flow_;
    // Null when nothing ever asked for synchronisation, for example when the application closes
    // before a dashboard was opened.
    if (syncController_) syncController_->close();
    // Once the body ends, the fields are destroyed in reverse order of declaration:
    // syncController_ before controller_, controller_ before the accessSync_ it borrows, and
    // engine_ after all of them. Reordering the fields in the header changes this.
    controller_->close();
}

TillSync& AppWiring::tillSync() const
{
    return *tillSync_;
}

SyncController& AppWiring::syncController()
{
    // Made once and kept, since the dashboard, the status port and the synchronisation page must
    // all see the same runs. The configured interval is converted to whole milliseconds: 30
    // seconds is passed as 30000.
    if (!syncController_) {
        syncController_ = std::make_unique<SyncController>(
            *engine_, std::chrono::duration_cast<std::chrono::milliseconds>(resources_.syncRuntimeConfig.syncInterval),
            resources_.syncStore->device(), resources_.syncStore->dashboard());
    }
    return *syncController_;
}

ExternalSyncStatusPort& AppWiring::screenSyncStatus()
{
    // Asking for the status also makes the synchronisation controller if it does not exist yet.
    // The field is declared after syncController_, so the adapter is destroyed before the
    // controller it reads.
    if (!screenSyncStatus_) screenSyncStatus_ = std::make_unique<SyncControllerScreenStatus>(syncController());
    return *screenSyncStatus_;
}

MoneyWorkflowsHolder& AppWiring::moneyWorkflows()
{
    // Until the first call moneyWorkflows_ stays null, which is what hasMoneyWorkflows() reports.
    if (!moneyWorkflows_)
        moneyWorkflows_ = std::make_unique<MoneyWorkflowsHolder>(resources_, tillSync_, *tillPorts_);
    return *moneyWorkflows_;
}

LocalSalesRepository& AppWiring::salesRepository()
{
    return salesServices_->salesRepository();
}

LocalOperationsRepository& AppWiring::operationsStore()
{
    return operationsServices_->operationsStore();
}

// The factory can be copied and kept by the flow, so it holds the wiring through a QPointer and
// not through a plain `this`.
AccessDashboardFactory AppWiring::dashboardFactory()
{
    QPointer<AppWiring> self(this);
    return [self](const LocalAccessState& state, LocalAccessController& access) -> QWidget* {
        DashboardServices services;
        // Captures the access controller by reference. That holds because the destructor deletes
        // the flow, and the dashboard with it, before controller_ goes.
        services.logout = [&access] { access.logout(); };
        services.confirmSignOut = &DashboardPage::askToSignOut;
        services.holdsApprovedCardPayment = &SalesServicesHolder::holdsApprovedCardPayment;
        services.confirmCloseWithCardPayment = &DashboardPage::askToCloseWithCardPayment;
        // Without the wiring the dashboard still opens, but with the three or so callables set
        // above and no feature pages.
        if (self) {
            // Opening the dashboard is what first creates the synchronisation controller. The
            // callables below keep a guarded pointer to it and do nothing once it is gone.
            QPointer<SyncController> sync(&self->syncController());
            services.configureSync = [sync](qint64 branchId, qint64 terminalRowId) {
                if (sync) runGuardedAction(sync, sync->configure(branchId, terminalRowId), logging::sync);
            };
            services.appResumed = [sync] {
                if (sync) runGuardedAction(sync, sync->appResumed(), logging::sync);
            };
            // The strip is made in either case; without a controller it is simply left unbound.
            services.createStatusStrip = [sync](std::function<void()> openDetails) -> QWidget* {
                auto* strip = new SyncStatusStrip(std::move(openDetails));
                if (sync) bindSyncStatusStrip(*strip, *sync);
                return strip;
            };
            // A money journal the recovery database lost holds the till from sign-in until a
            // supervisor acknowledges it.
            services.createLostJournalNotice = [self](std::function<void(bool)> reportHeld) -> QWidget* {
                if (!self) return nullptr;
                // The notice takes the hold by reference, so the hold has to exist first and can
                // become the notice's child only afterwards. As a child it is deleted with the
                // notice, so neither needs another owner.
                auto* hold = new LostJournalHold(self->tillPorts().lostJournals(), self->tillPorts().supervisors());
                auto* notice = new LostJournalNotice(*hold);
                hold->setParent(notice);
                QObject::connect(notice, &LostJournalNotice::holdChanged, notice, reportHeld);
                // Reports the current state at once, before the load starts, so the dashboard has
                // an answer without waiting for a change. The signal is connected earlier so that
                // a change made by the load is not missed.
                reportHeld(hold->state().holds());
                runGuardedAction(notice, hold->load(), logging::app);
                return notice;
            };
            // Sign-out and the shift close ask the money journal what it holds open for this till.
            const qint64 terminalId = state.terminal ? state.terminal->id : 0;
            // The terminal's id is copied when the dashboard is made, so this callable does not
            // refer to `state` later. With no registered terminal the id followed is 0.
            services.followMoneyHold = [self, terminalId](QObject* context, std::function<void(MoneyHold)> report) {
                if (self) followMoneyHold(self->tillPorts().watchedMoneyJournal(), terminalId, context, report);
            };
            services.pages[DashboardSection::shiftManagement] = self->shiftServices_->pageFactory();
            services.pages[DashboardSection::ibt] = self->ibtServices_->pageFactory();
            // Unlike its neighbours, this holder is handed the whole map and adds its own entries.
            self->operationsReportServices_->addPages(services.pages);
            services.pages[DashboardSection::printBarcodes] = self->barcodeServices_->pageFactory();
            services.pages[DashboardSection::reprints] = self->reprintsServices_->pageFactory();
            services.pages[DashboardSection::invoiceLookup] = self->operationsServices_->invoiceLookupPageFactory();
            services.pages[DashboardSection::rfidRehab] = self->operationsServices_->rfidRehabPageFactory();
            services.pages[DashboardSection::synchronization] = self->syncServices_->pageFactory();
            services.pages[DashboardSection::pointOfSale] = self->salesServices_->pageFactory();
            // Returns is kept from the start: a card refund left pending before a restart holds the
            // dashboard (sign-out refused, Shift management leads to it) before the section is opened.
            // The money pages show the status the strip shows, read again when a run ends; their
            // workflows still ask the ERP before each online operation.
            const auto syncRuns = [self]() -> SyncController& { return self->syncController(); };
            // Like syncRuns, this looks up its object when called. The providers below use `self`
            // without testing it, so they may run only while the wiring lives; deleting the flow
            // first in the destructor upholds that.
            const auto syncStatus = [self]() -> ExternalSyncStatusPort& { return self->screenSyncStatus(); };
            // The wrapper is given syncRuns and syncStatus next to the page's own factory, and its
            // template argument must name the page type that factory makes. The first call of the
            // workflow provider is what creates the money workflows.
            services.pages[DashboardSection::returns] = followingSyncStatus<ReturnsPage>(makeReturnsPageFactory({
                .workflow = [self]() -> ReturnWorkflow& { return self->moneyWorkflows().normalReturnWorkflow(); },
                .journal = [self]() -> MoneyJournal& { return self->tillPorts().moneyJournal(); },
                .cardOperations = [self]() -> CardOperationRunner& { return self->tillPorts().cardOperations(); },
                .salesRepository = [self]() -> LocalSalesRepository& { return self->salesRepository(); },
                .receiptPrinter = [self]() -> NativeReceiptPrinter& { return self->tillPorts().receiptPrinter(); },
                .creditNotePrinter = [self]() -> CreditNotePrinter& { return self->tillPorts().creditNotePrinter(); },
                .slipPrinter = [self]() -> ReprintSlipPrinter& { return self->reprintsServices_->printer(); },
            }), syncRuns, syncStatus);
            services.keptFromStart.append(DashboardSection::returns);
            // The two money pages take tenders from the same till parts.
            const MoneyPageProviders moneyPage{
                .journal = [self]() -> MoneyJournal& { return self->tillPorts().moneyJournal(); },
                .cardOperations = [self]() -> CardOperationRunner& { return self->tillPorts().cardOperations(); },
                .salesRepository = [self]() -> LocalSalesRepository& { return self->salesRepository(); },
                .syncStatus = syncStatus,
                .cardTerminal = [self]() -> const CardPaymentTerminal& { return self->tillPorts().cardTerminal(); },
                .creditNotes = [self]() -> CreditNoteService& { return self->tillPorts().creditNotes(); },
                .printer = [self]() -> ReprintSlipPrinter& { return self->reprintsServices_->printer(); },
                .transactionIds = [self]() { return self->tillPorts().newTransactionId(); },
            };
            services.pages[DashboardSection::laybyPayments] = followingSyncStatus<LaybyPaymentsPage>(
                makeLaybyPageFactory(
                    [self]() -> LaybyPaymentWorkflow& { return self->moneyWorkflows().laybyPaymentWorkflow(); },
                    moneyPage),
                syncRuns, syncStatus);
            // Kept from the start too: card approvals of a lay-by operation left unrecorded before a
            // restart hold the dashboard until a supervisor releases them.
            services.keptFromStart.append(DashboardSection::laybyPayments);
            services.pages[DashboardSection::debtorPayments] = followingSyncStatus<DebtorPaymentsPage>(
                makeDebtorPaymentPageFactory(
                    [self]() -> DebtorPaymentWorkflow& { return self->moneyWorkflows().debtorPaymentWorkflow(); },
                    moneyPage),
                syncRuns, syncStatus);
            // Kept from the start too: card approvals of a payment on account left unrecorded before a
            // restart hold the dashboard until a supervisor releases them.
            services.keptFromStart.append(DashboardSection::debtorPayments);
            // Has its own set of providers because it needs a different mix: credit or card
            // tenders are not wired in, while the receipt printer is.
            services.pages[DashboardSection::debtorReturns] = followingSyncStatus<DebtorReturnsPage>(makeDebtorReturnsPageFactory({
                .workflow = [self]() -> OnlineDebtorReturnWorkflow& {
                    return self->moneyWorkflows().debtorReturnWorkflow();
                },
                .journal = [self]() -> MoneyJournal& { return self->tillPorts().moneyJournal(); },
                .status = syncStatus,
                .salesRepository = [self]() -> LocalSalesRepository& { return self->salesRepository(); },
                .receiptPrinter = [self]() -> NativeReceiptPrinter& { return self->tillPorts().receiptPrinter(); },
            }), syncRuns, syncStatus);
            // Kept from the start too: a debtor return left open before a restart holds the dashboard.
            services.keptFromStart.append(DashboardSection::debtorReturns);
        }
        // The page is returned without a parent, so whoever called the factory has to take it
        // over. The services are moved in and must not be used after this line.
        return new DashboardPage(state, std::move(services));
    };
}

} // namespace valtora
