#include "features/sync/data/sync_queue_reconciler.h"

#include "features/sync/data/sync_queue_rows.h"
#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_entity_config.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"
#include "features/sync/domain/sync_step_failure.h"

#include <algorithm>
#include <future>
#include <memory>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::column;
using syncsql::identifier;

namespace {

const char* const recoveredClaim = "Recovered an interrupted synchronization attempt.";

} // namespace

SyncQueueReconciler::SyncQueueReconciler(sqlite::Connection& connection, SyncTableCatalog& catalog,
                                         SyncAggregateReader& aggregates, SyncPayloadBuilder& payloads,
                                         SyncSchema& schema, UuidSource newUuid)
    : connection_(connection), catalog_(catalog), aggregates_(aggregates), payloads_(payloads), schema_(schema),
      newUuid_(std::move(newUuid))
{
}

// ---- Idempotency keys -------------------------------------------------------------------------

std::string SyncQueueReconciler::procedureKey(const std::string& deviceId, SyncProcedureCommand command,
                                          const std::string& rootGuid, const std::vector<SyncSourceMember>& members)
{
    std::string key = deviceId + ":" + std::string(toWire(command)) + ":" + rootGuid + ":";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) key += '|';
        key += members[i].tableName + ":" + members[i].recordGuid + ":" + std::to_string(members[i].localVersion);
    }
    return key;
}

std::string SyncQueueReconciler::rfidOperationKey(std::int64_t serverVersion, const SyncDeviceIdentity& identity,
                                              std::int64_t localVersion, SyncOperation operation,
                                              const std::string& tagGuid)
{
    const auto rows = aggregates_.query(
        "SELECT \"idempotency_key\", \"status\", \"error_message\" FROM \"sync_queue\" WHERE \"table_name\" = "
        "'rfid_tag' "
        "AND \"record_guid\" = ? AND \"device_id\" = ? AND \"branch_id\" = ? AND \"local_version\" = ? "
        "AND COALESCE(\"server_version\", 0) = ? AND \"operation\" = ? AND \"status\" IN ('PENDING', 'FAILED', "
        "'SYNCING') "
        "ORDER BY \"id\" DESC LIMIT 1",
        {tagGuid, identity.deviceId, identity.branchId, localVersion, serverVersion, toWire(operation)});
    const bool refused = !rows.empty() && rows.front()["status"].toText() == std::optional<std::string>("FAILED") &&
                         rows.front()["error_message"].toText() ==
                             std::optional<std::string>("The idempotency key was reused with a different payload.");
    if (rows.empty() || refused) return identity.deviceId + ":APPLY_RFID_TAG:" + tagGuid + ":" + newUuid_();
    return rows.front()["idempotency_key"].text();
}

// ---- Reconcile --------------------------------------------------------------------------------

