#pragma once

// Which tables and columns the operational database has, read once per store operation. The
// store adapts to older and trimmed schemas (a missing child table, a line table without
// vat_perc) instead of assuming the current one.

#include "core/database/sqlite.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace valtora {

class SyncTableCatalog {
public:
    explicit SyncTableCatalog(sqlite::Connection& connection) : connection_(connection) {}

    bool exists(std::string_view table);
    // The columns in table order; empty for a table that does not exist.
    const std::vector<std::string>& columns(std::string_view table);
    bool hasColumn(std::string_view table, std::string_view column);
    // Forgets what was read, so that the next operation sees schema changes.
    void clear() { columns_.clear(); }

private:
    sqlite::Connection& connection_;
    std::map<std::string, std::vector<std::string>, std::less<>> columns_;
};

} // namespace valtora
