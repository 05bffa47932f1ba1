#pragma once

// The reprints' share of the wiring: the local source on the operational connection, the online
// source on the shared ERP client, the source of the slips of card refunds paid out (the money
// journal's), the routed source over the three, the reprint printer on the
// platform's printing service, and the terminal's slip printer read from its sales configuration.
// Made once when the reprints page is first opened and kept as long as the wiring; the page itself
// is made anew on each visit.

#include "app/operational_resources.h"
#include "core/support/clock.h"
#include "features/dashboard/view/dashboard_services.h"
#include "till/terminal_registration.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace valtora {

class NativePdfReprintPrinter;
class PaidOutCardRefunds;
class SupervisorAuthoriser;
class ReprintsGateway;
class ReprintSlipPrinter;

class ReprintsServicesHolder {
public:
    // Borrows the resources, the card refunds paid out (the money journal's) and the supervisor
    // check their reprints ask, which outlive the holder.
    ReprintsServicesHolder(const OperationalResources& resources, PaidOutCardRefunds& paidOutCardRefunds,
                           SupervisorAuthoriser& supervisors);
    ~ReprintsServicesHolder();

    // What the wiring provides to the screens.
    ReprintsGateway& gateway();
    ReprintSlipPrinter& printer();
    // The terminal's configured slip printer, none when it has none.
    QCoro::Task<std::optional<QString>> slipPrinter(TerminalRegistration terminal);

    // The page of the dashboard's reprints section.
    DashboardPageFactory pageFactory();

private:
    void ensureMade();

    const OperationalResources& resources_;
    PaidOutCardRefunds& paidOutCardRefunds_;
    SupervisorAuthoriser& supervisors_;
    SystemClock clock_;
    std::shared_ptr<ReprintsGateway> routed_;
    std::unique_ptr<NativePdfReprintPrinter> printer_;
};

} // namespace valtora
