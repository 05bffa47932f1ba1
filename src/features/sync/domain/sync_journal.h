#pragma once

// The run journal of synchronisation, as the steps of a run write to it: one entry per step of a
// run (started, succeeded, failed), under the run's id.

#include "features/sync/domain/sync_enums.h"

#include <optional>
#include <string>

namespace valtora {

class SyncJournal {
public:
    virtual ~SyncJournal() = default;

    // One run entry; a SUCCESS entry that updates freshness also moves the device's last
    // successful synchronisation time.
    virtual void recordRun(SyncDirection direction, const std::string& message, const std::string& runId,
                           SyncLogStatus status, const std::optional<std::string>& tableName = std::nullopt,
                           bool updatesSyncFreshness = true) = 0;

protected:
    SyncJournal() = default;
    SyncJournal(const SyncJournal&) = default;
    SyncJournal& operator=(const SyncJournal&) = default;
};

} // namespace valtora
