#pragma once
// The one immutable state the synchronisation controller emits for every step of a run; the
// status strip and the synchronisation page draw themselves from it alone.

#include "features/sync/domain/sync_dashboard_snapshot.h"
#include "features/sync/domain/sync_enums.h"
#include "features/sync/domain/sync_failure.h"
#include "features/sync/domain/sync_run.h"

#include <QMetaType>

#include <optional>

namespace valtora {

struct SyncState {
    SyncConnectionStatus status = SyncConnectionStatus::idle;
    SyncDashboardSnapshot snapshot;
    // The last successful run of any mode.
    std::optional<SyncRunResult> lastResult;
    // The run in flight; none between runs.
    std::optional<SyncRunProgress> progress;
    // Mode of the last successful run.
    SyncRunMode mode = SyncRunMode::normal;
    // The last failure (run or configuration); cleared when a run starts.
    std::optional<SyncFailure> failure;
    std::optional<SyncRunResult> payoutHistoryResult;
    std::optional<SyncFailure> payoutHistoryFailure;
    std::optional<SyncRunResult> ibtHistoryResult;
    std::optional<SyncFailure> ibtHistoryFailure;

    friend bool operator==(const SyncState&, const SyncState&) = default;
};

} // namespace valtora

Q_DECLARE_METATYPE(valtora::SyncState)
