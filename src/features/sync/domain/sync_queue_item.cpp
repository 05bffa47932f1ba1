/*
 * Turns a queue item into its upload entry, either as a JSON document or directly as text. The
 * text form serialises the payload on its own and joins it between two small objects, which spares
 * building one large document around it. Both forms write the same members in the same order, so a
 * change to one belongs in the other too.
 */
#include "features/sync/domain/sync_queue_item.h"

namespace valtora {

nlohmann::ordered_json SyncQueueItem::toUploadJson() const
{
    nlohmann::ordered_json sent = payload;
    if (command == SyncProcedureCommand::postInvoice) {
        // An invoice payload that is no object gives way to an empty one, so the marker can be
        // set: the entry then carries {"pos":"true"}.
        if (!sent.is_object()) sent = nlohmann::ordered_json::object();
        sent["pos"] = "true";
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["idempotencyKey"] = idempotencyKey;
    json["command"] = std::string(toWire(command));
    json["tableName"] = tableName;
    // A missing local id is sent as null, not left out.
    json["localId"] = localId ? nlohmann::ordered_json(*localId) : nlohmann::ordered_json();
    json["recordGuid"] = recordGuid;
    json["operation"] = std::string(toWire(operation));
    json["payload"] = std::move(sent);
    json["localVersion"] = localVersion;
    json["baseServerVersion"] = baseServerVersion;
    return json;
}

std::string SyncQueueItem::toUploadText() const
{
    using Json = nlohmann::ordered_json;
    Json head = Json::object();
    head["idempotencyKey"] = idempotencyKey;
    head["command"] = std::string(toWire(command));
    head["tableName"] = tableName;
    head["localId"] = localId ? Json(*localId) : Json();
    head["recordGuid"] = recordGuid;
    head["operation"] = std::string(toWire(operation));
    Json tail = Json::object();
    tail["localVersion"] = localVersion;
    tail["baseServerVersion"] = baseServerVersion;

    std::string sent;
    if (command != SyncProcedureCommand::postInvoice) {
        sent = payload.dump();
    } else if (!payload.is_object() || payload.contains("pos")) {
        // Rare: the marker replaces a value in place, or the payload is no object at all.
        Json marked = payload.is_object() ? payload : Json::object();
        // An existing "pos" keeps its place among the members and only its value changes, as in
        // toUploadJson.
        marked["pos"] = "true";
        sent = marked.dump();
    } else {
        // The marker goes last, as adding it to the object would put it.
        sent = payload.dump();
        // Reopens the object by cutting its last brace: {"a":1} becomes {"a":1,"pos":"true"}, and
        // {} takes no comma and becomes {"pos":"true"}.
        sent.pop_back();
        if (!payload.empty()) sent += ',';
        sent += R"("pos":"true"})";
    }

    // Both halves are objects with members: "{...}" and "{...}", joined around the payload.
    std::string text = head.dump();
    text.pop_back();
    text += R"(,"payload":)";
    text += sent;
    text += ',';
    const std::string rest = tail.dump();
    // Skips the tail's opening brace; its closing brace ends the whole entry, replacing the one
    // cut from the head.
    text.append(rest, 1, std::string::npos);
    return text;
}

std::vector<std::string> toUploadTexts(const std::vector<SyncQueueItem>& items)
{
    std::vector<std::string> texts;
    texts.reserve(items.size());
    for (const auto& item : items)
        texts.push_back(item.toUploadText());
    return texts;
}

} // namespace valtora
