#pragma once

// What every part of the synchronisation store asks of the operational schema: safe identifiers,
// the GUID column and directions of a synchronised table, the columns a local table has, and the
// predicates that keep a table's rows to this terminal.

#include "core/database/sqlite.h"
#include "features/sync/data/sync_table_catalog.h"
#include "features/sync/data/sync_table_columns.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_entity_config.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace valtora {

class SyncSchema {
public:
    // The catalogue is the caller's (it decides when to forget what was read); the terminal number
    // of the scope predicates is asked of `terminalNo` when a table has a terminal column.
    SyncSchema(SyncTableCatalog& catalog, std::function<std::int64_t()> terminalNo)
        : catalog_(catalog), terminalNo_(std::move(terminalNo))
    {
    }

    // Checks the name against ^[a-z_][a-z0-9_]*$ and double-quotes it (SyncArgumentError
    // "Unsafe SQL identifier" otherwise).
    static std::string identifier(std::string_view name);
    // The table's GUID column; an unknown table throws SyncStateError
    // "Unsupported synchronization table: <table>".
    static std::string guidColumn(std::string_view table);
    static bool allowsDownload(const SyncEntityConfig& entity) { return syncEntityAllowsDownload(entity); }
    static bool allowsUpload(const SyncEntityConfig& entity) { return syncEntityAllowsUpload(entity); }
    // The download-allowed tables by processing order.
    static std::vector<std::string> entityNames();

    // The columns of a local table (PRAGMA table_info): all of them, and those declared BLOB.
    static SyncTableColumns tableColumns(sqlite::Connection& connection, const std::string& table);
    // The names of every column of the local table, identity, GUID, audit and synchronisation
    // columns included; empty for a table that does not exist.
    static std::set<std::string, std::less<>> businessColumns(sqlite::Connection& connection, const std::string& table);
    static bool tableExists(sqlite::Connection& connection, const std::string& table);

    // Conditions that keep a table's rows to this terminal (alias.column = literal), joined by AND
    // by the caller; empty when the table has none of the scope columns.
    std::vector<std::string> scopePredicates(std::string_view alias, std::string_view table,
                                             const SyncDeviceIdentity& identity);
    // The same joined: "(a AND b)", or "1" when there are none.
    std::string scopeCondition(std::string_view alias, std::string_view table, const SyncDeviceIdentity& identity);
    // The scope of claim recovery and dashboard counts on alias "row": a child table through its
    // root's scope, every other table through its own.
    std::string rowScope(const SyncEntityConfig& entity, const SyncDeviceIdentity& identity);

private:
    SyncTableCatalog& catalog_;
    std::function<std::int64_t()> terminalNo_;
};

} // namespace valtora
