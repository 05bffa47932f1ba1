#pragma once

// The synchronised tables of the operational database: which column holds a row's global
// identity, which way the table machinery moves it, and in which order tables are processed.

#include "features/sync/domain/sync_enums.h"

#include <map>
#include <span>
#include <string_view>
#include <vector>

namespace valtora {

struct SyncEntityConfig {
    std::string_view tableName;
    std::string_view guidColumn;
    SyncEntityDirection direction = SyncEntityDirection::none;
    // Processing order; the source order of the list is not the processing order.
    int order = 0;

    friend bool operator==(const SyncEntityConfig&, const SyncEntityConfig&) = default;
};

// All fifty synchronised tables in their source order.
std::span<const SyncEntityConfig> syncEntityConfigs();

// The same entries indexed by table name.
const std::map<std::string_view, SyncEntityConfig>& syncEntityConfigByTable();

// The entry of a table, or nullptr for a table that is not synchronised.
const SyncEntityConfig* findSyncEntityConfig(std::string_view tableName);

// The table's GUID column; a table that is not synchronised throws SyncStateError
// "Unsupported synchronization table: " followed by the table name.
std::string_view syncGuidColumn(std::string_view tableName);

// Tables the download may write: direction DOWN or BOTH, but never customer or the invoice tables.
bool syncEntityAllowsDownload(const SyncEntityConfig& entity);

// Tables whose rows are uploaded: direction UP or BOTH, but never customer.
bool syncEntityAllowsUpload(const SyncEntityConfig& entity);

// The download-allowed tables sorted by processing order: the order a run downloads in.
std::vector<std::string_view> syncDownloadTableNames();

} // namespace valtora
