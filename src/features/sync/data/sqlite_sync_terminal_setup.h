#pragma once

// The terminal setup catalogue: before a terminal is registered it has no identity to download
// with, yet registration must offer the ERP's branches and terminals. The catalogue (companies,
// branches, currencies, branch terminals) is written in one transaction by rules of its own: the
// ERP's ids become local ids, a row is found by GUID or by id, and whatever the terminal held is
// overwritten, because nothing local can be worth keeping before registration.

#include "core/database/sqlite.h"
#include "features/sync/data/sync_clock_text.h"
#include "features/sync/data/sync_statement_cache.h"
#include "features/sync/data/sync_table_columns.h"
#include "features/sync/domain/sync_terminal_setup.h"

#include <string>
#include <vector>

namespace valtora {

class SqliteSyncTerminalSetup final : public SyncTerminalSetup {
public:
    SqliteSyncTerminalSetup(sqlite::Connection& connection, const Clock& clock);

    void applyTerminalBootstrap(const std::string& deviceId, const std::vector<ServerChange>& changes) override;
    // One catalogue row, inside the transaction of applyTerminalBootstrap: found by GUID or by id,
    // updated or inserted with the ERP's id, SYNCED whatever local work it held.
    void applyTerminalBootstrapChange(const ServerChange& change);

private:
    void applyTerminalBootstrapChange(SyncStatementCache& statements, const SyncTableColumns& columns,
                                      const ServerChange& change);

    sqlite::Connection& connection_;
    SyncClockText clockText_;
};

} // namespace valtora
