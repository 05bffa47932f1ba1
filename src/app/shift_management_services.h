#pragma once

// The shift management's share of the wiring: the close workflow with its ERP gateway, slip printer,
// pending ERP closes and card terminal, made once when the shift management page is first opened
// and kept as long as the wiring, and the page factory of the dashboard's section.

#include "app/operational_resources.h"
#include "features/dashboard/view/dashboard_services.h"

#include <memory>

namespace valtora {

class NativePdfShiftSlipPrinter;
class OnlineShiftGateway;
class PaidOutCardRefundSource;
class PendingShiftCloses;
class ShiftCloseWorkflow;
class TillSync;

class ShiftManagementServicesHolder {
public:
    // Borrows the resources, the till's synchronisation and the card refunds paid out (the money
    // journal's), which outlive the holder.
    ShiftManagementServicesHolder(const OperationalResources& resources, std::shared_ptr<TillSync> sync,
                                  PaidOutCardRefundSource& paidOutCardRefunds);
    ~ShiftManagementServicesHolder();

    // The page of the dashboard's shift management section.
    DashboardPageFactory pageFactory();

    // The close workflow, made with its gateway, printer and pending closes on the first ask and
    // the same one on every later ask.
    ShiftCloseWorkflow& closeWorkflow();
    // Whether the first ask (a page or closeWorkflow) has made it.
    bool isMade() const { return workflow_ != nullptr; }

private:
    void ensureMade();

    const OperationalResources& resources_;
    std::shared_ptr<TillSync> sync_;
    PaidOutCardRefundSource& paidOutCardRefunds_;
    std::unique_ptr<OnlineShiftGateway> gateway_;
    std::unique_ptr<NativePdfShiftSlipPrinter> slipPrinter_;
    std::unique_ptr<PendingShiftCloses> pendingCloses_;
    std::unique_ptr<ShiftCloseWorkflow> workflow_;
};

} // namespace valtora
