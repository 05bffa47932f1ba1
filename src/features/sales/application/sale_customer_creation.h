#pragma once

#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/online_customer_creation.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace valtora {

class ExternalSyncStatusPort;
class SaleStateKeeper;

// Creating a customer in the ERP while a sale runs. It needs the ERP online; a customer the ERP
// created but the terminal could not read back yet is held, and every later attempt finishes that
// customer instead of asking the ERP for another. The keeper and the port must outlive it.
class SaleCustomerCreation {
public:
    using Action = CustomerCreationRefreshException::Retry;

    SaleCustomerCreation(SaleStateKeeper& sale, ExternalSyncStatusPort& syncStatus);

    // Publishes the current sync state, then runs the held retry, or else `action`; the customer,
    // or nothing with the failure published.
    QCoro::Task<std::optional<LocalCustomer>> run(Action action);
    // Runs the held retry; nothing when none is held.
    QCoro::Task<std::optional<LocalCustomer>> retry();
    bool isPending() const { return static_cast<bool>(pending_); }

private:
    SaleStateKeeper& sale_;
    ExternalSyncStatusPort& syncStatus_;
    std::optional<Action> pending_;
};

} // namespace valtora
