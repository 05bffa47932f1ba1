#pragma once

// What the ERP sends down: inbound rows (ServerChange) and pages of them (SyncChangePage), read
// strictly enough that a malformed answer fails here rather than reaching the store.

#include "features/sync/domain/sync_enums.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace valtora {

// One row as the ERP sends it: its table, GUID, what happened to it, the row's columns by name
// and the ERP's version of it.
struct ServerChange {
    std::string cursor;
    std::string tableName;
    std::string recordGuid;
    SyncOperation operation = SyncOperation::update;
    // Always an object.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    std::int64_t serverVersion = 0;

    // cursor must be present (any non-null value, kept as its text form); tableName, recordGuid
    // and operation must be texts, the operation one of the three wire texts; payload must be an
    // object; serverVersion must be a number (truncated). Anything else throws SyncFormatError.
    static ServerChange fromJson(const nlohmann::ordered_json& json);
    // The same reading, taking the payload over from the parsed answer instead of copying it.
    static ServerChange fromJson(nlohmann::ordered_json&& json);

    friend bool operator==(const ServerChange&, const ServerChange&) = default;
};

// One page of rows with the cursor to ask from next. It also carries history pages and, for
// customer snapshots, a page the engine makes itself.
struct SyncChangePage {
    std::string nextCursor;
    bool hasMore = false;
    std::vector<ServerChange> changes;

    friend bool operator==(const SyncChangePage&, const SyncChangePage&) = default;
};

} // namespace valtora
