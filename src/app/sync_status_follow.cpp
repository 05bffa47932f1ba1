/*
 * Watches the controller's state changes and, when a run ends, asks the status port and passes the
 * answer to the page's callback. The last status is kept in a shared value, so that only a change
 * into an ended status starts an ask.
 */
#include "app/sync_status_follow.h"

#include "core/support/logging.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/domain/external_sync_status.h"
#include "ui/tasks/guarded_action.h"

#include <QPointer>

#include <memory>
#include <utility>

namespace valtora {

namespace {

bool runEnded(SyncConnectionStatus status)
{
    return status == SyncConnectionStatus::online || status == SyncConnectionStatus::offline ||
           status == SyncConnectionStatus::failed;
}

// Takes everything by value: the page may go while the ERP is asked.
QCoro::Task<> askAndApply(QPointer<QObject> page, ExternalSyncStatusPort* status,
                          std::function<void(ExternalSyncState)> apply)
{
    const ExternalSyncState state = co_await status->currentState();
    // The page may have been destroyed during the await, and apply may point into it, so it is
    // called only while the page lives.
    if (page) apply(state);
}

} // namespace

void followSyncStatus(QObject& page, SyncController& sync, ExternalSyncStatusPort& status,
                      std::function<void(ExternalSyncState)> apply)
{
    // The status last seen: a run's progress reports repeat "syncing", its end comes once.
    auto last = std::make_shared<SyncConnectionStatus>(sync.state().status);
    // The page is the connection's context object, so Qt drops the connection when the page goes.
    QObject::connect(&sync, &SyncController::stateChanged, &page,
                     [target = &page, status = &status, apply = std::move(apply), last](const SyncState& state) {
                         // Stores the new status before the test, so each report is compared with
                         // the one just before. Going online, syncing, syncing, online asks once,
                         // at the last step.
                         const SyncConnectionStatus before = std::exchange(*last, state.status);
                         if (before == state.status || !runEnded(state.status)) return;
                         runGuardedAction(target, askAndApply(QPointer<QObject>(target), status, apply),
                                          logging::sync);
                     });
}

} // namespace valtora
