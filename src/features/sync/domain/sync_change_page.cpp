/*
 * Checks one inbound row and builds a ServerChange from it. Both fromJson overloads run through
 * readChange, which finishes its checks before it copies or moves the payload, so a rejected
 * document keeps its payload.
 */
#include "features/sync/domain/sync_change_page.h"

#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

namespace valtora {

namespace {

// The result refers into json, so it must be used while that document lives.
const nlohmann::ordered_json& requiredText(const nlohmann::ordered_json& json, const char* key)
{
    const auto& value = jsonMember(json, key);
    if (!value.is_string()) {
        throw SyncFormatError(std::string("A synchronization change has no ") + key + " text.");
    }
    return value;
}

// Reads and checks the change; its payload is taken over from `owned` (the same document) when
// given, else copied.
ServerChange readChange(const nlohmann::ordered_json& json, nlohmann::ordered_json* owned)
{
    if (!json.is_object()) throw SyncFormatError("A synchronization change must be an object.");
    const auto& cursor = jsonMember(json, "cursor");
    if (cursor.is_null()) throw SyncFormatError("A synchronization change has no cursor.");

    ServerChange change;
    // A numeric cursor is accepted too: 42 is kept as "42".
    change.cursor = jsonText(cursor);
    change.tableName = requiredText(json, "tableName").get<std::string>();
    change.recordGuid = requiredText(json, "recordGuid").get<std::string>();
    change.operation = syncOperationFromWire(requiredText(json, "operation").get_ref<const std::string&>());

    const auto& payload = jsonMember(json, "payload");
    if (!payload.is_object()) throw SyncFormatError("A synchronization change has no payload object.");

    const auto& version = jsonMember(json, "serverVersion");
    // A value that is not a number and a number that gives no integer both end as nullopt and
    // share one error.
    const auto serverVersion = version.is_number() ? jsonNullableInt(version) : std::nullopt;
    if (!serverVersion) throw SyncFormatError("A synchronization change has a server version that is not a number.");
    change.serverVersion = *serverVersion;

    if (owned) {
        // The payload was found to be an object above, so find cannot miss here.
        change.payload = std::move(owned->find("payload").value());
    } else {
        change.payload = payload;
    }
    return change;
}

} // namespace

ServerChange ServerChange::fromJson(const nlohmann::ordered_json& json)
{
    return readChange(json, nullptr);
}

ServerChange ServerChange::fromJson(nlohmann::ordered_json&& json)
{
    // The named parameter is an lvalue, so one document serves both as the source to read and as
    // the owner to move from. The caller's payload member is moved from afterwards.
    return readChange(json, &json);
}

} // namespace valtora
