#pragma once

// The RFID tag refresh the operations flow asks for before it works on tags: waits for the
// engine's run slot, then inside it a full upload followed by a download of rfid_tag only (no
// customer refresh).

#include "features/sync/domain/sync_device_identity.h"

#include <QCoro/QCoroTask>

namespace valtora {

class SyncEngine;

class SyncRfidTagRefresh {
public:
    // The engine owns the unit; both go together.
    explicit SyncRfidTagRefresh(SyncEngine& engine) : engine_(engine) {}

    QCoro::Task<> refresh(SyncDeviceIdentity identity);

private:
    SyncEngine& engine_;
};

} // namespace valtora
