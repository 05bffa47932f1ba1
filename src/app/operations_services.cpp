#include "app/operations_services.h"

#include "features/operations/data/http_online_rfid_rehab.h"
#include "features/operations/data/sqlite_local_operations_repository.h"
#include "features/operations/view/invoice_lookup_page.h"
#include "features/operations/view/rfid_rehab_page.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/domain/sync_errors.h"

#include <QPointer>

namespace valtora {

namespace {

// The coroutine takes its state by value: the callback's closure only forwards to it.
QCoro::Task<> refreshRfidTags(std::shared_ptr<SqliteSyncStorage> store, QPointer<SyncEngine> engine,
                              TerminalRegistration terminal)
{
    if (!engine) throw SyncStateError("The synchronisation engine is closed.");
    const SyncDeviceIdentity identity = store->device().prepareIdentity(terminal.branchId, terminal.id);
    co_await engine->refreshRfidTags(identity);
}

} // namespace

OperationsServicesHolder::OperationsServicesHolder(const OperationalResources& resources, SyncEngine& engine)
    : resources_(resources), engine_(engine)
{
}

OperationsServicesHolder::~OperationsServicesHolder() = default;

SqliteLocalOperationsRepository& OperationsServicesHolder::operationsStore()
{
    if (!store_) {
        const SqliteLocalOperationsRepository plain(*resources_.operationalDatabase,
                                                    std::make_shared<HttpOnlineRfidRehab>(*resources_.erpApiClient));
        const std::shared_ptr<SqliteSyncStorage> sync = resources_.syncStore;
        const QPointer<SyncEngine> engine(&engine_);
        store_ = plain.withOnlineRehabRefresh(
            [sync, engine](TerminalRegistration terminal) { return refreshRfidTags(sync, engine, terminal); });
    }
    return *store_;
}

DashboardPageFactory OperationsServicesHolder::invoiceLookupPageFactory()
{
    return [this](const DashboardPageContext& context) -> QWidget* {
        const SignedInSession session = context.accessState.signedIn().value();
        return new InvoiceLookupPage(
            session, std::make_unique<InvoiceLookupController>(operationsStore(), session.terminal.branchId));
    };
}

DashboardPageFactory OperationsServicesHolder::rfidRehabPageFactory()
{
    return [this](const DashboardPageContext& context) -> QWidget* {
        return new RfidRehabPage(
            std::make_unique<RfidRehabController>(operationsStore(), context.accessState.signedIn().value()));
    };
}

} // namespace valtora
