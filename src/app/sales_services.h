#pragma once

// The sales' share of the wiring: the copy of the gate's sales repository that reaches the ERP for
// customers (creation through the shared ERP client, search and the refreshes through the one
// synchronisation engine), made once on first use and kept as long as the wiring.

#include "app/operational_resources.h"
#include "features/sales/data/online_customer_hooks.h"

#include <memory>

namespace valtora {

class LocalSalesRepository;
class SqliteLocalSalesRepository;
class SyncEngine;

// The customer hooks over the resources and the engine, which must outlive every call:
// - creation: HttpOnlineCustomerCreation on the shared ERP client;
// - after creation and after selection: the customer refresh (the terminal's synchronisation
//   identity, then SyncEngine::refreshCustomer);
// - search: the registered terminal (none: SyncStateError "The registered terminal is
//   unavailable."), its synchronisation identity, then SyncEngine::searchCustomers, each change's
//   payload as a `customer` row, in the order found.
OnlineCustomerHooks makeOnlineCustomerHooks(const OperationalResources& resources, SyncEngine& engine);

class SalesServicesHolder {
public:
    // Borrows the resources and the engine, which outlive the holder.
    SalesServicesHolder(const OperationalResources& resources, SyncEngine& engine);
    ~SalesServicesHolder();

    // The sales repository with the customer hooks, made on first use.
    LocalSalesRepository& salesRepository();

private:
    const OperationalResources& resources_;
    SyncEngine& engine_;
    std::unique_ptr<SqliteLocalSalesRepository> repository_;
};

} // namespace valtora
