#include "features/sync/data/sqlite_sync_upload_queue.h"

#include "features/sync/data/sync_deferred_durability.h"
#include "features/sync/data/sync_queue_rows.h"
#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_credential_redaction.h"
#include "features/sync/domain/sync_entity_config.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <QUuid>

#include <algorithm>
#include <set>
#include <utility>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::identifier;

namespace {

std::string newUuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

} // namespace

SqliteSyncUploadQueue::SqliteSyncUploadQueue(sqlite::Connection& connection, SqliteSyncDevice& device,
                                             SqliteSyncJournal& journal, const Clock& clock, UuidSource newUuid)
    : connection_(connection), device_(device), clockText_(clock), catalog_(connection),
      aggregates_(connection, catalog_), payloads_(connection, catalog_, aggregates_),
      schema_(catalog_, [&device] { return device.requiredTerminalNo(); }), listedRows_(connection, aggregates_),
      reconciler_(connection, catalog_, aggregates_, payloads_, schema_,
                  newUuid ? std::move(newUuid) : UuidSource(newUuidV4)),
      acknowledgements_(connection, device, journal, aggregates_, listedRows_, clock),
      memory_(journal, aggregates_)
{
}

// ---- Reconcile --------------------------------------------------------------------------------

void SqliteSyncUploadQueue::reconcilePendingRows(const SyncDeviceIdentity& identity)
{
    device_.keep(identity);
    catalog_.startOperation();
    const std::string now = clockText_.databaseNow();
    DatabaseState start;
    // What the reconcile writes is worked out again from the same rows by the next one, and nothing
    // of it reaches the ERP before the claim of a batch, whose commit waits for the disk and so
    // makes this one durable as well: this commit need not wait.
    const SyncDeferredDurability durability(connection_);
    connection_.immediateTransaction([&] {
        // Checked under the write lock: what was learned before may be used inside.
        start = memory_.startStep();
        // The reconcile rewrites queued payloads and reopens items: the selection reads them afresh.
        memory_.forget();
        memory_.useScope({identity.deviceId, identity.branchId});
        for (const auto& queued : reconciler_.reconcile(identity, now)) {
            memory_.rememberReadable(queued.id, {queued.command, queued.priorityClass});
            memory_.rememberInScope(queued.id, queued.inScope);
        }
    });
    memory_.finishStep(start);
}

// ---- Due selection ----------------------------------------------------------------------------

// The queue rows of the identity's device and branch that are PENDING or FAILED, not waiting for a
// later attempt, of the smallest priority still open (PENDING, SYNCING, FAILED or CONFLICT) there.
//
// The status index answers status, next attempt and priority without reading the rows; device and
// branch are stored after the payload, so reading them walks every payload's overflow pages. A
// queue row's device and branch never change after it is queued, so each row's is read once and
// kept (with the rest of what is known of the queue, until another connection writes).
std::vector<std::int64_t> SqliteSyncUploadQueue::dueQueueIds(const SyncDeviceIdentity& identity)
{
    memory_.useScope({identity.deviceId, identity.branchId});
    // Every open row of the queue, a backlog of thousands at first, read straight off the statement.
    struct OpenRow {
        std::int64_t id = 0;
        // None when the priority is not a whole number.
        std::optional<std::int64_t> priority;
        bool due = false;
    };
    std::vector<OpenRow> open;
    std::vector<std::int64_t> unknown;
    auto statement = connection_.prepare(
        "SELECT \"id\", \"priority\", \"status\" IN ('PENDING', 'FAILED') AND (\"next_attempt_at\" IS NULL OR "
        "\"next_attempt_at\" <= ?1) FROM \"sync_queue\" WHERE \"status\" IN ('PENDING', 'SYNCING', 'FAILED', "
        "'CONFLICT')");
    statement.bindAll({clockText_.databaseNow()});
    while (statement.step()) {
        const auto priority = statement.column(1);
        OpenRow row{statement.column(0).integer(), std::nullopt, statement.column(2) == sqlite::Value(1)};
        if (priority.type() == sqlite::Value::Type::integer) row.priority = priority.integer();
        if (!memory_.inScope(row.id)) unknown.push_back(row.id);
        open.push_back(row);
    }
    for (const auto& list : syncQueueIdLists(unknown)) {
        for (const auto& row : connection_.query("SELECT \"id\", \"device_id\" = ?1 AND \"branch_id\" = ?2 FROM "
                                                 "\"sync_queue\" WHERE \"id\" IN (SELECT \"value\" FROM json_each(?3))",
                                                 {identity.deviceId, identity.branchId, list})) {
            memory_.rememberInScope(row.at(0).integer(), row.at(1) == sqlite::Value(1));
        }
    }

    std::vector<const OpenRow*> scoped;
    std::optional<std::int64_t> smallest;
    for (const auto& row : open) {
        if (memory_.inScope(row.id) != true) continue; // deleted since, or another scope
        if (!row.priority) {
            // Only the reconcile queues rows, always with a whole priority; anything else is
            // compared the way SQLite compares it.
            return dueQueueIdsBySql(identity);
        }
        if (!smallest || *row.priority < *smallest) smallest = row.priority;
        scoped.push_back(&row);
    }
    std::vector<std::int64_t> due;
    for (const auto* row : scoped) {
        if (row->due && row->priority == smallest) due.push_back(row->id);
    }
    return due;
}

