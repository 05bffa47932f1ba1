// The upload half of the synchronisation store: which commands are due, claiming a batch,
// recording a failed exchange, applying the ERP's acknowledgements and showing what holds the
// queue back.

#include "features/sync/data/sqlite_sync_store.h"

#include "core/support/decimal.h"
#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_credential_redaction.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::column;
using syncsql::identifier;

namespace {

// 30 s for a first version, doubling per version up to 960 s: a row edited again and again
// (a terminal counter) backs off further than a fresh sale.
std::int64_t transportBackoffSeconds(std::int64_t localVersion)
{
    const std::int64_t k = std::clamp<std::int64_t>(localVersion, 1, 6);
    return 30LL << (k - 1);
}

bool isReturnPayload(const ordered_json& payload)
{
    const auto& type = jsonMember(payload, "type");
    return type == "CNT" || type == "RFD";
}

// The first of the keys whose value is present and not null, else null.
const ordered_json& firstPresent(const ordered_json& object, std::initializer_list<const char*> keys)
{
    static const ordered_json null;
    for (const char* key : keys) {
        const auto& value = jsonMember(object, key);
        if (!value.is_null()) return value;
    }
    return null;
}

// An exact whole number read from a counter's text: integer text, or decimal text without a
// fraction.
std::optional<Decimal> counterNumber(std::string_view text)
{
    text = syncsql::trim(text);
    if (text.empty()) return std::nullopt;
    return Decimal::parseLenient(text);
}

// Exact decimals go to SQLite as integers when their text has no point, else as reals.
sqlite::Value counterValue(std::string_view text, const Decimal& number)
{
    text = syncsql::trim(text);
    if (text.find('.') == std::string_view::npos) {
        if (const auto whole = number.toInt64()) return *whole;
    }
    return number.toDouble();
}

// The ids as JSON lists of at most 500, each for one "IN (SELECT "value" FROM json_each(?))".
std::vector<std::string> queueIdLists(const std::vector<std::int64_t>& ids)
{
    constexpr std::size_t chunk = 500;
    std::vector<std::string> lists;
    for (std::size_t first = 0; first < ids.size(); first += chunk) {
        const auto begin = ids.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + chunk));
        lists.push_back(SyncAggregateReader::rowidList({begin, end}));
    }
    return lists;
}

const char* const returnInvoiceText =
    "ERP did not confirm the issued return invoice number. Install the return sync migration and reconcile the ERP "
    "response.";
const char* const returnCreditNoteText =
    "ERP did not confirm the issued credit-note number. Install the return sync migration and reconcile the ERP "
    "response.";

} // namespace

// ---- Due selection ----------------------------------------------------------------------------

// The queue rows of the identity's device and branch that are PENDING or FAILED, not waiting for a
// later attempt, of the smallest priority still open (PENDING, SYNCING, FAILED or CONFLICT) there.
//
// The status index answers status, next attempt and priority without reading the rows; device and
// branch are stored after the payload, so reading them walks every payload's overflow pages. A
// queue row's device and branch never change after it is queued, so each row's is read once and
// kept (with the rest of what is known of the queue, until another connection writes).
std::vector<std::int64_t> SqliteSyncStore::dueQueueIds(const SyncDeviceIdentity& identity)
{
    const std::pair<std::string, std::int64_t> scope{identity.deviceId, identity.branchId};
    if (queueScopeOf_ != scope) {
        queueRowInScope_.clear();
        queueScopeOf_ = scope;
    }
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
    statement.bindAll({databaseClockText()});
    while (statement.step()) {
        const auto priority = statement.column(1);
        OpenRow row{statement.column(0).integer(), std::nullopt, statement.column(2) == sqlite::Value(1)};
        if (priority.type() == sqlite::Value::Type::integer) row.priority = priority.integer();
        if (!queueRowInScope_.contains(row.id)) unknown.push_back(row.id);
        open.push_back(row);
    }
    for (const auto& list : queueIdLists(unknown)) {
        for (const auto& row : connection_.query("SELECT \"id\", \"device_id\" = ?1 AND \"branch_id\" = ?2 FROM "
                                                 "\"sync_queue\" WHERE \"id\" IN (SELECT \"value\" FROM json_each(?3))",
                                                 {identity.deviceId, identity.branchId, list})) {
            queueRowInScope_[row.at(0).integer()] = row.at(1) == sqlite::Value(1);
        }
    }

    std::vector<const OpenRow*> scoped;
    std::optional<std::int64_t> smallest;
    for (const auto& row : open) {
        const auto found = queueRowInScope_.find(row.id);
        if (found == queueRowInScope_.end() || !found->second) continue; // deleted since, or another scope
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

std::vector<std::int64_t> SqliteSyncStore::dueQueueIdsBySql(const SyncDeviceIdentity& identity)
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
                           {identity.deviceId, identity.branchId, databaseClockText()})) {
        due.push_back(row.at(0).integer());
    }
    return due;
}

