/*
 * Waits for the engine's slot, then makes one run inside it that downloads rfid_tag.
 */
#include "features/sync/application/sync_rfid_tag_refresh.h"

#include <utility>

namespace valtora {

QCoro::Task<> SyncRfidTagRefresh::refresh(SyncDeviceIdentity identity)
{
    SyncRunSlot& slot = slot_;
    // Captures the slot, not this unit, so the body reads no member after the wait.
    co_await slot.holdSlot([&slot, identity]() -> QCoro::Task<> { return runTagDownload(slot, identity); });
}

QCoro::Task<> SyncRfidTagRefresh::runTagDownload(SyncRunSlot& slot, SyncDeviceIdentity identity)
{
    co_await slot.run(std::move(identity), SyncRunOptions::downloadOnly("rfid_tag"));
}

} // namespace valtora
