#pragma once

// The registered terminal as synchronisation knows it: its identity (device, branch, terminal row)
// and terminal number, derived from the config and branch_terminal rows and recorded in
// device_info, with the download checkpoints seeded for it. Every other part of the store asks it
// for the identity it works under.

#include "core/database/sqlite.h"
#include "features/sync/data/sync_clock_text.h"
#include "features/sync/data/sync_runtime_config.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_device_registry.h"

#include <cstdint>
#include <optional>

namespace valtora {

class SqliteSyncDevice final : public SyncDeviceRegistry {
public:
    SqliteSyncDevice(sqlite::Connection& connection, SyncRuntimeConfig config, const Clock& clock);

    // Derives the identity from the config row and the branch_terminal row (branch id, row id),
    // records the device in device_info and seeds the download checkpoints, all in one
    // transaction; the identity and terminal number are kept only when it commits. A config row
    // that does not match, or a blank device id, throws SyncStateError before anything is written.
    SyncDeviceIdentity prepareIdentity(std::int64_t branchId, std::int64_t terminalId) override;
    // SyncStateError "The sync device is not prepared." until an identity is kept.
    const SyncDeviceIdentity& requiredIdentity() const override;
    // SyncStateError "The sync terminal is not prepared." until prepareIdentity has succeeded.
    std::int64_t requiredTerminalNo() const;
    // The identity kept, if any.
    const std::optional<SyncDeviceIdentity>& identity() const { return identity_; }
    // Keeps the identity a run works under as the current one.
    void keep(const SyncDeviceIdentity& identity) { identity_ = identity; }

private:
    sqlite::Connection& connection_;
    SyncRuntimeConfig config_;
    SyncClockText clockText_;
    std::optional<SyncDeviceIdentity> identity_;
    std::optional<std::int64_t> terminalNo_;
};

} // namespace valtora
