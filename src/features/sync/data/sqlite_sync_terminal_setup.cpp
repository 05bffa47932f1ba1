/*
 * Validates a terminal setup response as a whole, then writes its rows table by table. The batch
 * method sorts the changes into one list per allowed table and refuses the response before any
 * lock is taken if a table or operation is not allowed or a required table is empty. Inside one
 * immediate transaction, each change then goes through the per-row method, which finds the local
 * row, filters the payload, forces id and GUID, adds the sync columns and hands the result to the
 * inbound store's writer. Failures at any stage are thrown as exceptions.
 */
#include "features/sync/data/sqlite_sync_terminal_setup.h"

#include "features/sync/data/sqlite_sync_inbound_store.h"
#include "features/sync/data/sync_schema.h"

#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <array>

namespace valtora {

using syncsql::identifier;

namespace {

// The order is significant: tables are written in this sequence, and the required-table check
// below addresses branch as 1 and branch_terminal as 3. Reordering the list means changing those
// positions too.
constexpr std::array<std::string_view, 4> setupTables{"company", "branch", "curr_code", "branch_terminal"};

// Local choices the catalogue must not undo: who manages a branch and its parent (their rows may
// not be on the terminal yet), and the terminal's default tender.
bool neverWritten(std::string_view table, std::string_view column)
{
    if (table == "branch") return column == "employee_id" || column == "parent_branch";
    if (table == "branch_terminal") return column == "pay_type_id";
    return false;
}

} // namespace

SqliteSyncTerminalSetup::SqliteSyncTerminalSetup(sqlite::Connection& connection, const Clock& clock)
    : connection_(connection), clockText_(clock)
{
}

void SqliteSyncTerminalSetup::applyTerminalBootstrap(const std::string& deviceId, const std::vector<ServerChange>& changes)
{
    if (syncsql::trim(deviceId).empty()) throw SyncArgumentError("deviceId: The device identity is required.");

    // Holds pointers into the caller's changes, which must outlive the transaction below. Within a
    // table the order of arrival is kept.
    std::array<std::vector<const ServerChange*>, setupTables.size()> byTable;
    for (const auto& change : changes) {
        const auto table = std::find(setupTables.begin(), setupTables.end(), change.tableName);
        if (table == setupTables.end()) {
            throw SyncStateError("The terminal setup response included disallowed table " + change.tableName + ".");
        }
        if (change.operation == SyncOperation::remove) {
            throw SyncStateError("The terminal setup response cannot delete " + change.tableName + ".");
        }
        byTable[static_cast<std::size_t>(table - setupTables.begin())].push_back(&change);
    }
    // Companies and currencies may be absent; a branch and a branch terminal may not.
    if (byTable[1].empty() || byTable[3].empty()) {
        throw SyncStateError("The ERP returned no selectable branches or branch terminals.");
    }

    connection_.immediateTransaction([&] {
        SyncStatementCache statements(connection_);
        for (std::size_t i = 0; i < setupTables.size(); ++i) {
            const std::string table(setupTables[i]);
            // Checked for each of the four tables, even one the response has no rows for.
            if (!SyncSchema::tableExists(connection_, table)) {
                throw SyncStateError("The local terminal setup table " + table + " is unavailable.");
            }
            // Columns are read once per table and the statement cache is shared by the whole
            // batch, so rows do not repeat that work.
            const SyncTableColumns columns = SyncSchema::tableColumns(connection_, table);
            for (const auto* change : byTable[i])
                applyTerminalBootstrapChange(statements, columns, *change);
        }
    });
}

// Opens no transaction itself, and reads the columns and builds a statement cache for this single
// row.
void SqliteSyncTerminalSetup::applyTerminalBootstrapChange(const ServerChange& change)
{
    SyncStatementCache statements(connection_);
    applyTerminalBootstrapChange(statements, SyncSchema::tableColumns(connection_, change.tableName), change);
}

void SqliteSyncTerminalSetup::applyTerminalBootstrapChange(SyncStatementCache& statements, const SyncTableColumns& columns,
                                                   const ServerChange& change)
{
    const std::string& table = change.tableName;
    const auto* entity = findSyncEntityConfig(table);
    if (!entity || !syncEntityAllowsDownload(*entity)) {
        throw SyncStateError("Inbound synchronization is disabled for " + table + ".");
    }
    const auto erpId = jsonNullableInt(jsonMember(change.payload, "id"));
    if (!erpId || *erpId <= 0 || syncsql::trim(change.recordGuid).empty()) {
        throw SyncStateError("The ERP returned an invalid " + table + " terminal setup record.");
    }
    const std::string guidColumn(entity->guidColumn);
    const std::string quotedTable = identifier(table);
    const std::string guid = identifier(guidColumn);

    // Either key may match. With ERP id 7 and GUID B, a local row 7 with GUID A is found by id and
    // takes GUID B; if a local row 9 already holds GUID B, two rows match and the change is
    // refused.
    auto& lookup = statements.get("SELECT \"id\" FROM " + quotedTable + " WHERE " + guid + " = ?1 OR \"id\" = ?2 " +
                                  "ORDER BY CASE WHEN " + guid + " = ?1 THEN 0 ELSE 1 END");
    const auto found = lookup.query({change.recordGuid, static_cast<long long>(*erpId)});
    if (found.size() > 1) throw SyncStateError("The local " + table + " catalog has conflicting ID and GUID rows.");

    SyncColumnValues values;
    // Payload keys without a local column are dropped, and so are sync columns, whose values are
    // set further down.
    for (const auto& [key, value] : change.payload.items()) {
        if (!columns.has(key) || isSyncColumn(key) || neverWritten(table, key)) continue;
        values.emplace_back(key, SqliteSyncInboundStore::sqliteValue(value, isJsonTextColumn(key), columns.isBlob(key)));
    }
    // The id and GUID written must be the ones checked and looked up above, so they replace
    // whatever the payload carries and are appended if it has none.
    bool idSet = false;
    bool guidSet = false;
    for (auto& entry : values) {
        if (entry.first == "id") {
            entry.second = static_cast<long long>(*erpId);
            idSet = true;
        } else if (entry.first == guidColumn) {
            entry.second = change.recordGuid;
            guidSet = true;
        }
    }
    if (!idSet) values.emplace_back("id", static_cast<long long>(*erpId));
    if (!guidSet) values.emplace_back(guidColumn, change.recordGuid);

    // Runs before the sync columns are added, so they cannot count as content. A branch with only
    // an id, a GUID and an employee_id fails, since employee_id was already filtered out.
    const bool hasBusinessValue = std::any_of(values.begin(), values.end(), [&](const auto& entry) {
        return !entry.second.isNull() && entry.first != "id" && entry.first != guidColumn &&
               !SqliteSyncInboundStore::isAuditColumn(entry.first);
    });
    if (!hasBusinessValue) {
        throw SyncStateError("Terminal setup " + table + " record " + change.recordGuid +
                             " contains no non-null business values.");
    }

    // A sync column the table does not have is skipped.
    const auto addSync = [&](const char* name, sqlite::Value value) {
        if (columns.has(name)) values.emplace_back(name, std::move(value));
    };
    addSync("sync_status", "SYNCED");
    addSync("server_version", static_cast<long long>(change.serverVersion));
    addSync("last_modified_source", "SYNC");
    addSync("last_synced_at", clockText_.isoNow());
    addSync("sync_error", sqlite::Value());

    // Passes the id the row holds now, which can differ from the ERP's id among the values; no id
    // means no local row was found.
    SqliteSyncInboundStore::writeSyncedRow(statements, table, std::move(values),
                   found.empty() ? std::nullopt : syncsql::asNullableInt(found.front().at(0)));
}

} // namespace valtora
