#include "features/sync/view/sync_dashboard_page_binding.h"

#include "features/sync/application/sync_controller.h"
#include "features/sync/view/sync_dashboard_page.h"

#include <QPointer>

namespace valtora {

SyncDashboardPage* createSyncDashboardPage(SyncController& controller)
{
    QPointer<SyncController> target(&controller);
    // Not awaited: a run reports only through stateChanged, never fails, and is dropped by the
    // controller while another run holds the engine. A run started here runs to its end even when
    // the page is left.
    SyncDashboardActions actions{[target] {
                                     if (target) target->synchronize(SyncRunMode::normal);
                                 },
                                 [target] {
                                     if (target) target->backfillDownloads();
                                 },
                                 [target] {
                                     if (target) target->downloadPayoutHistory();
                                 },
                                 [target] {
                                     if (target) target->downloadIbtHistory();
                                 }};
    auto* page = new SyncDashboardPage(std::move(actions));
    page->setState(controller.state());
    QObject::connect(&controller, &SyncController::stateChanged, page, &SyncDashboardPage::setState);
    return page;
}

} // namespace valtora
