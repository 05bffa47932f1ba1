/*
 * Reads the columns of local tables and builds the SQL conditions that limit a synchronised
 * table's rows to one terminal. rowScope chooses between a table's own conditions and those of its
 * root table; both ways lead through scopeCondition, which joins what scopePredicates finds.
 * Conditions follow the columns the catalogue reports, so a column absent from the local schema
 * drops its condition instead of breaking the statement. The numbers are written into the text,
 * which leaves the caller no parameters to bind.
 */
#include "features/sync/data/sync_schema.h"

#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_procedure_config.h"

#include <algorithm>
#include <cctype>

namespace valtora {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

} // namespace

std::string SyncSchema::identifier(std::string_view name)
{
    return syncsql::identifier(name);
}

std::string SyncSchema::guidColumn(std::string_view table)
{
    return std::string(syncGuidColumn(table));
}

std::vector<std::string> SyncSchema::entityNames()
{
    std::vector<std::string> names;
    for (auto name : syncDownloadTableNames())
        names.emplace_back(name);
    return names;
}

SyncTableColumns SyncSchema::tableColumns(sqlite::Connection& connection, const std::string& table)
{
    SyncTableColumns columns;
    auto statement = connection.prepare("SELECT \"name\", \"type\" FROM pragma_table_info(?)");
    statement.bind(1, table);
    while (statement.step()) {
        auto name = statement.column(0).toText().value_or(std::string());
        std::string type = statement.column(1).toText().value_or(std::string());
        // The declared type is upper-cased so that "blob" and "LONGBLOB" both match below. The
        // unsigned char parameter matters, since toupper is undefined for negative values.
        std::transform(type.begin(), type.end(), type.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // Has to come before the next insert, which moves the name away.
        if (type.find("BLOB") != std::string::npos) columns.blobs.insert(name);
        columns.names.insert(std::move(name));
    }
    return columns;
}

std::set<std::string, std::less<>> SyncSchema::businessColumns(sqlite::Connection& connection, const std::string& table)
{
    // Called only for its check: an unsafe name throws before any query runs.
    identifier(table);
    return tableColumns(connection, table).names;
}

bool SyncSchema::tableExists(sqlite::Connection& connection, const std::string& table)
{
    return !connection.query("SELECT 1 FROM sqlite_master WHERE \"type\" = 'table' AND \"name\" = ? LIMIT 1", {table})
                .empty();
}

std::vector<std::string> SyncSchema::scopePredicates(std::string_view alias, std::string_view table,
                                                     const SyncDeviceIdentity& identity)
{
    const std::string prefix = identifier(alias) + ".";
    std::vector<std::string> predicates;
    // This table holds the terminals themselves, so the terminal is matched by its row id.
    if (table == "branch_terminal") {
        predicates.push_back(prefix + "\"id\" = " + std::to_string(identity.terminalId));
    }
    if (catalog_.hasColumn(table, "branch_id")) {
        predicates.push_back(prefix + "\"branch_id\" = " + std::to_string(identity.branchId));
    }
    if (catalog_.hasColumn(table, "terminal_no")) {
        // The "terminal" column is used only where "terminal_no" is absent, so a table with both
        // gets one terminal condition.
        predicates.push_back(prefix + "\"terminal_no\" = " + std::to_string(terminalNo_()));
    } else if (catalog_.hasColumn(table, "terminal")) {
        predicates.push_back(prefix + "\"terminal\" = " + std::to_string(terminalNo_()));
    }
    return predicates;
}

std::string SyncSchema::scopeCondition(std::string_view alias, std::string_view table,
                                       const SyncDeviceIdentity& identity)
{
    const auto predicates = scopePredicates(alias, table, identity);
    // With alias "row", branch 3 and terminal 2 the result is ("row"."branch_id" = 3 AND
    // "row"."terminal_no" = 2). The parentheses keep it whole inside a larger condition.
    return predicates.empty() ? std::string("1") : "(" + joined(predicates, " AND ") + ")";
}

std::string SyncSchema::rowScope(const SyncEntityConfig& entity, const SyncDeviceIdentity& identity)
{
    const auto* procedure = findSyncProcedureBySourceTable(entity.tableName);
    // A procedure's root table, and a table that belongs to no procedure, skip this branch and are
    // scoped by their own columns.
    if (procedure && procedure->rootTable != entity.tableName) {
        const auto* key = findSyncChildKey(entity.tableName);
        // Without a key to the root, or without the root table, a child row cannot be tied to this
        // terminal, so the condition matches nothing.
        if (!key || !catalog_.exists(procedure->rootTable)) return "0";
        // The enclosing query must name the child table "row", because the subquery refers to it
        // by that alias.
        return "EXISTS (SELECT 1 FROM " + identifier(procedure->rootTable) + " AS \"root\" WHERE \"root\"." +
               identifier(key->rootColumn) + " = \"row\"." + identifier(key->childColumn) + " AND " +
               scopeCondition("root", procedure->rootTable, identity) + ")";
    }
    return scopeCondition("row", entity.tableName, identity);
}

} // namespace valtora
