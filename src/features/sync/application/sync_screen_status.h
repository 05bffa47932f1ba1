#pragma once

// The synchronisation status the status strip shows, as the money screens read it: a screen says
// online exactly when the strip does, so the two never contradict each other. The ERP's own check
// before an online operation stays ApiExternalSyncStatus's; this one answers what the screen shows.

#include "features/sync/domain/external_sync_status.h"
#include "features/sync/domain/sync_state.h"

#include <QObject>

namespace valtora {

class SyncController;

// The screen's state for a strip status: online for online, offline for everything else. A status
// of a run under way (syncing) is no answer of its own: `lastEnded` is what the run before left.
ExternalSyncState screenSyncState(SyncConnectionStatus status, SyncConnectionStatus lastEnded);

// Answers from the controller the strip is bound to; while a run is under way, what the run before
// it left. The controller must outlive it.
class SyncControllerScreenStatus final : public QObject, public ExternalSyncStatusPort {
    Q_OBJECT

public:
    explicit SyncControllerScreenStatus(SyncController& controller, QObject* parent = nullptr);

    QCoro::Task<ExternalSyncState> currentState() override;

private:
    SyncController& controller_;
    SyncConnectionStatus lastEnded_;
};

} // namespace valtora
