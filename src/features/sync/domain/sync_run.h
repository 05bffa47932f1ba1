#pragma once
// What one synchronisation run reports: its counts when it ends, and where it stands while it runs.

#include "features/sync/domain/sync_enums.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace valtora {

struct SyncRunResult {
    // Commands the ERP acknowledged SYNCED.
    std::int64_t uploaded = 0;
    // Rows downloaded (change pages, customer snapshots, history pages).
    std::int64_t downloaded = 0;
    // Commands the ERP acknowledged CONFLICT.
    std::int64_t conflicts = 0;

    friend bool operator==(const SyncRunResult&, const SyncRunResult&) = default;
};

// preparing: once at the start, nothing counted. uploading: before each claimed batch is sent,
// processed = commands acknowledged SYNCED so far, batchSize = commands in this batch.
// downloading: before each change page is requested, tableName set, processed = rows downloaded
// so far in this run, batchSize = the page size.
struct SyncRunProgress {
    SyncRunPhase phase = SyncRunPhase::preparing;
    SyncRunMode mode = SyncRunMode::normal;
    std::optional<std::string> tableName;
    std::int64_t processed = 0;
    std::int64_t batchSize = 0;

    friend bool operator==(const SyncRunProgress&, const SyncRunProgress&) = default;
};

using SyncProgressCallback = std::function<void(const SyncRunProgress&)>;

} // namespace valtora