std::vector<SyncQueueReconciler::QueuedCommand> SyncQueueReconciler::reconcile(const SyncDeviceIdentity& identity,
                                                                                const std::string& now)
{
    queued_.clear();
    // The reconcile changes statuses and the queue, never a GUID or link column of a source row,
    // and adds or removes no source rows.
    const SyncAggregateReader::LookupScope lookups(aggregates_);

    // 1. A broken link in the upload tables would send aggregates the ERP cannot post.
    checkReferentialIntegrity();

    // 2. Claims that a crashed or abandoned run left behind become due again at once.
    aggregates_.execute(
        "UPDATE \"sync_queue\" SET \"status\" = 'FAILED', \"next_attempt_at\" = ?1, \"error_message\" = ?3 "
        "WHERE \"device_id\" = ?2 AND \"status\" = 'SYNCING' AND (\"last_attempt_at\" IS NULL OR "
        "\"last_attempt_at\" <= datetime(?1, '-5 minutes'))",
        {now, identity.deviceId, recoveredClaim});

    // 3. Items of tables that are not uploaded (any more) are closed, CONFLICT included.
    {
        const std::string close =
            "UPDATE \"sync_queue\" SET \"status\" = 'SYNCED', \"completed_at\" = ?, \"error_message\" = "
            "'Not transmitted by the active table-direction policy.' WHERE \"device_id\" = ? AND \"table_name\" = ? "
            "AND \"status\" IN ('PENDING', 'FAILED', 'SYNCING', 'CONFLICT')";
        for (const auto& entity : syncEntityConfigs()) {
            if (!syncEntityAllowsUpload(entity)) aggregates_.execute(close, {now, identity.deviceId, entity.tableName});
        }
    }

    // 4. Source rows left claimed by an interrupted run.
    {
        std::vector<const SyncEntityConfig*> tables;
        for (const auto& entity : syncEntityConfigs()) {
            if (syncEntityAllowsUpload(entity)) tables.push_back(&entity);
        }
        tables.push_back(findSyncEntityConfig("credit_note"));
        tables.push_back(findSyncEntityConfig("stock"));
        for (const auto* entity : tables) {
            if (!catalog_.hasColumn(entity->tableName, entity->guidColumn) ||
                !catalog_.hasColumn(entity->tableName, "sync_status")) {
                continue;
            }
            const auto table = identifier(entity->tableName);
            aggregates_.execute(
                "UPDATE " + table +
                    " SET \"sync_status\" = 'FAILED', \"sync_error\" = ?2 WHERE rowid IN "
                    "(SELECT \"row\".rowid FROM " +
                    table + " AS \"row\" WHERE " + schema_.rowScope(*entity, identity) +
                    " AND \"row\".\"sync_status\" = 'SYNCING' AND (\"row\".\"last_sync_attempt_at\" IS NULL "
                    "OR \"row\".\"last_sync_attempt_at\" <= datetime(?1, '-5 minutes')))",
                {now, recoveredClaim});
        }
    }

    // 5. Open items whose rows moved on (edited, deleted, claimed elsewhere) will never be sent.
    {
        const auto open =
            aggregates_.query("SELECT * FROM \"sync_queue\" WHERE \"device_id\" = ? AND \"branch_id\" = ? "
                              "AND \"status\" IN ('PENDING', 'FAILED') ORDER BY \"id\"",
                              {identity.deviceId, identity.branchId});
        const std::string retire =
            "UPDATE \"sync_queue\" SET \"status\" = 'SYNCED', \"completed_at\" = ?, \"next_attempt_at\" = NULL, "
            "\"error_message\" = 'Retired because its source row is no longer current.' WHERE \"id\" = ? "
            "AND \"status\" IN ('PENDING', 'FAILED')";
        for (const auto& row : open) {
            const auto item = readSyncQueueItem(row);
            if (!aggregates_.itemIsCurrent(item)) aggregates_.execute(retire, {now, item.id});
        }
    }

    // 6. One command per pending aggregate.
    for (const auto& procedure : syncProcedureConfigs())
        reconcileProcedure(procedure, identity, now);
    return std::move(queued_);
}

void SyncQueueReconciler::checkReferentialIntegrity()
{
    const auto violations = aggregates_.query("PRAGMA foreign_key_check");
    for (const auto& violation : violations) {
        const std::string table = violation.at(0).toText().value_or(std::string());
        if (!findSyncProcedureBySourceTable(table)) continue;
        const auto& rowid = violation.at(1);
        const auto fkid = syncsql::asNullableInt(violation.at(3));

        // Older invoices link their lines and tenders by number only; a dangling header id is
        // tolerated when the number still names a header.
        const auto* key = findSyncChildKey(table);
        bool tolerated = false;
        if (key && key->childColumn == "invoice_no" && fkid) {
            const auto references = aggregates_.query("SELECT \"from\" AS from_column, \"table\" AS parent, \"to\" AS "
                                                      "to_column FROM pragma_foreign_key_list(?) "
                                                      "WHERE \"id\" = ?",
                                                      {table, *fkid});
            const bool headerLink =
                references.size() == 1 &&
                references.front()["from_column"].toText() == std::optional<std::string>("invoice_header_id") &&
                references.front()["parent"].toText() == std::optional<std::string>("invoice_header") &&
                (references.front()["to_column"].isNull() ||
                 references.front()["to_column"].toText() == std::optional<std::string>("id"));
            if (headerLink && !rowid.isNull()) {
                tolerated = !aggregates_
                                 .query("SELECT 1 FROM " + identifier(table) +
                                            " AS c JOIN \"invoice_header\" AS h "
                                            "ON h.\"invoice_no\" = c.\"invoice_no\" WHERE c.rowid = ? LIMIT 1",
                                        {rowid})
                                 .empty();
            }
        }
        if (!tolerated) {
            throw SyncStateError("SQLite referential integrity failed for " + table + " row " +
                                 rowid.toText().value_or("null") + ".");
        }
    }
}

