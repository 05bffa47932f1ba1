#pragma once

// Which tables and columns the operational database has. The store adapts to older and trimmed
// schemas (a missing child table, a line table without vat_perc) instead of assuming the current
// one. What was read stays known for as long as the schema version stays the same: every store
// operation starts by having it compared again, so the next operation sees any schema change.

#include "core/database/sqlite.h"

#include <cstdint>
#include <map>
#include <optional>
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
    // Starts an operation: the first read after it compares the schema version with the one last
    // seen, and forgets what was read when it differs.
    void startOperation() { checked_ = false; }
    // Counts the schema changes seen so far (checked as above): whatever else is learned of the
    // schema, or prepared against it, holds while the count stays the same.
    std::uint64_t generation();

private:
    void checkSchemaVersion();

    sqlite::Connection& connection_;
    std::optional<sqlite::Statement> schemaVersion_;
    std::optional<std::int64_t> seenVersion_;
    bool checked_ = false;
    std::uint64_t generation_ = 0;
    std::map<std::string, std::vector<std::string>, std::less<>> columns_;
};

} // namespace valtora
