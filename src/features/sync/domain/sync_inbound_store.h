#pragma once

// Where the ERP's change pages land: the per-table download cursors (checkpoints) and the pages
// themselves, each applied together with its checkpoint or not at all.

#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_device_identity.h"

#include <optional>
#include <string>

namespace valtora {

class SyncInboundStore {
public:
    virtual ~SyncInboundStore() = default;

    // The download cursor of the table for the prepared device: "0" for a NULL cursor,
    // "BOOTSTRAP" when the device has no checkpoint row for the table.
    virtual std::string checkpointFor(const std::string& table) = 0;
    virtual void markCheckpointStarted(const std::string& table) = 0;
    virtual void markCheckpointFailed(const std::string& table, const std::string& errorText) = 0;
    // Every checkpoint of the prepared device back to "BOOTSTRAP", counters and times cleared.
    virtual void resetDownloadCheckpoints() = 0;
    // Applies one page of the ERP's changes for the table in one transaction, advancing the
    // table's checkpoint with it. A row with work in hand is marked CONFLICT instead of
    // overwritten.
    virtual void applyChangePage(const std::string& table, const SyncChangePage& page,
                                 const SyncDeviceIdentity& identity, const std::string& runId) = 0;

protected:
    SyncInboundStore() = default;
    SyncInboundStore(const SyncInboundStore&) = default;
    SyncInboundStore& operator=(const SyncInboundStore&) = default;
};

} // namespace valtora
