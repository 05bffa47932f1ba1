/*
 * Turns a stored queue row into a queue item, accepting two shapes of document: one wrapped in a
 * "_sync" envelope, and a bare payload, for which the row's own columns supply command, member and
 * local id. Columns that must hold text are read strictly and throw, while the numeric ones fall
 * back to defaults. Separately, it packs row ids into lists of limited length for use in SQL.
 */
#include "features/sync/data/sync_queue_rows.h"

#include "features/sync/data/sync_aggregate_reader.h"
#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"
#include "features/sync/domain/sync_procedure_config.h"

#include <algorithm>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::column;

SyncQueueItem readSyncQueueItem(const sqlite::Row& row)
{
    // A column the row does not have reads as null, so it is refused here just like a stored NULL.
    const auto text = [&](const char* name) -> std::string {
        const auto& value = column(row, name);
        if (value.type() != sqlite::Value::Type::text) {
            throw SyncFormatError(std::string("The queued item's ") + name + " is not a text.");
        }
        return value.text();
    };
    const auto& payloadText = column(row, "payload");
    if (payloadText.type() != sqlite::Value::Type::text) {
        throw SyncFormatError("The queued item's payload is not a text.");
    }
    // Text that is not JSON parses to a discarded value, which is no object either.
    ordered_json document = parseOrderedJson(payloadText.text());
    if (!document.is_object()) throw SyncFormatError("A queued synchronization payload is not a JSON object.");

    // An empty envelope object counts as no envelope, so the command is then derived from the
    // table name instead of from a missing "command".
    const auto& envelope = jsonMember(document, "_sync");
    const bool hasEnvelope = envelope.is_object() && !envelope.empty();

    SyncQueueItem item;
    const auto& id = column(row, "id");
    if (!id.isInteger()) throw SyncFormatError("The queued item's id is not an integer.");
    item.id = id.integer();
    item.tableName = text("table_name");
    if (hasEnvelope) {
        item.command = syncProcedureCommandFromWire(jsonText(jsonMember(envelope, "command")));
    } else {
        // A table that is no procedure's root, such as a child table, falls back to the single-row
        // recovery command.
        const auto* procedure = findSyncProcedureByRootTable(item.tableName);
        item.command = procedure ? procedure->command : SyncProcedureCommand::recoveryApplyRow;
    }
    item.recordGuid = text("record_guid");
    const auto& members = jsonMember(envelope, "members");
    if (members.is_array()) {
        for (const auto& member : members)
            item.members.push_back(SyncSourceMember::fromJson(member));
    } else {
        // The row then stands for itself as the only member, at version 1 when local_version holds
        // no readable integer.
        item.members.push_back(
            {item.tableName, item.recordGuid, syncsql::asInt(column(row, "local_version"), 1), true});
    }
    const auto& localId = jsonMember(envelope, "localId");
    // The envelope's local id wins; record_id is consulted only when the envelope has none or
    // holds null.
    item.localId = localId.is_null() ? syncsql::asNullableInt(column(row, "record_id")) : jsonNullableInt(localId);

    // The envelope has been read: the document is taken apart, not copied.
    if (const auto found = document.find("payload"); found != document.end() && found->is_object()) {
        // This empties part of the document, so nothing may be read through envelope, members or
        // localId after it.
        item.payload = std::move(*found);
    } else {
        // A "payload" that is missing or not an object leaves the whole document as the payload.
        item.payload = std::move(document);
    }
    item.operation = syncOperationFromWire(text("operation"));
    item.localVersion = syncsql::asInt(column(row, "local_version"), 1);
    item.baseServerVersion = syncsql::asInt(column(row, "server_version"), 0);
    item.idempotencyKey = text("idempotency_key");
    return item;
}

std::vector<std::string> syncQueueIdLists(const std::vector<std::int64_t>& ids)
{
    // For 1200 ids the lists hold 500, 500 and 200; for none the result is empty, so a caller's
    // loop runs no statement at all.
    constexpr std::size_t chunk = 500;
    std::vector<std::string> lists;
    for (std::size_t first = 0; first < ids.size(); first += chunk) {
        const auto begin = ids.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + chunk));
        lists.push_back(SyncAggregateReader::rowidList({begin, end}));
    }
    return lists;
}

} // namespace valtora
