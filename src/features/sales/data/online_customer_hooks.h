#pragma once

// How the sales repository reaches the ERP for customers. The wiring sets all four together
// (SqliteLocalSalesRepository::withOnlineCustomerCreation); a repository without them answers the
// customer operations as unavailable.

#include "core/database/sqlite.h"
#include "features/sales/domain/local_customer_draft.h"
#include "features/sales/domain/online_customer_creation.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace valtora {

struct OnlineCustomerHooks {
    // Creates the customer in the ERP under the request id and answers its identity
    // (HttpOnlineCustomerCreation::create).
    std::function<QCoro::Task<CreatedCustomerIdentity>(LocalCustomerDraft draft, QString requestId)>
        onlineCustomerCreation;
    // Completes once the created customer's row is stored locally as synchronised.
    std::function<QCoro::Task<>(TerminalRegistration registration, CreatedCustomerIdentity identity)>
        afterOnlineCustomerCreation;
    // The ERP customers matching the trimmed query, as rows keyed by the `customer` table's
    // column names (sales_row::customerRowFromJson makes them from the ERP's payloads).
    std::function<QCoro::Task<std::vector<sqlite::Row>>(QString query)> onlineCustomerSearch;
    // Completes once the ERP's current row of the customer is stored locally as synchronised.
    std::function<QCoro::Task<>(TerminalRegistration registration, qint64 customerId)> afterCustomerSelection;
};

} // namespace valtora
