#pragma once

// The back-office operations' share of the wiring: the operations store on the operational
// connection with the ERP's rehabilitation of unknown tags and the RFID refresh, made once on first
// use and kept as long as the wiring, and the page factories of the invoice lookup and RFID tag
// control sections.

#include "app/operational_resources.h"
#include "features/dashboard/view/dashboard_services.h"

#include <memory>

namespace valtora {

class SqliteLocalOperationsRepository;
class TillSync;

class OperationsServicesHolder {
public:
    // Borrows the resources and the till's synchronisation, which outlive the holder.
    OperationsServicesHolder(const OperationalResources& resources, std::shared_ptr<TillSync> sync);
    ~OperationsServicesHolder();

    // The store the screens use: after an online rehabilitation it runs TillSync::refreshRfidTags
    // for the terminal.
    SqliteLocalOperationsRepository& operationsStore();

    DashboardPageFactory invoiceLookupPageFactory();
    DashboardPageFactory rfidRehabPageFactory();

private:
    const OperationalResources& resources_;
    std::shared_ptr<TillSync> sync_;
    std::unique_ptr<SqliteLocalOperationsRepository> store_;
};

} // namespace valtora
