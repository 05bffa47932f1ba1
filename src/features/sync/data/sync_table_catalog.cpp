#include "features/sync/data/sync_table_catalog.h"

#include <algorithm>

namespace valtora {

const std::vector<std::string>& SyncTableCatalog::columns(std::string_view table)
{
    if (const auto it = columns_.find(table); it != columns_.end()) return it->second;
    std::vector<std::string> names;
    for (const auto& row : connection_.query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table})) {
        names.push_back(row["name"].text());
    }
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