void SyncQueueReconciler::reconcileProcedure(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                                         const std::string& now)
{
    const auto rootGuid = syncGuidColumn(procedure.rootTable);
    if (!catalog_.hasColumn(procedure.rootTable, rootGuid) || !catalog_.hasColumn(procedure.rootTable, "sync_status")) {
        return;
    }
    const auto root = identifier(procedure.rootTable);
    const auto guid = identifier(rootGuid);
    const auto scope = schema_.scopeCondition("root", procedure.rootTable, identity);

    aggregates_.execute(
        "UPDATE " + root +
        " SET \"sync_status\" = 'FAILED', \"sync_error\" = "
        "'A stable GUID is required before this row can sync.' WHERE rowid IN (SELECT \"root\".rowid FROM " +
        root + " AS \"root\" WHERE " + scope + " AND \"root\".\"sync_status\" IN ('PENDING', 'FAILED') AND (\"root\"." +
        guid + " IS NULL OR trim(\"root\"." + guid + ") = ''))");

    for (auto child : procedure.childTables()) {
        aggregates_.execute(
            "UPDATE \"sync_queue\" SET \"status\" = 'SYNCED', \"completed_at\" = ?, \"error_message\" = "
            "'Replaced by its aggregate procedure command.' WHERE \"device_id\" = ? AND \"table_name\" = ? "
            "AND \"status\" IN ('PENDING', 'FAILED')",
            {now, identity.deviceId, child});
    }

    // The pending roots are found from the other end, through the status indexes (the root's own
    // status, or a pending child row and the root's link column), and the set of their rowids drives
    // the read: on a terminal with years of synchronised sales this costs what is pending, not the
    // whole table. The set is the same as the condition on every root row: own status pending, or
    // a linked child row pending.
    std::string pending =
        "SELECT rowid AS \"pending_rowid\" FROM " + root + " WHERE \"sync_status\" IN ('PENDING', 'FAILED')";
    for (auto child : procedure.childTables()) {
        const auto* key = findSyncChildKey(child);
        if (!key || !catalog_.hasColumn(child, key->childColumn) || !catalog_.hasColumn(child, "sync_status")) continue;
        pending += " UNION SELECT rowid FROM " + root + " WHERE " + identifier(key->rootColumn) + " IN (SELECT c." +
                   identifier(key->childColumn) + " FROM " + identifier(child) +
                   " AS c WHERE c.\"sync_status\" IN ('PENDING', 'FAILED'))";
    }
    const auto roots = aggregates_.query(
        "SELECT \"root\".* FROM (" + pending + ") AS \"pending\" CROSS JOIN " + root +
        " AS \"root\" ON \"root\".rowid = \"pending\".\"pending_rowid\" WHERE \"root\"." + guid +
        " IS NOT NULL AND trim(\"root\"." + guid + ") <> '' AND " + scope + " ORDER BY \"root\".\"id\"");
    if (procedure.command == SyncProcedureCommand::postInvoice ||
        procedure.command == SyncProcedureCommand::postQuotation) {
        queueSales(procedure, identity, roots, now);
        return;
    }
    for (const auto& row : roots) {
        std::optional<std::vector<SyncSourceMember>> members;
        ordered_json payload;
        {
            // Hold-back, validation, members and payload read the same child rows, and nothing
            // writes them in between (a failed aggregate is marked after the reads).
            const SyncAggregateReader::AggregateScope reads(aggregates_);
            members = membersToQueue(procedure, row);
            if (!members) continue;
            payload = payloads_.procedurePayload(procedure.command, procedure.rootTable, row);
        }
        queueCommand(procedure, identity, *members, std::move(payload), row, now);
    }
}

std::optional<std::vector<SyncSourceMember>> SyncQueueReconciler::membersToQueue(const SyncProcedureConfig& procedure,
                                                                             const sqlite::Row& root)
{
    if (aggregates_.isHeldBackForReturn(procedure, root)) return std::nullopt;
    if (const auto failure = aggregates_.validationFailure(procedure, root)) {
        aggregates_.markAggregateFailed(procedure, root, *failure);
        return std::nullopt;
    }
    auto members = aggregates_.members(procedure, root);
    const bool anyToSend = std::any_of(members.begin(), members.end(), [](const auto& m) { return m.needsUpload; });
    if (!anyToSend) return std::nullopt;
    return members;
}

