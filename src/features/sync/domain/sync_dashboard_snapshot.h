#pragma once
// What waits to go up, what failed or conflicts, how far the downloads have come and when the
// terminal last synchronised: the counts the status strip and the synchronisation page show.

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>

namespace valtora {

struct SyncDashboardSnapshot {
    std::int64_t queuedOperations = 0;
    std::int64_t pendingRows = 0;
    std::int64_t failedCount = 0;
    std::int64_t conflictCount = 0;
    std::int64_t downloadTableCount = 0;
    std::int64_t checkpointCount = 0;
    // UTC.
    std::optional<QDateTime> lastSuccessfulSyncAt;
    std::optional<std::string> errorMessage;

    bool needsAttention() const { return failedCount > 0 || conflictCount > 0; }

    friend bool operator==(const SyncDashboardSnapshot&, const SyncDashboardSnapshot&) = default;
};

} // namespace valtora
