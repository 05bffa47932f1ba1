#pragma once

// The synchronisation's share of the wiring: the page factory of the dashboard's Synchronization
// section, on the application's one synchronisation controller.

#include "features/dashboard/view/dashboard_services.h"

#include <functional>

namespace valtora {

class SyncController;

class SyncServicesHolder {
public:
    // The controller is asked for when a page is made; it outlives the holder's pages.
    explicit SyncServicesHolder(std::function<SyncController&()> controller);

    // The page of the dashboard's Synchronization section (the status strip opens it too).
    DashboardPageFactory pageFactory();

private:
    std::function<SyncController&()> controller_;
};

} // namespace valtora
