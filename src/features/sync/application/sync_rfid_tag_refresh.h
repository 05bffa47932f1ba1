#pragma once

// The RFID tag refresh the operations flow asks for before it works on tags: waits for the
// engine's run slot, then inside it a full upload followed by a download of rfid_tag only (no
// customer refresh).

#include "features/sync/application/sync_run_slot.h"

#include <QCoro/QCoroTask>

namespace valtora {

class SyncRfidTagRefresh {
public:
    // Borrows the engine's slot; the unit goes with the engine.
    explicit SyncRfidTagRefresh(SyncRunSlot& slot) : slot_(slot) {}

    QCoro::Task<> refresh(SyncDeviceIdentity identity);

private:
    static QCoro::Task<> runTagDownload(SyncRunSlot& slot, SyncDeviceIdentity identity);

    SyncRunSlot& slot_;
};

} // namespace valtora
