#include "features/sync/domain/sync_queue_item.h"

namespace valtora {

nlohmann::ordered_json SyncQueueItem::toUploadJson() const
{
    nlohmann::ordered_json sent = payload;
    if (command == SyncProcedureCommand::postInvoice) {
        if (!sent.is_object()) sent = nlohmann::ordered_json::object();
        sent["pos"] = "true";
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["idempotencyKey"] = idempotencyKey;
    json["command"] = std::string(toWire(command));
    json["tableName"] = tableName;
    json["localId"] = localId ? nlohmann::ordered_json(*localId) : nlohmann::ordered_json();
    json["recordGuid"] = recordGuid;
    json["operation"] = std::string(toWire(operation));
    json["payload"] = std::move(sent);
    json["localVersion"] = localVersion;
    json["baseServerVersion"] = baseServerVersion;
    return json;
}

} // namespace valtora
