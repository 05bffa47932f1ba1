#pragma once

// The counts the synchronisation dashboard shows, read afresh on every call.

#include "features/sync/domain/sync_dashboard_snapshot.h"

namespace valtora {

class SyncDashboardSource {
public:
    virtual ~SyncDashboardSource() = default;

    virtual SyncDashboardSnapshot dashboardSnapshot() = 0;

protected:
    SyncDashboardSource() = default;
    SyncDashboardSource(const SyncDashboardSource&) = default;
    SyncDashboardSource& operator=(const SyncDashboardSource&) = default;
};

} // namespace valtora
