/*
 * Builds a ServerChange from loose values and groups changes into a SyncChangePage, so a test
 * spells out just the fields it is about.
 */
#pragma once

// Downloaded changes and pages as the synchronisation API hands them to the store.

#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_readiness.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace valtora::test {

// Left at their defaults, two changes share cursor "c1" and server version 1; pass both when order
// or version matters.
inline ServerChange inboundChange(std::string table, std::string guid, nlohmann::ordered_json payload,
                                  std::int64_t serverVersion = 1, SyncOperation operation = SyncOperation::update,
                                  std::string cursor = "c1")
{
    ServerChange change;
    change.cursor = std::move(cursor);
    change.tableName = std::move(table);
    change.recordGuid = std::move(guid);
    change.operation = operation;
    change.payload = std::move(payload);
    change.serverVersion = serverVersion;
    return change;
}

// nextCursor is stored as given and never derived from the changes, so the caller keeps the two
// consistent.
inline SyncChangePage inboundPage(std::string nextCursor, std::vector<ServerChange> changes, bool hasMore = false)
{
    SyncChangePage page;
    page.nextCursor = std::move(nextCursor);
    page.hasMore = hasMore;
    page.changes = std::move(changes);
    return page;
}

} // namespace valtora::test
