#pragma once

// The transfers' share of the wiring: the transfer copies on the operational connection, the online
// transfer repository over the shared ERP client (with those copies as its branch source, its store
// and its slip printer lookup), the slip printer and the send workflow. Made once when the transfer
// page is first opened and kept as long as the wiring; the page itself is made anew on each visit.

#include "app/operational_resources.h"
#include "features/dashboard/view/dashboard_services.h"

#include <memory>

namespace valtora {

class HttpOnlineIbtRepository;
class LocalIbtRepository;
class LocalIbtWorkflow;
class IbtSlipPrinter;
class NativePdfIbtSlipPrinter;
class SqliteLocalIbtRepository;

class IbtServicesHolder {
public:
    // Borrows the resources, which outlive the holder.
    explicit IbtServicesHolder(const OperationalResources& resources);
    ~IbtServicesHolder();

    // What the wiring provides to the screens.
    LocalIbtRepository& repository();
    IbtSlipPrinter& slipPrinter();
    LocalIbtWorkflow& workflow();

    // The page of the dashboard's transfer section.
    DashboardPageFactory pageFactory();

private:
    void ensureMade();

    const OperationalResources& resources_;
    std::unique_ptr<SqliteLocalIbtRepository> copies_;
    std::unique_ptr<HttpOnlineIbtRepository> online_;
    std::unique_ptr<NativePdfIbtSlipPrinter> slipPrinter_;
    std::unique_ptr<LocalIbtWorkflow> workflow_;
};

} // namespace valtora
