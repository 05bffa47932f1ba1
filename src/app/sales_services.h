#pragma once

// The sales' share of the wiring: the copy of the gate's sales repository that reaches the ERP for
// customers (creation through the shared ERP client, search and the refreshes through the one
// synchronisation engine), made once on first use and kept as long as the wiring.

#include "app/operational_resources.h"
#include "core/support/clock.h"
#include "features/dashboard/view/dashboard_services.h"
#include "features/sales/data/online_customer_hooks.h"

#include <memory>

namespace valtora {

class ApiExternalSyncStatus;
class CardPaymentTerminal;
class CreditNotePrinter;
class CreditNoteService;
class LocalSalesRepository;
class NativeReceiptPrinter;
class SaleDialogs;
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

    // The card terminal client and the printers of the sale screen, made on first use; the returns
    // page shares them.
    const CardPaymentTerminal& cardTerminal();
    NativeReceiptPrinter& receiptPrinter();
    CreditNotePrinter& creditNotePrinter();

    // The page of the dashboard's point-of-sale section. The sale controller of the signed-in
    // session is kept by the dashboard (made on the first visit, initialised at once, closed when
    // the dashboard goes), so the sale survives leaving and re-opening the section.
    DashboardPageFactory pageFactory();

    // The key under which the dashboard keeps the sale controller's holder.
    static QString sessionKey();

    // Whether the session's sale in progress holds a card payment the terminal approved.
    static bool holdsApprovedCardPayment(const DashboardSession& session);

private:
    void ensurePorts();

    const OperationalResources& resources_;
    SyncEngine& engine_;
    SystemClock clock_;
    std::unique_ptr<SqliteLocalSalesRepository> repository_;
    std::unique_ptr<ApiExternalSyncStatus> syncStatus_;
    std::unique_ptr<CardPaymentTerminal> cardTerminal_;
    std::unique_ptr<NativeReceiptPrinter> receiptPrinter_;
    std::unique_ptr<CreditNoteService> creditNotes_;
    std::unique_ptr<CreditNotePrinter> creditNotePrinter_;
    std::unique_ptr<SaleDialogs> dialogs_;
};

} // namespace valtora
