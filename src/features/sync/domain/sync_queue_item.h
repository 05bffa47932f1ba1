#pragma once

// One sync_queue row as an upload operation.

#include "features/sync/domain/sync_enums.h"
#include "features/sync/domain/sync_source_member.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

struct SyncQueueItem {
    std::int64_t id = 0;
    SyncProcedureCommand command = SyncProcedureCommand::recoveryApplyRow;
    // The root table of the command.
    std::string tableName;
    // Local id of the root row.
    std::optional<std::int64_t> localId;
    std::string recordGuid;
    SyncOperation operation = SyncOperation::insert;
    // The procedure payload (the business document), without the _sync envelope.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    std::vector<SyncSourceMember> members;
    // The root row's sync_version when queued (at least 1).
    std::int64_t localVersion = 1;
    // The root row's server_version when queued (0 when it had none).
    std::int64_t baseServerVersion = 0;
    std::string idempotencyKey;

    // The upload item as the ERP receives it and the journal records it: idempotencyKey, command,
    // tableName, localId, recordGuid, operation, payload, localVersion, baseServerVersion. A
    // POST_INVOICE payload carries the point-of-sale marker "pos": "true" (a text), replacing an
    // existing "pos" in place or appended last; the stored payload never holds it.
    nlohmann::ordered_json toUploadJson() const;
    // The upload item written out: the compact text of toUploadJson, made without copying the
    // payload. Text that is not valid UTF-8 throws, as writing out toUploadJson does.
    std::string toUploadText() const;

    friend bool operator==(const SyncQueueItem&, const SyncQueueItem&) = default;
};

// Each item's toUploadText, in order.
std::vector<std::string> toUploadTexts(const std::vector<SyncQueueItem>& items);

} // namespace valtora
