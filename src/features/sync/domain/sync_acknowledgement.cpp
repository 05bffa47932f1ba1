/*
 * Converts one decoded acknowledgement between JSON and SyncAcknowledgement. Reading throws on a
 * mistyped key or server version, but takes a doubtful status as failed and drops detail objects
 * of the wrong type. Writing produces the same seven keys whatever was read, so a null there can
 * mean either an absent value or one that was dropped.
 */
#include "features/sync/domain/sync_acknowledgement.h"

#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <cmath>

namespace valtora {

namespace {

std::optional<std::string> optionalText(const nlohmann::ordered_json& object, const char* key)
{
    const auto& value = jsonMember(object, key);
    if (value.is_null()) return std::nullopt;
    return jsonText(value);
}

std::optional<nlohmann::ordered_json> optionalObject(const nlohmann::ordered_json& object, const char* key)
{
    const auto& value = jsonMember(object, key);
    // An array or a text here counts as absent instead of failing the whole acknowledgement.
    if (!value.is_object()) return std::nullopt;
    return value;
}

nlohmann::ordered_json orNull(const std::optional<std::string>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

} // namespace

SyncAcknowledgement SyncAcknowledgement::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object()) throw SyncFormatError("A synchronization acknowledgement must be an object.");
    const auto& key = jsonMember(json, "idempotencyKey");
    if (!key.is_string()) throw SyncFormatError("A synchronization acknowledgement has no idempotency key text.");

    SyncAcknowledgement ack;
    ack.idempotencyKey = key.get<std::string>();
    const auto& status = jsonMember(json, "status");
    // Taking the text form lets a status that is not a text through as well: a number 7 becomes
    // "7", which matches no known status and so gives failed.
    ack.status = syncAcknowledgementStatusFromWire(status.is_null() ? std::string("FAILED") : jsonText(status));

    const auto& version = jsonMember(json, "serverVersion");
    if (!version.is_null()) {
        if (!version.is_number()) {
            throw SyncFormatError("A synchronization acknowledgement has a server version that is not a number.");
        }
        ack.serverVersion = jsonNullableInt(version);
        // A number may still yield no integer. Without this second check it would pass for an
        // acknowledgement that carries no version.
        if (!ack.serverVersion) {
            throw SyncFormatError("A synchronization acknowledgement has a server version that is not a number.");
        }
    }
    ack.conflictId = optionalText(json, "conflictId");
    ack.serverPayload = optionalObject(json, "serverPayload");
    ack.procedureResult = optionalObject(json, "procedureResult");
    ack.message = optionalText(json, "message");
    return ack;
}

nlohmann::ordered_json SyncAcknowledgement::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["idempotencyKey"] = idempotencyKey;
    json["status"] = std::string(toWire(status));
    // A default-built ordered_json is null, so the key is written even when there is no version.
    json["serverVersion"] = serverVersion ? nlohmann::ordered_json(*serverVersion) : nlohmann::ordered_json();
    json["conflictId"] = orNull(conflictId);
    json["serverPayload"] = serverPayload ? *serverPayload : nlohmann::ordered_json();
    json["procedureResult"] = procedureResult ? *procedureResult : nlohmann::ordered_json();
    json["message"] = orNull(message);
    return json;
}

} // namespace valtora
