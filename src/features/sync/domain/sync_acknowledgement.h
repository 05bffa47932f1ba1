#pragma once

// The ERP's answer to one uploaded command.

#include "features/sync/domain/sync_enums.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace valtora {

struct SyncAcknowledgement {
    std::string idempotencyKey;
    SyncAcknowledgementStatus status = SyncAcknowledgementStatus::failed;
    std::optional<std::int64_t> serverVersion;
    std::optional<std::string> conflictId;
    std::optional<nlohmann::ordered_json> serverPayload;
    std::optional<nlohmann::ordered_json> procedureResult;
    std::optional<std::string> message;

    // Reads one element of the upload answer's acknowledgements: idempotencyKey must be a text;
    // status is the value's text form read by syncAcknowledgementStatusFromWire ("FAILED" when
    // absent or null); serverVersion must be a number or absent and is truncated; conflictId and
    // message are text forms; serverPayload and procedureResult are taken only when they are
    // objects. A mistyped key or version throws SyncFormatError.
    static SyncAcknowledgement fromJson(const nlohmann::ordered_json& json);

    // The response recorded in the journal: idempotencyKey, status (wire text), serverVersion,
    // conflictId, serverPayload, procedureResult, message, absent values as null.
    nlohmann::ordered_json toJson() const;

    friend bool operator==(const SyncAcknowledgement&, const SyncAcknowledgement&) = default;
};

} // namespace valtora
