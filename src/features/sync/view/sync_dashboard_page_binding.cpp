#include "features/sync/view/sync_dashboard_page_binding.h"

#include "core/support/logging.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/view/sync_dashboard_page.h"
#include "ui/tasks/guarded_action.h"

#include <QPointer>

namespace valtora {

SyncDashboardPage* createSyncDashboardPage(SyncController& controller)
{
    QPointer<SyncController> target(&controller);
    // Not awaited: a run reports through stateChanged and is dropped by the controller while
    // another run holds the engine. A run started here runs to its end even when the page is left;
    // the guard only logs what its own reporting did not catch.
    SyncDashboardActions actions{[target] {
                                     if (target) runGuardedAction(target, target->synchronize(SyncRunMode::normal), logging::sync);
                                 },
                                 [target] {
                                     if (target) runGuardedAction(target, target->backfillDownloads(), logging::sync);
                                 },
                                 [target] {
                                     if (target) runGuardedAction(target, target->downloadPayoutHistory(), logging::sync);
                                 },
                                 [target] {
                                     if (target) runGuardedAction(target, target->downloadIbtHistory(), logging::sync);
                                 }};
    auto* page = new SyncDashboardPage(std::move(actions));
    page->setState(controller.state());
    QObject::connect(&controller, &SyncController::stateChanged, page, &SyncDashboardPage::setState);
    return page;
}

} // namespace valtora
