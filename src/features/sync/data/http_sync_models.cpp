/*
 * Turns parsed ERP answers into readiness and change values, and builds the text of the API's
 * exception. Readiness is read leniently, so an unusable flag or time becomes false or none, while
 * a change is read strictly and the first bad member throws SyncFormatError. Both fromJson
 * overloads of ServerChange run the same checks in readChange and differ only in whether the
 * payload is copied or moved out of the document.
 */
#include "features/sync/data/http_sync_models.h"

#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <QTimeZone>

namespace valtora {

namespace {

std::string exceptionText(const std::string& message, std::optional<int> statusCode)
{
    if (!statusCode) return message;
    return "Synchronization API returned HTTP " + std::to_string(*statusCode) + ": " + message;
}

// The offset in the text decides the instant: "2024-05-01T10:00:00+02:00" becomes 08:00 UTC, while
// the same text without an offset becomes 10:00 UTC.
std::optional<QDateTime> isoTime(const nlohmann::ordered_json& value)
{
    if (value.is_null()) return std::nullopt;
    const QString text = QString::fromStdString(jsonText(value)).trimmed();
    if (text.isEmpty()) return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    // A time without zone is a UTC time with the same fields, as everywhere in synchronisation.
    if (time.timeSpec() == Qt::LocalTime) time.setTimeZone(QTimeZone::utc());
    return time.toUTC();
}

// The result refers into `json`, so it is valid only while that document lives; readChange copies
// or converts it at once.
const nlohmann::ordered_json& requiredText(const nlohmann::ordered_json& json, const char* key)
{
    const auto& value = jsonMember(json, key);
    if (!value.is_string()) {
        throw SyncFormatError(std::string("A synchronization change has no ") + key + " text.");
    }
    return value;
}

} // namespace

// The base class is initialised before the members, so exceptionText reads `message` before it is
// moved into message_.
SyncApiException::SyncApiException(std::string message, std::optional<int> statusCode)
    : std::runtime_error(exceptionText(message, statusCode)), message_(std::move(message)), statusCode_(statusCode)
{
}

SyncReadiness SyncReadiness::fromJson(const nlohmann::ordered_json& json)
{
    SyncReadiness readiness;
    readiness.ready = jsonMember(json, "ready").is_boolean() && jsonMember(json, "ready").get<bool>();
    const auto& recent = jsonMember(json, "recentSuccessfulSync");
    readiness.recentSuccessfulSync = recent.is_boolean() && recent.get<bool>();
    readiness.lastSuccessfulSyncAt = isoTime(jsonMember(json, "lastSuccessfulSyncAt"));
    return readiness;
}

namespace {

// Reads and checks the change; its payload is taken over from `owned` (the same document) when
// given, else copied.
ServerChange readChange(const nlohmann::ordered_json& json, nlohmann::ordered_json* owned)
{
    if (!json.is_object()) throw SyncFormatError("A synchronization change must be an object.");
    const auto& cursor = jsonMember(json, "cursor");
    if (cursor.is_null()) throw SyncFormatError("A synchronization change has no cursor.");

    ServerChange change;
    change.cursor = jsonText(cursor);
    change.tableName = requiredText(json, "tableName").get<std::string>();
    change.recordGuid = requiredText(json, "recordGuid").get<std::string>();
    change.operation = syncOperationFromWire(requiredText(json, "operation").get_ref<const std::string&>());

    const auto& payload = jsonMember(json, "payload");
    if (!payload.is_object()) throw SyncFormatError("A synchronization change has no payload object.");

    const auto& version = jsonMember(json, "serverVersion");
    // A version sent as text, such as "5", is refused here instead of being converted.
    const auto serverVersion = version.is_number() ? jsonNullableInt(version) : std::nullopt;
    if (!serverVersion) throw SyncFormatError("A synchronization change has a server version that is not a number.");
    change.serverVersion = *serverVersion;

    // The payload is taken last, after every check has passed, so a refused change leaves the
    // caller's document whole. `payload` refers into that same document and must not be read after
    // the move.
    if (owned) {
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
    // Both arguments name the same document: the first is for reading, the second permits the
    // move.
    return readChange(json, &json);
}

} // namespace valtora
