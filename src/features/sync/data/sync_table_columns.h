#pragma once

// The columns of a local table as the download writes them: which names exist and which are
// declared BLOB (only there does a "\x..." text become bytes), and the ordered column values of one
// row write.

#include "core/database/sqlite.h"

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

} // namespace valtora
