#pragma once

// The dashboard's counts: what waits to go up, what failed or conflicts, how many download tables
// have a cursor, the last successful synchronisation and the latest error. Queue items and rows are
// counted separately and the larger count is shown, because one failed command usually stands for
// several failed rows of the same document.

#include "core/database/sqlite.h"
#include "features/sync/data/sqlite_sync_device.h"
#include "features/sync/data/sync_schema.h"
#include "features/sync/data/sync_table_catalog.h"
#include "features/sync/domain/sync_dashboard_source.h"

#include <string>

namespace valtora {

class SqliteSyncDashboard final : public SyncDashboardSource {
public:
    SqliteSyncDashboard(sqlite::Connection& connection, const SqliteSyncDevice& device);

    SyncDashboardSnapshot dashboardSnapshot() override;
    // The scope the counts of the table's rows use (SyncSchema::rowScope), read afresh.
    std::string scopePredicate(const SyncEntityConfig& entity, const SyncDeviceIdentity& identity);

private:
    sqlite::Connection& connection_;
    const SqliteSyncDevice& device_;
    // The tables' columns, read once per snapshot.
    SyncTableCatalog catalog_;
    SyncSchema schema_;
};

} // namespace valtora
