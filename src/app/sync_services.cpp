/*
 * Makes synchronisation pages on a controller fetched through a stored function at each page's
 * making, so the holder must outlive its factory.
 */
#include "app/sync_services.h"

#include "features/sync/view/sync_dashboard_page.h"
#include "features/sync/view/sync_dashboard_page_binding.h"

namespace valtora {

SyncServicesHolder::SyncServicesHolder(std::function<SyncController&()> controller) : controller_(std::move(controller))
{
}

DashboardPageFactory SyncServicesHolder::pageFactory()
{
    return [this](const DashboardPageContext&) -> QWidget* { return createSyncDashboardPage(controller_()); };
}

} // namespace valtora
