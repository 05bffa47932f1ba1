#pragma once

// The sales' share of the wiring: the copy of the gate's sales repository that reaches the ERP for
// customers (creation through the shared ERP client, search and the refreshes through the till's
// synchronisation), made once on first use and kept as long as the wiring. The sale screen's
// devices, credit-note service and transaction keys are the till's shared ones (SharedTillPorts).

#include "app/operational_resources.h"
#include "core/support/clock.h"
#include "features/dashboard/view/dashboard_services.h"
#include "features/sales/data/online_customer_hooks.h"

#include <memory>

namespace valtora {

class LocalSalesController;
class LocalSalesRepository;
class SaleDialogs;
class SharedTillPorts;
class SqliteLocalSalesRepository;
class TillSync;

// The customer hooks over the resources and the till's synchronisation, which must outlive every
// call:
// - creation: HttpOnlineCustomerCreation on the shared ERP client;
// - after creation and after selection: TillSync::refreshCustomer for the terminal;
// - search: the registered terminal (none: SyncStateError "The registered terminal is
//   unavailable."), then TillSync::searchCustomers for it, each change's payload as a `customer`
//   row, in the order found.
OnlineCustomerHooks makeOnlineCustomerHooks(const OperationalResources& resources, std::shared_ptr<TillSync> sync);

class SalesServicesHolder {
public:
    // Borrows the resources, the till's synchronisation and its ports, which outlive the holder.
    SalesServicesHolder(const OperationalResources& resources, std::shared_ptr<TillSync> sync, SharedTillPorts& ports);
    ~SalesServicesHolder();

    // The sales repository with the customer hooks, made on first use.
    LocalSalesRepository& salesRepository();

    // The page of the dashboard's point-of-sale section. The sale controller of the signed-in
    // session is kept by the dashboard (made on the first visit, initialised at once, closed when
    // the dashboard goes), so the sale survives leaving and re-opening the section.
    DashboardPageFactory pageFactory();

    // The key under which the dashboard keeps the sale controller's holder.
    static QString sessionKey();

    // Whether the session's sale in progress holds a card payment the terminal approved.
    static bool holdsApprovedCardPayment(const DashboardSession& session);
    // The session's sale controller, or null before the point-of-sale section was first opened.
    static LocalSalesController* saleController(const DashboardSession& session);

    // The ports the sale screens are made with.
    SharedTillPorts& ports() const { return ports_; }

private:
    const OperationalResources& resources_;
    std::shared_ptr<TillSync> sync_;
    SharedTillPorts& ports_;
    SystemClock clock_;
    std::unique_ptr<SqliteLocalSalesRepository> repository_;
    std::unique_ptr<SaleDialogs> dialogs_;
};

} // namespace valtora
