#pragma once

// Reading sync_queue rows: a row as the queued item it holds, and ids in lists for json_each.

#include "core/database/sqlite.h"
#include "features/sync/domain/sync_queue_item.h"

#include <cstdint>
#include <string>
#include <vector>

namespace valtora {

// Reads one sync_queue row (all columns); malformed payloads, commands and operations throw
// SyncFormatError.
SyncQueueItem readSyncQueueItem(const sqlite::Row& row);

// The ids as JSON lists of at most 500, each for one "IN (SELECT "value" FROM json_each(?))".
std::vector<std::string> syncQueueIdLists(const std::vector<std::int64_t>& ids);

} // namespace valtora