std::vector<SyncQueueItem> SqliteSyncStore::dueQueueItems(int batchSize)
{
    catalog_.clear();
    const auto& identity = requiredIdentity();
    const auto reads = beginReads();
    lastDue_.clear();
    lastDueMark_.reset();
    earlierSelectedQueueItems_ = std::move(selectedQueueItems_);
    selectedQueueItems_.clear();
    // Selection only reads.
    const SyncAggregateReader::LookupScope lookups(aggregates_);
    const auto due = dueQueueIds(identity);

    // Every row is read first, so that a malformed one fails the selection whatever its place. A
    // row an earlier selection read is known to read well: while the mark holds, nothing has
    // changed what it reads (a backlog of thousands is not parsed again for every batch of 100).
    std::vector<std::int64_t> unknown;
    for (const auto id : due) {
        if (!knownQueueRows_.contains(id)) unknown.push_back(id);
    }
    const auto unread = queueRowsById(unknown);
    struct Candidate {
        std::int64_t id;
        int priorityClass;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(due.size());
    for (const auto id : due) {
        auto known = knownQueueRows_.find(id);
        if (known == knownQueueRows_.end()) {
            const auto found = unread.find(id);
            if (found == unread.end()) continue; // deleted by another connection in between
            const auto item = readQueueItem(found->second);
            known = knownQueueRows_.emplace(id, KnownQueueRow{item.command, syncPriorityClass(item.tableName)}).first;
        }
        if (known->second.command != SyncProcedureCommand::recoveryApplyRow) {
            candidates.push_back({id, known->second.priorityClass});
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
            auto item = readQueueItem(found->second);
            if (!aggregates_.itemIsCurrent(item)) continue;
            batchClass = candidate.priorityClass;
            batch.push_back(std::move(item));
        }
        if (done) break;
    }
    endReads(reads);
    // The claim that follows at once may take these as checked (see markQueueSyncing).
    for (const auto& item : batch) {
        lastDue_.push_back({item.id, item.command, item.tableName, item.recordGuid, item.members});
        selectedQueueItems_.emplace(item.id, item);
    }
    lastDueMark_ = readMark_;
    return batch;
}

std::map<std::int64_t, sqlite::Row> SqliteSyncStore::queueRowsById(const std::vector<std::int64_t>& ids)
{
    std::map<std::int64_t, sqlite::Row> rows;
    for (const auto& list : queueIdLists(ids)) {
        for (auto& row : aggregates_.query(
                 "SELECT * FROM \"sync_queue\" WHERE \"id\" IN (SELECT \"value\" FROM json_each(?))", {list})) {
            const auto id = row["id"].integer();
            rows.emplace(id, std::move(row));
        }
    }
    return rows;
}

SqliteSyncStore::ReadMark SqliteSyncStore::currentReadMark()
{
    return {connection_.query("SELECT total_changes()").front().at(0).integer(),
            connection_.query("PRAGMA data_version").front().at(0).integer(),
            connection_.query("PRAGMA schema_version").front().at(0).integer()};
}

SqliteSyncStore::ReadMark SqliteSyncStore::beginReads()
{
    const auto mark = currentReadMark();
    if (readMark_ != mark) {
        knownQueueRows_.clear();
        queueRowInScope_.clear();
        selectedQueueItems_.clear();
        earlierSelectedQueueItems_.clear();
        aggregates_.forgetTextIndexes();
        lastDue_.clear();
        lastDueMark_.reset();
    }
    return mark;
}

void SqliteSyncStore::endReads(const ReadMark& start)
{
    // The step's own changes are counted in; another connection's commit meanwhile still shows as
    // a data_version other than the one at the start.
    readMark_ = ReadMark{currentReadMark().changes, start.dataVersion, start.schemaVersion};
}

// ---- Claiming ---------------------------------------------------------------------------------

bool SqliteSyncStore::shareSourceRows(const std::vector<SyncQueueItem>& items)
{
    std::set<std::pair<std::string, std::string>> rows;
    for (const auto& item : items) {
        for (const auto& member : item.members) {
            if (!rows.emplace(member.tableName, member.recordGuid).second) return true;
        }
    }
    return false;
}

std::vector<SyncQueueItem> SqliteSyncStore::markQueueSyncing(std::vector<SyncQueueItem> items)
{
    catalog_.clear();
    const std::string now = databaseClockText();
    ReadMark reads;
    auto claimed = transaction([&] {
        // Checked under the write lock: what was learned before may be used inside.
        reads = beginReads();
        // Claiming changes statuses only, never a GUID or link column, nor adds or removes rows.
        const SyncAggregateReader::LookupScope lookups(aggregates_);
        // The selection just checked these items. When nothing at all has changed the database
        // since (checked under the write lock) and no two items share a source row, claiming one
        // cannot change what the check of another reads (it only moves its own rows to SYNCING,
        // and a pending return stays pending), so their check need not run twice.
        const bool checked = lastSelectionHolds(items);
        const auto wasSelected = [this](const SyncQueueItem& item) { return wasLastSelected(item); };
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
    endReads(reads);
    lastDue_.clear();
    lastDueMark_.reset();
    return claimed;
}

bool SqliteSyncStore::lastSelectionHolds(const std::vector<SyncQueueItem>& items)
{
    return lastDueMark_ && currentReadMark() == *lastDueMark_ && !shareSourceRows(items);
}

bool SqliteSyncStore::wasLastSelected(const SyncQueueItem& item) const
{
    const CurrentItem current{item.id, item.command, item.tableName, item.recordGuid, item.members};
    return std::find(lastDue_.begin(), lastDue_.end(), current) != lastDue_.end();
}

std::optional<SqliteSyncStore::AdvanceClaim> SqliteSyncStore::claimAhead(const std::vector<SyncQueueItem>& items)
{
    if (items.empty()) return std::nullopt;
    catalog_.clear();
    const std::string now = databaseClockText();
    ReadMark reads;
    auto claim = transaction([&]() -> std::optional<AdvanceClaim> {
        reads = beginReads();
        const SyncAggregateReader::LookupScope lookups(aggregates_);
        if (!lastSelectionHolds(items) ||
            !std::all_of(items.begin(), items.end(), [this](const auto& item) { return wasLastSelected(item); })) {
            return std::nullopt;
        }
        AdvanceClaim claim;
        claimCheckedItems(items, now, &claim);
        return claim;
    });
    endReads(reads);
    lastDue_.clear();
    lastDueMark_.reset();
    if (claim) claim->mark = currentReadMark();
    return claim;
}

bool SqliteSyncStore::isUntouched(const AdvanceClaim& claim)
{
    return currentReadMark() == claim.mark;
}

void SqliteSyncStore::releaseAdvanceClaim(const AdvanceClaim& claim)
{
    catalog_.clear();
    ReadMark reads;
    transaction([&] {
        reads = beginReads();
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
    endReads(reads);
}

std::vector<SqliteSyncStore::ListedRow> SqliteSyncStore::listedRows(const SyncSourceMember& member,
                                                                    sqlite::Params extra)
{
    const auto guid = syncGuidColumn(member.tableName);
    // An indexed GUID is found by the update itself; otherwise by the rowids of the lookup table.
    if (aggregates_.hasLeadingIndex(member.tableName, guid))
        return {{std::nullopt, member.recordGuid, member.localVersion, std::move(extra)}};
    std::vector<ListedRow> rows;
    for (const auto rowid : aggregates_.rowidsWithText(member.tableName, guid, member.recordGuid))
        rows.push_back({rowid, member.recordGuid, member.localVersion, extra});
    return rows;
}

SqliteSyncStore::ListedRowsSql
SqliteSyncStore::listedRowsSql(const std::string& table, const std::vector<ListedRow>& rows, const std::string& guard)
{
    // One table's rows are listed one way: all by rowid or all by GUID.
    const bool byRowid = rows.front().rowid.has_value();
    const std::size_t extra = rows.front().extra.size();
    std::string tuple = "(?, ?, ?";
    for (std::size_t i = 0; i < extra; ++i)
        tuple += ", ?";
    tuple += ")";
    ListedRowsSql sql;
    for (std::size_t i = 0; i < listedRowsPerStatement; ++i)
        sql.values += (i == 0 ? "" : ", ") + tuple;
    const auto name = identifier(table);
    // The unary plus keeps the planner on the listed rows rather than on the status index.
    sql.match = (byRowid ? name + ".rowid = \"listed\".\"column1\" AND " : std::string()) + name + "." +
                identifier(syncGuidColumn(table)) + " = \"listed\".\"column2\" AND " + name +
                ".\"sync_version\" = \"listed\".\"column3\" AND +" + name + ".\"sync_status\" " + guard;
    return sql;
}

std::vector<sqlite::Row> SqliteSyncStore::queryListedRows(const std::string& sql, const std::vector<ListedRow>& rows,
                                                          const sqlite::Params& shared)
{
    std::vector<sqlite::Row> answered;
    const std::size_t extra = rows.front().extra.size();
    for (std::size_t first = 0; first < rows.size(); first += listedRowsPerStatement) {
        sqlite::Params params = shared;
        params.reserve(shared.size() + listedRowsPerStatement * (3 + extra));
        for (std::size_t i = first; i < first + listedRowsPerStatement; ++i) {
            if (i < rows.size()) {
                const auto& row = rows[i];
                params.insert(params.end(),
                              {row.rowid ? sqlite::Value(*row.rowid) : sqlite::Value(), row.guid, row.version});
                params.insert(params.end(), row.extra.begin(), row.extra.end());
            } else {
                params.insert(params.end(), 3 + extra, sqlite::Value());
            }
        }
        auto statement = listedRowStatements_.find(sql);
        if (statement == listedRowStatements_.end())
            statement = listedRowStatements_.emplace(sql, connection_.prepare(sql)).first;
        for (auto& row : statement->second.query(params))
            answered.push_back(std::move(row));
    }
    return answered;
}

std::vector<std::string> SqliteSyncStore::updateListedRows(const std::string& table, const std::string& assignments,
                                                           const std::string& guard, const std::vector<ListedRow>& rows,
                                                           const sqlite::Params& shared)
{
    std::vector<std::string> moved;
    if (rows.empty()) return moved;
    const auto name = identifier(table);
    const auto listed = listedRowsSql(table, rows, guard);
    const std::string sql = "UPDATE " + name + " SET " + assignments + " FROM (VALUES " + listed.values +
                            ") AS \"listed\" WHERE " + listed.match + " RETURNING " + name + "." +
                            identifier(syncGuidColumn(table));
    for (const auto& row : queryListedRows(sql, rows, shared))
        moved.push_back(row.at(0).toText().value_or(std::string()));
    return moved;
}

// Items the selection checked, with nothing changed since and no source row shared: each table's
// rows are moved many at a time, with the same guards as one by one, and each member must still
// have moved exactly one row. `prior`, when given, takes what the queue rows and the rows about to
// move held before.
void SqliteSyncStore::claimCheckedItems(const std::vector<SyncQueueItem>& items, const std::string& now,
                                        AdvanceClaim* prior)
{
    struct TableRows {
        std::vector<ListedRow> listed;
        std::map<std::string, int> moved;
    };
    std::map<std::string, TableRows> tables;
    for (const auto& item : items) {
        for (const auto& member : item.members) {
            if (!member.needsUpload) continue;
            auto& rows = tables[member.tableName];
            rows.moved.emplace(member.recordGuid, 0);
            for (auto& row : listedRows(member, {}))
                rows.listed.push_back(std::move(row));
        }
    }
    const std::string claimable = "IN ('PENDING', 'FAILED')";
    std::vector<std::int64_t> ids;
    ids.reserve(items.size());
    for (const auto& item : items)
        ids.push_back(item.id);
    const auto idLists = queueIdLists(ids);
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
            const auto listed = listedRowsSql(table, rows.listed, claimable);
            const std::string sql = "SELECT " + name + ".rowid, " + name + ".\"sync_version\", " + name +
                                    ".\"sync_status\", " + name + ".\"last_sync_attempt_at\", " + name +
                                    ".\"sync_attempts\", " + name + ".\"sync_error\" FROM (VALUES " + listed.values +
                                    ") AS \"listed\" CROSS JOIN " + name + " WHERE " + listed.match;
            for (const auto& row : queryListedRows(sql, rows.listed, {})) {
                prior->sourceRows.push_back(
                    {table, row.at(0).integer(), row.at(1), row.at(2), row.at(3), row.at(4), row.at(5)});
            }
        }
    }
    for (auto& [table, rows] : tables) {
        for (const auto& guid : updateListedRows(table,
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

void SqliteSyncStore::markOutboundFailure(const std::vector<SyncQueueItem>& items, const std::string& errorText,
                                          const std::string& runId)
{
    catalog_.clear();
    requiredIdentity();
    const std::string now = databaseClockText();
    ReadMark reads;
    transaction([&] {
        reads = beginReads();
        const SyncAggregateReader::LookupScope lookups(aggregates_);
        auto fail = connection_.prepare("UPDATE \"sync_queue\" SET \"status\" = 'FAILED', \"error_message\" = ?, "
                                        "\"next_attempt_at\" = datetime(?, ?) WHERE \"id\" = ?");
        for (const auto& item : items) {
            const std::string modifier = "+" + std::to_string(transportBackoffSeconds(item.localVersion)) + " seconds";
            fail.execute({errorText, now, modifier, item.id});
            for (const auto& member : item.members) {
                if (member.needsUpload) setMemberStatus(member, SyncAcknowledgementStatus::failed, errorText);
            }
            writeOutboundEntry(item, errorText, runId, SyncLogStatus::failed, std::nullopt);
        }
    });
    endReads(reads);
}

bool SqliteSyncStore::setMemberStatus(const SyncSourceMember& member, SyncAcknowledgementStatus status,
                                      const std::optional<std::string>& error,
                                      std::optional<std::int64_t> serverVersion)
{
    const bool synced = status == SyncAcknowledgementStatus::synced;
    const auto guid = syncGuidColumn(member.tableName);
    const std::string update =
        "UPDATE " + identifier(member.tableName) +
        " SET \"sync_status\" = ?1, "
        "\"server_version\" = COALESCE(?2, \"server_version\"), "
        "\"last_modified_source\" = CASE WHEN ?3 THEN 'SYNC' ELSE \"last_modified_source\" END, "
        "\"last_synced_at\" = CASE WHEN ?3 THEN ?4 ELSE \"last_synced_at\" END, \"sync_error\" = ?5 "
        "WHERE ";
    const std::string match =
        "rowid = ?8 AND " + identifier(guid) + " = ?6 AND \"sync_version\" = ?7 AND \"sync_status\" = 'SYNCING'";
    sqlite::Params params{toWire(status),    serverVersion,       synced, databaseClockText(), error,
                          member.recordGuid, member.localVersion, nullptr};
    // Row by row, as the claim does (see markQueueSyncing).
    std::int64_t changed = 0;
    for (const auto rowid : aggregates_.rowidsWithText(member.tableName, guid, member.recordGuid)) {
        params.back() = rowid;
        changed += aggregates_.execute(update + match, params);
    }
    return changed > 0;
}

// ---- Acknowledgements -------------------------------------------------------------------------

void SqliteSyncStore::applyAcknowledgements(const std::vector<SyncAcknowledgement>& acknowledgements,
                                            const std::string& runId,
                                            const std::unordered_map<std::string, std::string>* sentTexts)
{
    catalog_.clear();
    requiredIdentity();
    // Made before the write lock is taken; used only for items the selections' memory still holds
    // once the transaction has begun.
    const auto requestTexts = selectedRequestTexts(acknowledgements, sentTexts);
    ReadMark reads;
    transaction([&] {
        reads = beginReads();
        // Acknowledging changes statuses, versions and counters, never a GUID or link column, and
        // adds or removes no source rows.
        const SyncAggregateReader::LookupScope lookups(aggregates_);
        std::vector<SyncQueueItem> returns;
        SyncedRows synced;
        for (const auto& acknowledgement : acknowledgements)
            applyAcknowledgement(acknowledgement, runId, returns, requestTexts, synced);
        markSynced(synced);
        for (const auto& item : returns)
            settleReturnInventory(item);
    });
    endReads(reads);
}

// The journal's request texts of the acknowledged items the selections read, by idempotency key,
// made before the write lock is taken: the same texts the journal would write one by one. An item
// without credentials is recorded as it was sent, so its text is taken from what was sent rather
// than written out a second time.
std::unordered_map<std::string, std::string>
SqliteSyncStore::selectedRequestTexts(const std::vector<SyncAcknowledgement>& acknowledgements,
                                      const std::unordered_map<std::string, std::string>* sentTexts) const
{
    std::set<std::string_view> keys;
    for (const auto& acknowledgement : acknowledgements)
        keys.insert(acknowledgement.idempotencyKey);
    std::unordered_map<std::string, std::string> texts;
    for (const auto* selection : {&selectedQueueItems_, &earlierSelectedQueueItems_}) {
        for (const auto& [id, item] : *selection) {
            if (!keys.erase(item.idempotencyKey)) continue;
            const std::string* sent = nullptr;
            if (sentTexts) {
                if (const auto found = sentTexts->find(item.idempotencyKey); found != sentTexts->end())
                    sent = &found->second;
            }
            texts.emplace(item.idempotencyKey,
                          sent && !holdsCredentials(item.payload) ? *sent : outboundRequestText(item));
        }
    }
    return texts;
}

void SqliteSyncStore::markSynced(SyncedRows& synced)
{
    for (const auto& [table, rows] : synced.tables) {
        updateListedRows(table,
                         "\"sync_status\" = 'SYNCED', \"server_version\" = COALESCE(\"listed\".\"column4\", "
                         "\"server_version\"), \"last_modified_source\" = 'SYNC', \"last_synced_at\" = "
                         "\"listed\".\"column5\", \"sync_error\" = NULL",
                         "= 'SYNCING'", rows);
    }
    synced = {};
}

void SqliteSyncStore::applyAcknowledgement(const SyncAcknowledgement& received, const std::string& runId,
                                           std::vector<SyncQueueItem>& returns,
                                           const std::unordered_map<std::string, std::string>& requestTexts,
                                           SyncedRows& synced)
{
    const auto ids =
        aggregates_.query("SELECT \"id\" FROM \"sync_queue\" WHERE \"idempotency_key\" = ?", {received.idempotencyKey});
    if (ids.empty()) return;
    // A row the selection read is read the same way while the mark holds (checked when the
    // transaction began): only statuses and times changed since.
    const auto id = ids.front().at(0).integer();
    const SyncQueueItem* selected = nullptr;
    for (const auto* selection : {&selectedQueueItems_, &earlierSelectedQueueItems_}) {
        const auto found = selection->find(id);
        if (found != selection->end()) {
            selected = &found->second;
            break;
        }
    }
    SyncQueueItem read;
    if (!selected) {
        const auto rows =
            aggregates_.query("SELECT * FROM \"sync_queue\" WHERE \"idempotency_key\" = ?", {received.idempotencyKey});
        if (rows.empty()) return;
        read = readQueueItem(rows.front());
    }
    const SyncQueueItem& item = selected ? *selected : read;
    SyncAcknowledgement ack = received;

    // A return counts as posted only under the numbers the terminal issued and printed.
    if (ack.status == SyncAcknowledgementStatus::synced && item.command == SyncProcedureCommand::postInvoice &&
        isReturnPayload(item.payload)) {
        const ordered_json result = ack.procedureResult.value_or(ordered_json::object());
        std::optional<std::string> refusal;
        if (jsonMember(result, "invoice_no") != jsonMember(item.payload, "invoice_no")) {
            refusal = returnInvoiceText;
        } else if (jsonMember(item.payload, "type") == "CNT" &&
                   firstPresent(result, {"credit_note_no", "credit_note_number", "cred_note_number"}) !=
                       jsonMember(item.payload, "credit_note_number")) {
            refusal = returnCreditNoteText;
        }
        if (refusal) {
            ack.status = SyncAcknowledgementStatus::failed;
            ack.message = refusal;
            ack.conflictId.reset();
            ack.serverPayload.reset();
        }
    }

    const auto now = databaseClockText();
    const auto rootVersion = [&](const SyncSourceMember& member) {
        return member.tableName == item.tableName ? ack.serverVersion : std::nullopt;
    };
    // The rows of plain SYNCED items are moved together once every acknowledgement is applied.
    // Anything else sees every earlier item's rows moved first: a command whose answer changes
    // more than its own rows, or an item sharing a row with one already waiting, which then finds
    // that row moved on as it would one by one.
    const bool deferred = ack.status == SyncAcknowledgementStatus::synced &&
                          item.command != SyncProcedureCommand::updateBranchTerminal &&
                          std::none_of(item.members.begin(), item.members.end(), [&](const SyncSourceMember& member) {
                              return synced.members.contains({member.tableName, member.recordGuid});
                          });
    if (!deferred) markSynced(synced);
    SyncLogStatus logStatus = SyncLogStatus::failed;
    switch (ack.status) {
    case SyncAcknowledgementStatus::failed: {
        const std::string text = ack.message.value_or("Upload failed.");
        connection_.execute("UPDATE \"sync_queue\" SET \"status\" = 'FAILED', \"error_message\" = ?, "
                            "\"next_attempt_at\" = datetime(?, '+60 seconds') WHERE \"idempotency_key\" = ?",
                            {text, now, item.idempotencyKey});
        for (const auto& member : item.members) {
            if (member.needsUpload) setMemberStatus(member, SyncAcknowledgementStatus::failed, text);
        }
        logStatus = SyncLogStatus::failed;
        break;
    }
    case SyncAcknowledgementStatus::conflict: {
        const std::string text = ack.message.value_or("Server version conflict.");
        connection_.execute("UPDATE \"sync_queue\" SET \"status\" = 'CONFLICT', \"completed_at\" = ?, "
                            "\"error_message\" = ? WHERE \"idempotency_key\" = ?",
                            {now, text, item.idempotencyKey});
        for (const auto& member : item.members) {
            if (member.needsUpload)
                setMemberStatus(member, SyncAcknowledgementStatus::conflict, text, rootVersion(member));
        }
        logStatus = SyncLogStatus::conflict;
        break;
    }
    case SyncAcknowledgementStatus::synced: {
        if (item.command == SyncProcedureCommand::updateBranchTerminal && ack.procedureResult) {
            raiseTerminalCounters(item, *ack.procedureResult);
        }
        if (isReturnPayload(item.payload)) returns.push_back(item);
        aggregates_.execute("UPDATE \"sync_queue\" SET \"status\" = 'SYNCED', \"completed_at\" = ?, "
                            "\"error_message\" = NULL WHERE \"idempotency_key\" = ?",
                            {now, item.idempotencyKey});
        for (const auto& member : item.members) {
            if (!member.needsUpload) continue;
            if (!deferred) {
                setMemberStatus(member, SyncAcknowledgementStatus::synced, std::nullopt, rootVersion(member));
                continue;
            }
            synced.members.emplace(member.tableName, member.recordGuid);
            auto& rows = synced.tables[member.tableName];
            const auto version = rootVersion(member);
            for (auto& row : listedRows(member, {version ? sqlite::Value(*version) : sqlite::Value(), now}))
                rows.push_back(std::move(row));
        }
        logStatus = SyncLogStatus::success;
        break;
    }
    }
    const std::string message = ack.message.value_or("ERP acknowledgement: " + std::string(toWire(ack.status)) + ".");
    const auto requestText = selected ? requestTexts.find(item.idempotencyKey) : requestTexts.end();
    writeOutboundEntry(item, message, runId, logStatus, ack.toJson(),
                       requestText == requestTexts.end() ? nullptr : &requestText->second);
}

void SqliteSyncStore::raiseTerminalCounters(const SyncQueueItem& item, const ordered_json& result)
{
    const auto& identity = requiredIdentity();
    const auto rows = connection_.query(
        "SELECT * FROM \"branch_terminal\" WHERE \"id\" = ? AND \"branch_id\" = ? AND \"guid_branch_terminal\" = ? "
        "AND \"sync_version\" = ? AND \"sync_status\" = 'SYNCING'",
        {identity.terminalId, identity.branchId, item.recordGuid, item.localVersion});
    if (rows.empty()) return;
    const auto& terminal = rows.front();

    const bool sameTerminal =
        jsonNullableInt(jsonMember(result, "id")) == std::optional(identity.terminalId) &&
        jsonNullableInt(jsonMember(result, "branch_id")) == std::optional(identity.branchId) &&
        jsonNullableInt(jsonMember(result, "terminal_no")) == syncsql::asNullableInt(column(terminal, "terminal_no")) &&
        jsonMember(result, "guid_branch_terminal") == ordered_json(item.recordGuid);
    if (!sameTerminal) throw SyncStateError("The terminal acknowledgement has a different identity.");

    static constexpr std::array<const char*, 8> counters{"next_customer",  "next_credit_note", "next_invoice",
                                                         "next_quotation", "next_ibt",         "next_pay_out",
                                                         "next_pick",      "next_payment"};
    std::vector<std::string> assignments;
    sqlite::Params values;
    for (const char* counter : counters) {
        if (!terminal.has(counter)) continue;
        const auto& offered = jsonMember(result, counter);
        if (offered.is_null()) continue;
        const std::string text = jsonText(offered);
        const auto number = offered.is_boolean() ? std::nullopt : counterNumber(text);
        if (!number || number->signum() < 0 || number->truncated(0) != *number) {
            throw SyncStateError("The terminal acknowledgement has an invalid " + std::string(counter) + ".");
        }
        // Counters only move forward: a number the terminal has already passed stays passed.
        const auto currentText = column(terminal, counter).toText();
        const auto current = currentText ? counterNumber(*currentText) : std::nullopt;
        if (current && *number <= *current) continue;
        assignments.push_back(identifier(counter) + " = ?");
        values.push_back(counterValue(text, *number));
    }
    if (assignments.empty()) return;
    std::string sql = "UPDATE \"branch_terminal\" SET ";
    for (std::size_t i = 0; i < assignments.size(); ++i)
        sql += (i ? ", " : "") + assignments[i];
    sql += " WHERE \"id\" = ?";
    values.push_back(identity.terminalId);
    connection_.execute(sql, values);
}

void SqliteSyncStore::settleReturnInventory(const SyncQueueItem& item)
{
    const auto headers = aggregates_.rowsWithGuid("invoice_header", item.recordGuid);
    if (headers.size() != 1 ||
        column(headers.front(), "sync_status").toText() != std::optional<std::string>("SYNCED")) {
        return;
    }
    const auto& header = headers.front();
    const auto now = databaseClockText();
    for (const auto& inventory : aggregates_.returnInventoryRows(header)) {
        const bool stock = inventory.tableName == "stock";
        const auto& key = column(inventory.row, stock ? "product_id" : "id");
        // Another invoice of the branch still on its way holds the row: its own upload settles it.
        const bool otherPending = !connection_
                                       .query("SELECT 1 FROM \"invoice_detail\" AS d JOIN \"invoice_header\" AS h ON "
                                              "h.\"invoice_no\" = d.\"invoice_no\" "
                                              "AND h.\"deleted_at\" IS NULL WHERE d.\"deleted_at\" IS NULL AND d." +
                                                  identifier(stock ? "product_id" : "rfidtag_id") +
                                                  " = ? AND h.\"branch_id\" = ? AND h.\"invoice_no\" <> ? "
                                                  "AND h.\"sync_status\" IN ('PENDING', 'FAILED', 'SYNCING') LIMIT 1",
                                              {key, column(header, "branch_id"), column(header, "invoice_no")})
                                       .empty();
        if (otherPending) continue;
        const auto guid = column(inventory.row, syncGuidColumn(inventory.tableName)).toText().value_or(std::string());
        std::vector<const SyncSourceMember*> matches;
        for (const auto& member : item.members) {
            if (member.tableName == inventory.tableName && member.recordGuid == guid) matches.push_back(&member);
        }
        if (matches.size() != 1) continue;
        connection_.execute(
            "UPDATE " + identifier(inventory.tableName) +
                " SET \"sync_status\" = 'SYNCED', \"last_modified_source\" = 'SYNC', \"last_synced_at\" = ?, "
                "\"sync_error\" = NULL WHERE " +
                identifier(syncGuidColumn(inventory.tableName)) +
                " = ? AND \"sync_version\" = ? AND \"sync_status\" IN ('PENDING', 'FAILED')",
            {now, matches.front()->recordGuid, matches.front()->localVersion});
    }
}

// ---- Holds ------------------------------------------------------------------------------------

std::vector<SyncQueueHold> SqliteSyncStore::queueHolds()
{
    const auto& identity = requiredIdentity();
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
