#include "app/sales_services.h"

#include "features/sales/data/api/http_online_customer_creation.h"
#include "features/sales/data/sales_customer_row.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sync/application/sync_engine.h"
#include "features/sync/domain/sync_errors.h"

#include <QPointer>

namespace valtora {

namespace {

// The coroutines take their state by value: the hooks' closures only forward to them.

QCoro::Task<> refreshCustomer(std::shared_ptr<SqliteSyncStorage> store, QPointer<SyncEngine> engine,
                              TerminalRegistration registration, qint64 customerId)
{
    if (!engine) throw SyncStateError("The synchronisation engine is closed.");
    const SyncDeviceIdentity identity = store->device().prepareIdentity(registration.branchId, registration.id);
    co_await engine->refreshCustomer(identity, customerId);
}

QCoro::Task<std::vector<sqlite::Row>> searchCustomers(std::shared_ptr<LocalAccessRepository> access,
                                                      std::shared_ptr<SqliteSyncStorage> store,
                                                      QPointer<SyncEngine> engine, QString query)
{
    const std::optional<TerminalRegistration> registration = co_await access->loadTerminalRegistration();
    if (!registration) throw SyncStateError("The registered terminal is unavailable.");
    if (!engine) throw SyncStateError("The synchronisation engine is closed.");
    const SyncDeviceIdentity identity = store->device().prepareIdentity(registration->branchId, registration->id);
    const std::vector<ServerChange> changes = co_await engine->searchCustomers(identity, query.toStdString());
    std::vector<sqlite::Row> rows;
    rows.reserve(changes.size());
    for (const ServerChange& change : changes)
        rows.push_back(sales_row::customerRowFromJson(change.payload));
    co_return rows;
}

QCoro::Task<CreatedCustomerIdentity> createOnline(std::shared_ptr<HttpOnlineCustomerCreation> creation,
                                                  LocalCustomerDraft draft, QString requestId)
{
    co_return co_await creation->create(std::move(draft), std::move(requestId));
}

} // namespace

OnlineCustomerHooks makeOnlineCustomerHooks(const OperationalResources& resources, SyncEngine& engine)
{
    const auto creation = std::make_shared<HttpOnlineCustomerCreation>(*resources.erpApiClient);
    const std::shared_ptr<SqliteSyncStorage> store = resources.syncStore;
    const std::shared_ptr<LocalAccessRepository> access = resources.accessRepository;
    const QPointer<SyncEngine> sync(&engine);

    OnlineCustomerHooks hooks;
    hooks.onlineCustomerCreation = [creation](LocalCustomerDraft draft, QString requestId) {
        return createOnline(creation, std::move(draft), std::move(requestId));
    };
    hooks.afterOnlineCustomerCreation = [store, sync](TerminalRegistration registration,
                                                      CreatedCustomerIdentity identity) {
        return refreshCustomer(store, sync, registration, identity.id);
    };
    hooks.onlineCustomerSearch = [access, store, sync](QString query) {
        return searchCustomers(access, store, sync, std::move(query));
    };
    hooks.afterCustomerSelection = [store, sync](TerminalRegistration registration, qint64 customerId) {
        return refreshCustomer(store, sync, registration, customerId);
    };
    return hooks;
}

SalesServicesHolder::SalesServicesHolder(const OperationalResources& resources, SyncEngine& engine)
    : resources_(resources), engine_(engine)
{
}

SalesServicesHolder::~SalesServicesHolder() = default;

LocalSalesRepository& SalesServicesHolder::salesRepository()
{
    if (!repository_) {
        repository_ =
            resources_.salesRepository->withOnlineCustomerCreation(makeOnlineCustomerHooks(resources_, engine_));
    }
    return *repository_;
}

} // namespace valtora
