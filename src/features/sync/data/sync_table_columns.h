#pragma once

// The columns of a local table as the download writes them: which names exist and which are
// declared BLOB (only there does a "\x..." text become bytes), and the ordered column values of one
// row write. Also the fixed column sets that uploads and downloads must treat alike.

#include "core/database/sqlite.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valtora {

struct SyncTableColumns {
    std::set<std::string, std::less<>> names;
    // Columns whose declared type names BLOB.
    std::set<std::string, std::less<>> blobs;

    bool has(std::string_view column) const { return names.find(column) != names.end(); }
    bool isBlob(std::string_view column) const { return blobs.find(column) != blobs.end(); }
    bool empty() const { return names.empty(); }
};

// Column names with their values, in the order they are written.
using SyncColumnValues = std::vector<std::pair<std::string, sqlite::Value>>;

// The synchronisation bookkeeping columns: the terminal keeps them itself, so they are neither
// uploaded nor taken from a downloaded payload.
inline bool isSyncColumn(std::string_view column)
{
    static constexpr std::array<std::string_view, 8> names{
        "sync_status",    "sync_version",         "server_version", "last_modified_source",
        "last_synced_at", "last_sync_attempt_at", "sync_attempts",  "sync_error",
    };
    return std::find(names.begin(), names.end(), column) != names.end();
}

// Columns that hold JSON as text: uploaded as the JSON they hold, downloaded objects stored as text.
inline bool isJsonTextColumn(std::string_view column)
{
    return column == "jparams" || column == "sub_branches";
}

} // namespace valtora