std::vector<std::int64_t> SqliteSyncUploadQueue::dueQueueIdsBySql(const SyncDeviceIdentity& identity)
{
    std::vector<std::int64_t> due;
    for (const auto& row :
         connection_.query("SELECT \"id\" FROM \"sync_queue\" WHERE \"device_id\" = ?1 AND \"branch_id\" = ?2 "
                           "AND \"status\" IN ('PENDING', 'FAILED') "
                           "AND (\"next_attempt_at\" IS NULL OR \"next_attempt_at\" <= ?3) AND "
                           "\"priority\" = (SELECT MIN(\"priority\") FROM "
                           "\"sync_queue\" WHERE \"device_id\" = ?1 AND \"branch_id\" = ?2 AND \"status\" "
                           "IN ('PENDING', 'SYNCING', 'FAILED', "
                           "'CONFLICT')) ORDER BY \"priority\", \"created_at\", \"id\"",
                           {identity.deviceId, identity.branchId, clockText_.databaseNow()})) {
        due.push_back(row.at(0).integer());
    }
    return due;
}

std::vector<SyncQueueItem> SqliteSyncUploadQueue::dueQueueItems(int batchSize)
{
    catalog_.startOperation();
    const auto& identity = device_.requiredIdentity();
    const auto start = memory_.startStep();
    memory_.beginSelection();
    // Selection only reads.
    const SyncAggregateReader::LookupScope lookups(aggregates_);
    const auto due = dueQueueIds(identity);

    // Every row is read first, so that a malformed one fails the selection whatever its place. A
    // row an earlier selection read is known to read well: while the mark holds, nothing has
    // changed what it reads (a backlog of thousands is not parsed again for every batch of 100).
    std::vector<std::int64_t> unknown;
    for (const auto id : due) {
        if (!memory_.readable(id)) unknown.push_back(id);
    }
    const auto unread = queueRowsById(unknown);
    struct Candidate {
        std::int64_t id;
        int priorityClass;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(due.size());
    for (const auto id : due) {
        const auto* known = memory_.readable(id);
        if (!known) {
            const auto found = unread.find(id);
            if (found == unread.end()) continue; // deleted by another connection in between
            const auto item = readSyncQueueItem(found->second);
            known = &memory_.rememberReadable(id, {item.command, syncPriorityClass(item.tableName)});
        }
        if (known->command != SyncProcedureCommand::recoveryApplyRow) {
            candidates.push_back({id, known->priorityClass});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.priorityClass != b.priorityClass ? a.priorityClass < b.priorityClass : a.id < b.id;
    });

    // Currency is checked in that order and only until the batch is full: the answer is the same
    // as checking every candidate, without rebuilding aggregates that would not be sent anyway.
    std::vector<SyncQueueItem> batch;
    std::optional<int> batchClass;
    const auto limit = static_cast<std::size_t>(std::max(batchSize, 0));
    for (std::size_t next = 0; next < candidates.size() && batch.size() < limit;) {
        // As many rows as the batch still lacks: most candidates are current.
        std::vector<std::int64_t> ids;
        for (std::size_t i = next; i < candidates.size() && ids.size() < limit - batch.size(); ++i)
            ids.push_back(candidates[i].id);
        const auto rows = queueRowsById(ids);
        bool done = false;
        for (std::size_t end = next + ids.size(); next < end; ++next) {
            if (batch.size() >= limit) {
                done = true;
                break;
            }
            const auto& candidate = candidates[next];
            if (batchClass && candidate.priorityClass != *batchClass) {
                done = true;
                break;
            }
            const auto found = rows.find(candidate.id);
            if (found == rows.end()) continue;
            auto item = readSyncQueueItem(found->second);
            if (!aggregates_.itemIsCurrent(item)) continue;
            batchClass = candidate.priorityClass;
            batch.push_back(std::move(item));
        }
        if (done) break;
    }
    memory_.finishStep(start);
    // The claim that follows at once may take these as checked (see markQueueSyncing).
    memory_.rememberSelection(batch);
    return batch;
}

std::map<std::int64_t, sqlite::Row> SqliteSyncUploadQueue::queueRowsById(const std::vector<std::int64_t>& ids)
{
    std::map<std::int64_t, sqlite::Row> rows;
    for (const auto& list : syncQueueIdLists(ids)) {
        for (auto& row : aggregates_.query(
                 "SELECT * FROM \"sync_queue\" WHERE \"id\" IN (SELECT \"value\" FROM json_each(?))", {list})) {
            const auto id = row["id"].integer();
            rows.emplace(id, std::move(row));
        }
    }
    return rows;
}

// ---- Claiming ---------------------------------------------------------------------------------

std::vector<SyncQueueItem> SqliteSyncUploadQueue::markQueueSyncing(std::vector<SyncQueueItem> items)
{
    catalog_.startOperation();
    const std::string now = clockText_.databaseNow();
    DatabaseState start;
    auto claimed = connection_.immediateTransaction([&] {
        // Checked under the write lock: what was learned before may be used inside.
        start = memory_.startStep();
        // Claiming changes statuses only, never a GUID or link column, nor adds or removes rows.
        const SyncAggregateReader::LookupScope lookups(aggregates_);
        // The selection just checked these items. When nothing at all has changed the database
        // since (checked under the write lock) and no two items share a source row, claiming one
        // cannot change what the check of another reads (it only moves its own rows to SYNCING,
        // and a pending return stays pending), so their check need not run twice.
        const bool checked = memory_.selectionHolds(items);
        const auto wasSelected = [this](const SyncQueueItem& item) { return memory_.wasSelected(item); };
        if (checked && std::all_of(items.begin(), items.end(), wasSelected)) {
            claimCheckedItems(items, now);
            return std::move(items);
        }
        std::vector<SyncQueueItem> claimed;
        auto claimQueue =
            connection_.prepare("UPDATE \"sync_queue\" SET \"status\" = 'SYNCING', \"last_attempt_at\" = ?, "
                                "\"attempt_count\" = \"attempt_count\" + 1, \"error_message\" = NULL "
                                "WHERE \"id\" = ?");
        for (auto& item : items) {
            if (!(checked && wasSelected(item)) && !aggregates_.itemIsCurrent(item)) continue;
            bool whole = true;
            for (const auto& member : item.members) {
                if (!member.needsUpload) continue;
                const auto guid = syncGuidColumn(member.tableName);
                const std::string update = "UPDATE " + identifier(member.tableName) +
                                           " SET \"sync_status\" = 'SYNCING', \"last_sync_attempt_at\" = ?, "
                                           "\"sync_attempts\" = \"sync_attempts\" + 1, \"sync_error\" = NULL WHERE ";
                // Row by row: an update that could touch several rows pays for a temporary table
                // and a statement journal on every call.
                const std::string match = "rowid = ? AND " + identifier(guid) +
                                          " = ? AND \"sync_version\" = ? AND \"sync_status\" IN ('PENDING', 'FAILED')";
                std::int64_t changed = 0;
                for (const auto rowid : aggregates_.rowidsWithText(member.tableName, guid, member.recordGuid))
                    changed +=
                        aggregates_.execute(update + match, {now, rowid, member.recordGuid, member.localVersion});
                if (changed != 1) whole = false;
            }
            if (!whole) throw SyncStateError("The aggregate changed while it was being claimed.");
            claimQueue.execute({now, item.id});
            claimed.push_back(std::move(item));
        }
        return claimed;
    });
    memory_.finishStep(start);
    memory_.endSelection();
    return claimed;
}

std::unique_ptr<SyncUploadQueue::ClaimedAhead>
SqliteSyncUploadQueue::claimBatchAhead(const std::vector<SyncQueueItem>& items)
{
    if (items.empty()) return nullptr;
    catalog_.startOperation();
    const std::string now = clockText_.databaseNow();
    DatabaseState start;
    auto claim = connection_.immediateTransaction([&]() -> std::unique_ptr<ClaimAheadRecord> {
        start = memory_.startStep();
        const SyncAggregateReader::LookupScope lookups(aggregates_);
        if (!memory_.selectionHolds(items) ||
            !std::all_of(items.begin(), items.end(), [this](const auto& item) { return memory_.wasSelected(item); })) {
            return nullptr;
        }
        auto claim = std::make_unique<ClaimAheadRecord>();
        claimCheckedItems(items, now, claim.get());
        return claim;
    });
    memory_.finishStep(start);
    memory_.endSelection();
    if (claim) claim->claimedAt = memory_.databaseState();
    return claim;
}

const SqliteSyncUploadQueue::ClaimAheadRecord& SqliteSyncUploadQueue::ownRecord(const ClaimedAhead& claim)
{
    const auto* own = dynamic_cast<const ClaimAheadRecord*>(&claim);
    if (!own) throw SyncStateError("The batch was claimed ahead by another upload queue.");
    return *own;
}

bool SqliteSyncUploadQueue::isClaimedAheadUntouched(const ClaimedAhead& claim)
{
    return memory_.databaseState() == ownRecord(claim).claimedAt;
}

void SqliteSyncUploadQueue::releaseClaimedAhead(const ClaimedAhead& handle)
{
    const ClaimAheadRecord& claim = ownRecord(handle);
    catalog_.startOperation();
    DatabaseState start;
    connection_.immediateTransaction([&] {
        start = memory_.startStep();
        // Statuses, times and counters only, like the claim itself.
        const SyncAggregateReader::LookupScope lookups(aggregates_);
        for (const auto& row : claim.sourceRows) {
            aggregates_.execute(
                "UPDATE " + identifier(row.table) +
                    " SET \"sync_status\" = ?, \"last_sync_attempt_at\" = ?, \"sync_attempts\" = ?, "
                    "\"sync_error\" = ? WHERE rowid = ? AND \"sync_version\" IS ? AND \"sync_status\" = "
                    "'SYNCING'",
                {row.status, row.lastAttempt, row.attempts, row.error, row.rowid, row.version});
        }
        for (const auto& row : claim.queueRows) {
            aggregates_.execute(
                "UPDATE \"sync_queue\" SET \"status\" = ?, \"last_attempt_at\" = ?, \"attempt_count\" = "
                "?, \"error_message\" = ? WHERE \"id\" = ? AND \"status\" = 'SYNCING'",
                {row.status, row.lastAttempt, row.attempts, row.error, row.rowid});
        }
    });
    memory_.finishStep(start);
}

// Items the selection checked, with nothing changed since and no source row shared: each table's
// rows are moved many at a time, with the same guards as one by one, and each member must still
// have moved exactly one row. `prior`, when given, takes what the queue rows and the rows about to
// move held before.
void SqliteSyncUploadQueue::claimCheckedItems(const std::vector<SyncQueueItem>& items, const std::string& now,
                                              ClaimAheadRecord* prior)
{
    struct TableRows {
        std::vector<SyncListedRows::Row> listed;
        std::map<std::string, int> moved;
    };
    std::map<std::string, TableRows> tables;
    for (const auto& item : items) {
        for (const auto& member : item.members) {
            if (!member.needsUpload) continue;
            auto& rows = tables[member.tableName];
            rows.moved.emplace(member.recordGuid, 0);
            for (auto& row : listedRows_.rowsOf(member, {}))
                rows.listed.push_back(std::move(row));
        }
    }
    const std::string claimable = "IN ('PENDING', 'FAILED')";
    std::vector<std::int64_t> ids;
    ids.reserve(items.size());
    for (const auto& item : items)
        ids.push_back(item.id);
    const auto idLists = syncQueueIdLists(ids);
    if (prior) {
        for (const auto& list : idLists) {
            for (const auto& row : aggregates_.query(
                     "SELECT \"id\", \"status\", \"last_attempt_at\", \"attempt_count\", \"error_message\" FROM "
                     "\"sync_queue\" WHERE \"id\" IN (SELECT \"value\" FROM json_each(?))",
                     {list})) {
                prior->queueRows.push_back(
                    {"sync_queue", row.at(0).integer(), {}, row.at(1), row.at(2), row.at(3), row.at(4)});
            }
        }
        // The rows the update below moves: listed the same way, under the same guard.
        for (const auto& [table, rows] : tables) {
            if (rows.listed.empty()) continue;
            const auto name = identifier(table);
            const auto listed = SyncListedRows::sql(table, rows.listed, claimable);
            const std::string sql = "SELECT " + name + ".rowid, " + name + ".\"sync_version\", " + name +
                                    ".\"sync_status\", " + name + ".\"last_sync_attempt_at\", " + name +
                                    ".\"sync_attempts\", " + name + ".\"sync_error\" FROM (VALUES " + listed.values +
                                    ") AS \"listed\" CROSS JOIN " + name + " WHERE " + listed.match;
            for (const auto& row : listedRows_.query(sql, rows.listed, {})) {
                prior->sourceRows.push_back(
                    {table, row.at(0).integer(), row.at(1), row.at(2), row.at(3), row.at(4), row.at(5)});
            }
        }
    }
    for (auto& [table, rows] : tables) {
        for (const auto& guid : listedRows_.update(table,
                                                   "\"sync_status\" = 'SYNCING', \"last_sync_attempt_at\" = ?1, "
                                                   "\"sync_attempts\" = \"sync_attempts\" + 1, \"sync_error\" = NULL",
                                                   claimable, rows.listed, {now})) {
            if (const auto found = rows.moved.find(guid); found != rows.moved.end()) ++found->second;
        }
        for (const auto& [member, count] : rows.moved) {
            if (count != 1) throw SyncStateError("The aggregate changed while it was being claimed.");
        }
    }
    for (const auto& list : idLists) {
        aggregates_.execute("UPDATE \"sync_queue\" SET \"status\" = 'SYNCING', \"last_attempt_at\" = ?, "
                            "\"attempt_count\" = \"attempt_count\" + 1, \"error_message\" = NULL "
                            "WHERE \"id\" IN (SELECT \"value\" FROM json_each(?))",
                            {now, list});
    }
}

// ---- Transport failure ------------------------------------------------------------------------

void SqliteSyncUploadQueue::markOutboundFailure(const std::vector<SyncQueueItem>& items, const std::string& errorText,
                                                const std::string& runId)
{
    catalog_.startOperation();
    device_.requiredIdentity();
    DatabaseState start;
    connection_.immediateTransaction([&] {
        start = memory_.startStep();
        const SyncAggregateReader::LookupScope lookups(aggregates_);
        acknowledgements_.markOutboundFailure(items, errorText, runId);
    });
    memory_.finishStep(start);
}

bool SqliteSyncUploadQueue::setMemberStatus(const SyncSourceMember& member, SyncAcknowledgementStatus status,
                                            const std::optional<std::string>& error,
                                            std::optional<std::int64_t> serverVersion)
{
    return acknowledgements_.setMemberStatus(member, status, error, serverVersion);
}

ordered_json SqliteSyncUploadQueue::procedurePayload(const SyncProcedureConfig& procedure, const sqlite::Row& root)
{
    catalog_.startOperation();
    return payloads_.procedurePayload(procedure.command, procedure.rootTable, root);
}

// ---- Acknowledgements -------------------------------------------------------------------------

void SqliteSyncUploadQueue::applyAcknowledgements(const std::vector<SyncAcknowledgement>& acknowledgements,
                                                  const std::string& runId,
                                                  const std::unordered_map<std::string, std::string>* sentTexts)
{
    catalog_.startOperation();
    device_.requiredIdentity();
    // Made before the write lock is taken; used only for items the selections' memory still holds
    // once the transaction has begun.
    const auto requestTexts = selectedRequestTexts(acknowledgements, sentTexts);
    DatabaseState start;
    connection_.immediateTransaction([&] {
        start = memory_.startStep();
        // Acknowledging changes statuses, versions and counters, never a GUID or link column, and
        // adds or removes no source rows.
        const SyncAggregateReader::LookupScope lookups(aggregates_);
        acknowledgements_.applyAcknowledgements(acknowledgements, runId, requestTexts,
                                                [this](std::int64_t id) { return memory_.selectedItem(id); });
    });
    memory_.finishStep(start);
}

// The journal's request texts of the acknowledged items the selections read, by idempotency key,
// made before the write lock is taken: the same texts the journal would write one by one. An item
// without credentials is recorded as it was sent, so its text is taken from what was sent rather
// than written out a second time.
std::unordered_map<std::string, std::string>
SqliteSyncUploadQueue::selectedRequestTexts(const std::vector<SyncAcknowledgement>& acknowledgements,
                                            const std::unordered_map<std::string, std::string>* sentTexts) const
{
    std::set<std::string_view> keys;
    for (const auto& acknowledgement : acknowledgements)
        keys.insert(acknowledgement.idempotencyKey);
    std::unordered_map<std::string, std::string> texts;
    memory_.forEachSelected([&](const SyncQueueItem& item) {
        if (!keys.erase(item.idempotencyKey)) return;
        const std::string* sent = nullptr;
        if (sentTexts) {
            if (const auto found = sentTexts->find(item.idempotencyKey); found != sentTexts->end())
                sent = &found->second;
        }
        texts.emplace(item.idempotencyKey, sent && !holdsCredentials(item.payload)
                                               ? *sent
                                               : SqliteSyncJournal::outboundRequestText(item));
    });
    return texts;
}

// ---- Holds ------------------------------------------------------------------------------------

std::vector<SyncQueueHold> SqliteSyncUploadQueue::queueHolds()
{
    const auto& identity = device_.requiredIdentity();
    const auto holders = connection_.query("SELECT \"id\", \"table_name\", \"record_guid\", \"status\", \"priority\", "
                                           "\"error_message\", \"next_attempt_at\" "
                                           "FROM \"sync_queue\" WHERE \"device_id\" = ? AND \"branch_id\" = ? AND "
                                           "\"status\" IN ('FAILED', 'SYNCING', 'CONFLICT') "
                                           "ORDER BY \"priority\", \"id\"",
                                           {identity.deviceId, identity.branchId});
    auto waiting = connection_.prepare(
        "SELECT \"priority\", COUNT(*) AS items FROM \"sync_queue\" WHERE \"device_id\" = ? AND \"branch_id\" = ? "
        "AND \"status\" IN ('PENDING', 'FAILED') AND \"priority\" > ? GROUP BY \"priority\" ORDER BY \"priority\"");
    std::vector<SyncQueueHold> holds;
    for (const auto& row : holders) {
        SyncQueueHold hold;
        hold.itemId = row["id"].integer();
        hold.tableName = row["table_name"].toText().value_or(std::string());
        hold.recordGuid = row["record_guid"].toText().value_or(std::string());
        hold.status = row["status"].text();
        hold.priority = static_cast<int>(syncsql::asInt(row["priority"], syncUnroutedPriority));
        hold.errorMessage = row["error_message"].toText();
        if (hold.status == "FAILED") hold.nextAttemptAt = row["next_attempt_at"].toText();
        hold.permanent = hold.status == "CONFLICT";
        for (const auto& held : waiting.query({identity.deviceId, identity.branchId, hold.priority})) {
            hold.heldPriorities.push_back(static_cast<int>(held["priority"].integer()));
            hold.heldItems += held["items"].integer();
        }
        if (!hold.heldPriorities.empty()) holds.push_back(std::move(hold));
    }
    return holds;
}

} // namespace valtora
