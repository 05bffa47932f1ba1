#pragma once

// The registered terminal's synchronisation identity, as the engine and the controller ask for it.

#include "features/sync/domain/sync_device_identity.h"

#include <cstdint>

namespace valtora {

class SyncDeviceRegistry {
public:
    virtual ~SyncDeviceRegistry() = default;

    // The identity of the terminal of that branch and terminal row, recorded for synchronisation;
    // SyncStateError when the terminal's configuration does not match.
    virtual SyncDeviceIdentity prepareIdentity(std::int64_t branchId, std::int64_t terminalId) = 0;
    // The identity kept; SyncStateError "The sync device is not prepared." before there is one.
    virtual const SyncDeviceIdentity& requiredIdentity() const = 0;

protected:
    SyncDeviceRegistry() = default;
    SyncDeviceRegistry(const SyncDeviceRegistry&) = default;
    SyncDeviceRegistry& operator=(const SyncDeviceRegistry&) = default;
};

} // namespace valtora