struct SyncQueueReconciler::PendingSale {
    const sqlite::Row* root = nullptr;
    std::vector<SyncSourceMember> members;
    SyncPayloadBuilder::SaleSources sources;
    // Made on the worker: the command's text, or how making it failed.
    SyncStepOutcome<std::string> command;
};

// Sales, the bulk of any backlog, in chunks: while two worker threads make the commands (payload,
// envelope, text) of one chunk, half each, this thread writes the queue rows of the chunk finished
// before it and reads the aggregates of the next. The workers touch no database: they build from
// rows and sources read beforehand, which nothing changes until the chunk is written. Reading an
// aggregate never reads the queue, so writing a chunk while the next is built, or after the one
// after it was read, changes nothing either read or written; a failure is reported for the first
// aggregate, in order, that failed.
// A backlog of a few sales, the usual one on a till that is online, is built on this thread: two
// new threads cost more than the handful of documents they would make.
void SyncQueueReconciler::queueSales(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                                 const std::vector<sqlite::Row>& roots, const std::string& now)
{
    constexpr std::size_t chunkSize = 200;
    constexpr std::size_t builtHereUpTo = 32;
    using Chunk = std::vector<PendingSale>;
    const auto buildRange = [&procedure](Chunk* chunk, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            auto& sale = (*chunk)[i];
            sale.command = attemptValue([&] {
                return commandDocument(procedure, sale.members,
                                       SyncPayloadBuilder::salePayload(*sale.root, sale.sources), *sale.root);
            });
            if (failureOf(sale.command)) return; // nothing after a failed aggregate is written
        }
    };
    const auto build = [&buildRange](Chunk* chunk) {
        const std::size_t half = chunk->size() / 2;
        auto second = std::async(std::launch::async, buildRange, chunk, half, chunk->size());
        buildRange(chunk, 0, half);
        second.get();
    };
    const auto write = [&](Chunk& chunk) {
        for (const auto& sale : chunk) {
            if (const auto* failure = failureOf(sale.command)) failure->raise();
            writeCommand(procedure, identity, sale.members, std::get<std::string>(sale.command), *sale.root, now);
        }
    };

    auto next = std::make_unique<Chunk>();
    std::unique_ptr<Chunk> building;
    // Declared after the chunks: a worker still running when this returns or throws is waited for
    // before the chunks it reads go.
    std::future<void> worker;
    const auto finish = [&] {
        if (!worker.valid()) return;
        worker.get();
        write(*building);
        building.reset();
    };
    const auto handOver = [&] {
        if (roots.size() <= builtHereUpTo) {
            buildRange(next.get(), 0, next->size());
            write(*next);
            next->clear();
            return;
        }
        std::unique_ptr<Chunk> built;
        if (worker.valid()) {
            worker.get();
            built = std::move(building);
        }
        building = std::move(next);
        next = std::make_unique<Chunk>();
        worker = std::async(std::launch::async, build, building.get());
        if (built) write(*built);
    };

    for (const auto& row : roots) {
        try {
            // Hold-back, validation, members and payload sources read the same child rows, and
            // nothing writes them in between (a failed aggregate is marked after the reads).
            const SyncAggregateReader::AggregateScope reads(aggregates_);
            auto members = membersToQueue(procedure, row);
            if (!members) continue;
            next->push_back({&row, std::move(*members), payloads_.saleSources(procedure.command, row), {}});
        } catch (...) {
            // An earlier aggregate's failure comes first.
            finish();
            throw;
        }
        if (next->size() == chunkSize) handOver();
    }
    if (!next->empty()) handOver();
    finish();
}

void SyncQueueReconciler::queueCommand(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                                   const std::vector<SyncSourceMember>& members, ordered_json payload,
                                   const sqlite::Row& root, const std::string& now)
{
    writeCommand(procedure, identity, members, commandDocument(procedure, members, std::move(payload), root), root,
                 now);
}

std::string SyncQueueReconciler::commandDocument(const SyncProcedureConfig& procedure,
                                             const std::vector<SyncSourceMember>& members, ordered_json payload,
                                             const sqlite::Row& root)
{
    ordered_json envelope = ordered_json::object();
    ordered_json sync = ordered_json::object();
    sync["command"] = std::string(toWire(procedure.command));
    sync["localId"] = syncsql::jsonOf(column(root, "id"));
    ordered_json memberList = ordered_json::array();
    for (const auto& member : members)
        memberList.push_back(member.toJson());
    sync["members"] = std::move(memberList);
    envelope["_sync"] = std::move(sync);
    envelope["payload"] = std::move(payload);
    return compactJson(envelope);
}

