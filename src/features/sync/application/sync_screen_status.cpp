/*
 * Reduces the controller's status to online or offline, remembering the last status that was not
 * syncing so that a run under way does not change the answer.
 */
#include "features/sync/application/sync_screen_status.h"

#include "features/sync/application/sync_controller.h"

namespace valtora {

ExternalSyncState screenSyncState(SyncConnectionStatus status, SyncConnectionStatus lastEnded)
{
    const SyncConnectionStatus shown = status == SyncConnectionStatus::syncing ? lastEnded : status;
    return shown == SyncConnectionStatus::online ? ExternalSyncState::online : ExternalSyncState::offline;
}

// Should the controller already be syncing here, the answer is offline until a state other than
// syncing arrives, as syncing is not online.
SyncControllerScreenStatus::SyncControllerScreenStatus(SyncController& controller, QObject* parent)
    : QObject(parent), controller_(controller), lastEnded_(controller.state().status)
{
    connect(&controller, &SyncController::stateChanged, this, [this](const SyncState& state) {
        if (state.status != SyncConnectionStatus::syncing) lastEnded_ = state.status;
    });
}

QCoro::Task<ExternalSyncState> SyncControllerScreenStatus::currentState()
{
    co_return screenSyncState(controller_.state().status, lastEnded_);
}

} // namespace valtora
