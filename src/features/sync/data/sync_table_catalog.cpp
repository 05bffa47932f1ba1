/*
 * Keeps the column list of each table asked about and drops all lists when SQLite's schema version
 * changes. Table lookups go through columns, which first calls checkSchemaVersion; that queries
 * the version once and then trusts it until startOperation clears the flag.
 */
#include "features/sync/data/sync_table_catalog.h"

#include <algorithm>

namespace valtora {

void SyncTableCatalog::checkSchemaVersion()
{
    if (!connection_.isOpen()) {
        // Nothing kept may outlive the connection; preparing fails as it does for every caller.
        schemaVersion_.reset();
        connection_.prepare("PRAGMA schema_version");
    }
    if (checked_) return;
    if (!schemaVersion_) schemaVersion_ = connection_.prepare("PRAGMA schema_version");
    const auto rows = schemaVersion_->query();
    const auto version = rows.empty() ? std::optional<std::int64_t>() : rows.front().at(0).toInt64();
    // An unreadable version counts as a change. So does the first check, which raises the
    // generation from 0 to 1.
    if (!version || version != seenVersion_) {
        columns_.clear();
        ++generation_;
    }
    seenVersion_ = version;
    // Set last, so that a query that throws leaves the check to be repeated.
    checked_ = true;
}

std::uint64_t SyncTableCatalog::generation()
{
    checkSchemaVersion();
    return generation_;
}

const std::vector<std::string>& SyncTableCatalog::columns(std::string_view table)
{
    checkSchemaVersion();
    if (const auto it = columns_.find(table); it != columns_.end()) return it->second;
    std::vector<std::string> names;
    for (const auto& row : connection_.query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table})) {
        names.push_back(row["name"].text());
    }
    // A missing table is remembered as an empty list too. The returned reference holds until a
    // later check clears the map.
    return columns_.emplace(std::string(table), std::move(names)).first->second;
}

bool SyncTableCatalog::exists(std::string_view table)
{
    return !columns(table).empty();
}

bool SyncTableCatalog::hasColumn(std::string_view table, std::string_view column)
{
    const auto& names = columns(table);
    return std::find(names.begin(), names.end(), column) != names.end();
}

} // namespace valtora