void SyncQueueReconciler::writeCommand(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                                   const std::vector<SyncSourceMember>& members, const std::string& document,
                                   const sqlite::Row& root, const std::string& now)
{
    const std::string rootGuid = column(root, syncGuidColumn(procedure.rootTable)).toText().value_or(std::string());
    const std::int64_t localVersion = std::max<std::int64_t>(syncsql::asInt(column(root, "sync_version"), 1), 1);
    const std::int64_t serverVersion = syncsql::asInt(column(root, "server_version"), 0);
    const SyncOperation operation = !column(root, "deleted_at").isNull() ? SyncOperation::remove
                                    : serverVersion != 0                 ? SyncOperation::update
                                                                         : SyncOperation::insert;
    const std::string key = procedure.command == SyncProcedureCommand::applyRfidTag
                                ? rfidOperationKey(serverVersion, identity, localVersion, operation, rootGuid)
                                : procedureKey(identity.deviceId, procedure.command, rootGuid, members);

    const bool queuedBefore =
        !aggregates_.query("SELECT 1 FROM \"sync_queue\" WHERE \"idempotency_key\" = ?", {key}).empty();

    // The unary plus keeps the planner on the row's own items (table and GUID): by device and status
    // it would walk every open item of the device for every aggregate queued.
    aggregates_.execute("UPDATE \"sync_queue\" SET \"status\" = 'SYNCED', \"completed_at\" = ?, \"error_message\" = "
                        "'Superseded by a newer procedure payload.' WHERE \"table_name\" = ? AND \"record_guid\" = ? "
                        "AND +\"device_id\" = ? AND \"idempotency_key\" <> ? AND +\"status\" IN ('PENDING', 'FAILED')",
                        {now, procedure.rootTable, rootGuid, identity.deviceId, key});
    if (queuedBefore && procedure.command == SyncProcedureCommand::postInvoice) {
        // An open invoice command always carries the document as the rows read now.
        aggregates_.execute(
            "UPDATE \"sync_queue\" SET \"payload\" = ? WHERE \"device_id\" = ? AND \"idempotency_key\" = ? "
            "AND \"status\" IN ('PENDING', 'FAILED')",
            {document, identity.deviceId, key});
    }
    const std::string insert =
        "INSERT INTO \"sync_queue\" (\"table_name\", \"record_id\", \"record_guid\", \"operation\", \"payload\", "
        "\"local_version\", \"server_version\", \"status\", \"priority\", \"idempotency_key\", \"device_id\", "
        "\"branch_id\") VALUES (?, ?, ?, ?, ?, ?, ?, 'PENDING', ?, ?, ?, ?)";
    const sqlite::Params values{procedure.rootTable,
                                syncsql::asNullableInt(column(root, "id")),
                                rootGuid,
                                toWire(operation),
                                document,
                                localVersion,
                                serverVersion,
                                procedure.priority,
                                key,
                                identity.deviceId,
                                identity.branchId};
    if (!queuedBefore) {
        // A key never queued is a plain insert: unlike the upsert below, it needs no statement
        // journal, which copied every page it touched. The row is this device's and branch's.
        aggregates_.execute(insert, values);
        queued_.push_back(
            {connection_.lastInsertRowId(), procedure.command, syncPriorityClass(procedure.rootTable), true});
        return;
    }
    const auto written = aggregates_.query(
        insert +
            " ON CONFLICT(\"idempotency_key\") DO UPDATE SET "
            "\"operation\" = excluded.\"operation\", \"payload\" = excluded.\"payload\", "
            "\"server_version\" = excluded.\"server_version\", \"status\" = 'PENDING', \"next_attempt_at\" = NULL, "
            "\"completed_at\" = NULL, \"error_message\" = NULL WHERE \"sync_queue\".\"status\" = 'SYNCED' "
            "RETURNING \"id\", \"device_id\", \"branch_id\"",
        values);
    // The row now holds this very document, so the selection that follows knows how it reads
    // without parsing it again: its command, its class and its scope.
    for (const auto& row : written) {
        queued_.push_back({row.at(0).integer(), procedure.command, syncPriorityClass(procedure.rootTable),
                           row.at(1) == sqlite::Value(identity.deviceId) &&
                               row.at(2) == sqlite::Value(identity.branchId)});
    }
}

} // namespace valtora
