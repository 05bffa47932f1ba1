/*
 * Turns pending local rows into commands in sync_queue, and keeps the device registration,
 * checkpoints and journal beside them. prepareIdentity comes first: it sets the identity and
 * terminal number that journal entries and terminal scopes ask for. reconcilePendingRows then
 * works in one transaction, releasing stale claims, retiring outdated items and, for each
 * procedure, reading pending roots, their members and payload before writing the queue row. Schema
 * facts in catalog_ are forgotten at the outer entry points and reused by the helpers below them.
 * Rows queued on the way are remembered in knownQueueRows_ and queueRowInScope_ for the selection
 * that follows.
 */
#include "features/sync/data/sqlite_sync_store.h"

#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_credential_redaction.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <QUuid>

#include <algorithm>
#include <exception>
#include <future>
#include <memory>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::column;
using syncsql::identifier;

namespace {

// Lives at namespace scope, so the reference handed to the second constructor stays valid after
// the first one returns.
const SystemClock systemClock;

// Qt puts braces around the text by default; without them the key part is the plain 36 characters.
std::string newUuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Puts the separator before a part once some text is there, so a and b with " AND " give "a AND b"
// and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// Shared by the queue items and the source rows that the reconcile releases, so both show the same
// reason.
const char* const recoveredClaim = "Recovered an interrupted synchronization attempt.";

} // namespace

SqliteSyncStore::SqliteSyncStore(sqlite::Connection& connection, SyncRuntimeConfig config)
    : SqliteSyncStore(connection, std::move(config), systemClock, newUuidV4)
{
}

// An empty UUID source is replaced by the random one, so newUuid_ can be called without a test.
// The catalog goes to the aggregate reader, and both go to the payload builder.
SqliteSyncStore::SqliteSyncStore(sqlite::Connection& connection, SyncRuntimeConfig config, const Clock& clock,
                                 UuidSource newUuid)
    : connection_(connection), config_(std::move(config)), clock_(clock),
      newUuid_(newUuid ? std::move(newUuid) : UuidSource(newUuidV4)), catalog_(connection),
      aggregates_(connection, catalog_), payloads_(connection, catalog_, aggregates_)
{
}

// ---- Tables, clock, identity ------------------------------------------------------------------

std::string SqliteSyncStore::guidColumn(std::string_view table)
{
    return std::string(syncGuidColumn(table));
}

std::vector<std::string> SqliteSyncStore::entityNames()
{
    std::vector<std::string> names;
    for (auto name : syncDownloadTableNames())
        names.emplace_back(name);
    return names;
}

// Inside the class this name hides the function imported at the top, so the call has to be
// qualified; an unqualified one would call itself.
std::string SqliteSyncStore::identifier(std::string_view name)
{
    return syncsql::identifier(name);
}

std::string SqliteSyncStore::databaseClockText() const
{
    // Asked for on every row a step touches, while the text changes once a second.
    const QDateTime now = clock_.nowUtc();
    // A clock that answers in another time zone keeps its own wall time. The cached path below
    // would turn it into UTC, so it is left out.
    if (now.timeSpec() != Qt::UTC) return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    const qint64 second = now.toSecsSinceEpoch();
    // Compared for inequality, not for a later time, so a clock set back also renews the text. Two
    // calls at 10:00:05.120 and 10:00:05.900 share second 5 and get the same text.
    if (second != clockTextSecond_) {
        clockText_ = QDateTime::fromSecsSinceEpoch(second, Qt::UTC)
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         .toStdString();
        clockTextSecond_ = second;
    }
    return clockText_;
}

// Carries milliseconds and is used for the journal's completed_at. The queue and device rows take
// databaseClockText, whose layout is that of SQLite's datetime() and so compares with it as text.
std::string SqliteSyncStore::isoClockText() const
{
    return clock_.nowUtc().toString(Qt::ISODateWithMs).toStdString();
}

const SyncDeviceIdentity& SqliteSyncStore::requiredIdentity() const
{
    if (!identity_) throw SyncStateError("The sync device is not prepared.");
    return *identity_;
}

// Kept apart from the identity: reconcilePendingRows sets identity_ but not this number, so
// scoping a table with a terminal column needs prepareIdentity to have run before.
std::int64_t SqliteSyncStore::requiredTerminalNo() const
{
    if (!terminalNo_) throw SyncStateError("The sync terminal is not prepared.");
    return *terminalNo_;
}

// Checks the configuration against the terminal, then registers the device and its checkpoints in
// one transaction, and takes over the identity last. It can be run again: known rows are updated
// and valid cursors are kept.
SyncDeviceIdentity SqliteSyncStore::prepareIdentity(std::int64_t branchId, std::int64_t terminalId)
{
    // The join yields a row when configuration row 1 and a terminal that is not deleted agree on
    // both branch and terminal number. No row means that this installation is set up for something
    // else.
    const auto rows =
        connection_.query("SELECT c.\"device_id\" AS device_id, t.\"terminal_no\" AS terminal_no FROM \"config\" AS c "
                          "JOIN \"branch_terminal\" AS t ON t.\"id\" = ?2 AND t.\"branch_id\" = ?1 AND "
                          "t.\"terminal_no\" = c.\"terminal_no\" "
                          "AND t.\"deleted_at\" IS NULL WHERE c.\"id\" = 1 AND c.\"branch_id\" = ?1 LIMIT 1",
                          {branchId, terminalId});
    if (rows.empty()) throw SyncStateError("The configuration row does not match this branch terminal.");
    // A NULL device id becomes an empty text and is refused below together with a blank one.
    const std::string deviceId(syncsql::trim(rows.front()["device_id"].toText().value_or(std::string())));
    if (deviceId.empty()) throw SyncStateError("The configuration row has no device identity.");
    const auto terminalNo = syncsql::asNullableInt(rows.front()["terminal_no"]);
    if (!terminalNo) throw SyncStateError("The configuration row does not match this branch terminal.");

    SyncDeviceIdentity identity{deviceId, branchId, terminalId};
    const std::string now = databaseClockText();
    // Device row and checkpoints belong together: a failure half way must not leave the device
    // registered with part of its checkpoints.
    transaction([&] {
        connection_.execute(
            "INSERT INTO \"device_info\" (\"device_id\", \"branch_id\", \"terminal_id\", \"device_name\", "
            "\"platform\", "
            "\"application_version\", \"database_version\", \"api_base_url\", \"registered_at\", \"last_seen_at\", "
            "\"updated_at\", \"is_active\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?9, 1) "
            "ON CONFLICT(\"device_id\") DO UPDATE SET \"branch_id\" = excluded.\"branch_id\", "
            "\"terminal_id\" = excluded.\"terminal_id\", \"device_name\" = excluded.\"device_name\", "
            "\"api_base_url\" = excluded.\"api_base_url\", \"last_seen_at\" = excluded.\"last_seen_at\", "
            "\"updated_at\" = excluded.\"updated_at\", \"is_active\" = 1",
            {deviceId, branchId, terminalId, syncDeviceName(terminalId), syncDevicePlatform, syncApplicationVersion,
             syncDatabaseVersion, config_.baseUri.toString().toStdString(), now});

        // A checkpoint that exists is left alone, so running this again does not lose download
        // progress.
        auto seed = connection_.prepare(
            "INSERT INTO \"sync_checkpoint\" (\"table_name\", \"server_cursor\", \"sync_status\", \"device_id\") "
            "VALUES (?, 'BOOTSTRAP', 'PENDING', ?) ON CONFLICT(\"table_name\") DO NOTHING");
        // A cursor of another device says nothing about what this device holds: start it over.
        auto takeOver = connection_.prepare(
            "UPDATE \"sync_checkpoint\" SET \"server_cursor\" = 'BOOTSTRAP', \"last_server_version\" = NULL, "
            "\"last_server_updated_at\" = NULL, \"last_sync_started_at\" = NULL, \"last_sync_completed_at\" = NULL, "
            "\"error_message\" = NULL, \"sync_status\" = 'PENDING', \"records_received\" = 0, \"records_applied\" = 0, "
            "\"records_skipped\" = 0, \"records_failed\" = 0, \"device_id\" = ?2, \"updated_at\" = ?3 "
            "WHERE \"table_name\" = ?1 AND \"device_id\" IS NOT ?2");
        // Starts over a cursor that is NULL or blank, and a '0' with no completed synchronisation
        // behind it. A '0' with a completion time is a real position and stays.
        auto repair =
            connection_.prepare("UPDATE \"sync_checkpoint\" SET \"server_cursor\" = 'BOOTSTRAP', \"updated_at\" = ?3 "
                                "WHERE \"table_name\" = ?1 AND \"device_id\" = ?2 AND (\"server_cursor\" IS NULL OR "
                                "trim(\"server_cursor\") = '' "
                                "OR (\"server_cursor\" = '0' AND \"last_sync_completed_at\" IS NULL))");
        for (const auto& entity : syncEntityConfigs()) {
            if (!allowsDownload(entity)) continue;
            // The order counts. The seed makes sure there is a row, the take-over makes it this
            // device's, and the repair matches rows of this device alone. The take-over compares
            // with IS NOT, so a NULL device id counts as another device too, which <> would miss.
            seed.execute({entity.tableName, deviceId});
            takeOver.execute({entity.tableName, deviceId, now});
            repair.execute({entity.tableName, deviceId, now});
        }
    });
    // Set after the transaction returned, so a failed preparation leaves the earlier identity and
    // terminal number in place.
    identity_ = identity;
    terminalNo_ = *terminalNo;
    return identity;
}

// ---- Journal ----------------------------------------------------------------------------------

void SqliteSyncStore::recordRun(SyncDirection direction, const std::string& message, const std::string& runId,
                                SyncLogStatus status, const std::optional<std::string>& tableName,
                                bool updatesSyncFreshness)
{
    const auto& identity = requiredIdentity();
    // NULL marks a run that is still going; the other statuses carry an end time.
    const sqlite::Value completedAt =
        status == SyncLogStatus::started ? sqlite::Value() : sqlite::Value(isoClockText());
    const sqlite::Params entry{runId,   toWire(direction), tableName,         toWire(status),
                               message, completedAt,       identity.deviceId, identity.branchId};
    const std::string insert =
        "INSERT INTO \"sync_log\" (\"sync_run_id\", \"direction\", \"table_name\", \"status\", \"message\", "
        "\"completed_at\", \"device_id\", \"branch_id\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    // The journal and the device row are nothing the upload steps read.
    const auto reads = beginReads();
    // One insert needs no transaction of its own. The device row is touched by a success that
    // counts for freshness, and then entry and device row have to agree.
    if (status != SyncLogStatus::success || !updatesSyncFreshness) {
        connection_.execute(insert, entry);
        endReads(reads);
        return;
    }
    const std::string now = databaseClockText();
    transaction([&] {
        connection_.execute(insert, entry);
        connection_.execute("UPDATE \"device_info\" SET \"last_seen_at\" = ?1, \"last_successful_sync_at\" = ?1, "
                            "\"updated_at\" = ?1 WHERE \"device_id\" = ?2",
                            {now, identity.deviceId});
    });
    // Reached after the writes succeeded; an exception passes it by.
    endReads(reads);
}

void SqliteSyncStore::recordOutboundItem(const SyncQueueItem& item, const std::string& message,
                                         const std::string& runId, SyncLogStatus status,
                                         const std::optional<ordered_json>& response)
{
    // No request text is handed over, so the entry works it out from the item.
    writeOutboundEntry(item, message, runId, status, response);
}

std::string SqliteSyncStore::outboundRequestText(const SyncQueueItem& item)
{
    // With no credential to blank, the text is the upload item as it is sent, written out without
    // copying the payload (text that is not UTF-8 is written out the journal's way below).
    if (!holdsCredentials(item.payload)) {
        // The JSON library raises a type error when it has to write text that is not UTF-8. It is
        // swallowed here on purpose, and control goes on to the return at the end.
        try {
            return item.toUploadText();
        } catch (const ordered_json::type_error&) {
        }
    }
    return compactJson(redactCredentials(item.toUploadJson()));
}

void SqliteSyncStore::writeOutboundEntry(const SyncQueueItem& item, const std::string& message,
                                         const std::string& runId, SyncLogStatus status,
                                         const std::optional<ordered_json>& response, const std::string* requestText)
{
    const auto& identity = requiredIdentity();
    // A missing response is stored as NULL, which keeps it apart from a response that is itself a
    // JSON null.
    const sqlite::Value responseText =
        response ? sqlite::Value(compactJson(redactCredentials(*response))) : sqlite::Value();
    // The thirteen values follow the column list, with the direction fixed in the text. The
    // attempt number is the local version, at least 1, so an item at version 0 is logged as
    // attempt 1.
    aggregates_.execute(
        "INSERT INTO \"sync_log\" (\"sync_run_id\", \"direction\", \"table_name\", \"record_id\", \"record_guid\", "
        "\"operation\", \"status\", \"attempt_number\", \"message\", \"request_payload\", \"response_payload\", "
        "\"completed_at\", \"device_id\", \"branch_id\") VALUES (?, 'OUTBOUND', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)",
        {runId, item.tableName, item.localId, item.recordGuid, toWire(item.operation), toWire(status),
         std::max<std::int64_t>(item.localVersion, 1), message, requestText ? *requestText : outboundRequestText(item),
         responseText, isoClockText(), identity.deviceId, identity.branchId});
}

// ---- Scope ------------------------------------------------------------------------------------

std::vector<std::string> SqliteSyncStore::scopePredicates(std::string_view alias, std::string_view table,
                                                          const SyncDeviceIdentity& identity)
{
    // Callers from outside may come after a schema change, so the catalog is read afresh. The
    // reconcile calls tableScope itself and keeps what it has learned.
    catalog_.clear();
    return tableScope(alias, table, identity);
}

std::string SqliteSyncStore::dashboardScopePredicate(const SyncEntityConfig& entity, const SyncDeviceIdentity& identity)
{
    // The returned condition names its table by the alias row, which the caller's query has to
    // use.
    catalog_.clear();
    return claimScope(entity, identity);
}

// Collects the conditions a table can support, judged by its columns. For alias root, branch 3 and
// terminal number 2, a table with both columns gives "root"."branch_id" = 3 and
// "root"."terminal_no" = 2. The values are integers, so they are written into the text without
// quoting.
std::vector<std::string> SqliteSyncStore::tableScope(std::string_view alias, std::string_view table,
                                                     const SyncDeviceIdentity& identity)
{
    const std::string prefix = identifier(alias) + ".";
    std::vector<std::string> predicates;
    // A terminal's own row is picked by its id, in addition to the column checks below.
    if (table == "branch_terminal") {
        predicates.push_back(prefix + "\"id\" = " + std::to_string(identity.terminalId));
    }
    if (catalog_.hasColumn(table, "branch_id")) {
        predicates.push_back(prefix + "\"branch_id\" = " + std::to_string(identity.branchId));
    }
    // Tables name the terminal number in one of two ways, and terminal_no wins when both exist.
    // The number is asked for inside the branches, so a table without such a column does not need
    // a prepared terminal.
    if (catalog_.hasColumn(table, "terminal_no")) {
        predicates.push_back(prefix + "\"terminal_no\" = " + std::to_string(requiredTerminalNo()));
    } else if (catalog_.hasColumn(table, "terminal")) {
        predicates.push_back(prefix + "\"terminal\" = " + std::to_string(requiredTerminalNo()));
    }
    return predicates;
}

std::string SqliteSyncStore::scopeCondition(std::string_view alias, std::string_view table,
                                            const SyncDeviceIdentity& identity)
{
    const auto predicates = tableScope(alias, table, identity);
    // A table with no scope column gives 1, which is true for every row, so the result can follow
    // an AND without a special case.
    return predicates.empty() ? std::string("1") : "(" + joined(predicates, " AND ") + ")";
}

// A root table, or one outside the procedures, is scoped by its own columns. A child is scoped
// through its root, so it belongs to this terminal exactly when a root row it links to does.
std::string SqliteSyncStore::claimScope(const SyncEntityConfig& entity, const SyncDeviceIdentity& identity)
{
    const auto* procedure = findSyncProcedureBySourceTable(entity.tableName);
    if (procedure && procedure->rootTable != entity.tableName) {
        const auto* key = findSyncChildKey(entity.tableName);
        // Without a link column or a root table no owner can be found, and 0 matches no row: such
        // children are left alone, not claimed for this device.
        if (!key || !catalog_.exists(procedure->rootTable)) return "0";
        return "EXISTS (SELECT 1 FROM " + identifier(procedure->rootTable) + " AS \"root\" WHERE \"root\"." +
               identifier(key->rootColumn) + " = \"row\"." + identifier(key->childColumn) + " AND " +
               scopeCondition("root", procedure->rootTable, identity) + ")";
    }
    return scopeCondition("row", entity.tableName, identity);
}

// ---- Reading queue rows -----------------------------------------------------------------------

SyncQueueItem SqliteSyncStore::queueItem(const sqlite::Row& row)
{
    catalog_.clear();
    return readQueueItem(row);
}

// Reads two shapes of stored document: the envelope commandDocument writes, with _sync beside
// payload, and a bare row document without it. What the envelope lacks is filled in from the queue
// row's own columns. Values of the wrong type raise SyncFormatError.
SyncQueueItem SqliteSyncStore::readQueueItem(const sqlite::Row& row)
{
    // Strict on purpose: a number or NULL in one of these columns is an error and is not
    // converted.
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

    const auto& envelope = jsonMember(document, "_sync");
    // An empty _sync object is treated like a missing one.
    const bool hasEnvelope = envelope.is_object() && !envelope.empty();

    SyncQueueItem item;
    const auto& id = column(row, "id");
    if (!id.isInteger()) throw SyncFormatError("The queued item's id is not an integer.");
    item.id = id.integer();
    item.tableName = text("table_name");
    if (hasEnvelope) {
        item.command = syncProcedureCommandFromWire(jsonText(jsonMember(envelope, "command")));
    } else {
        // Without an envelope the command follows from the table: the procedure rooted there, or
        // the plain row command when there is none.
        const auto* procedure = findSyncProcedureByRootTable(item.tableName);
        item.command = procedure ? procedure->command : SyncProcedureCommand::recoveryApplyRow;
    }
    item.recordGuid = text("record_guid");
    const auto& members = jsonMember(envelope, "members");
    if (members.is_array()) {
        for (const auto& member : members)
            item.members.push_back(SyncSourceMember::fromJson(member));
    } else {
        // An item without a member list stands for its own row, at the queue row's local version
        // or 1 when that is missing.
        item.members.push_back(
            {item.tableName, item.recordGuid, syncsql::asInt(column(row, "local_version"), 1), true});
    }
    const auto& localId = jsonMember(envelope, "localId");
    // The envelope's id has precedence; record_id is the fallback and may itself be NULL, which
    // leaves the item without a local id.
    item.localId = localId.is_null() ? syncsql::asNullableInt(column(row, "record_id")) : jsonNullableInt(localId);

    // The envelope has been read: the document is taken apart, not copied.
    if (const auto found = document.find("payload"); found != document.end() && found->is_object()) {
        item.payload = std::move(*found);
    } else {
        // With no object under payload the document itself is the payload, as in the bare shape.
        item.payload = std::move(document);
    }
    item.operation = syncOperationFromWire(text("operation"));
    // A missing local version reads as 1 and a missing server version as 0, the value writeCommand
    // takes to mean that the server does not have the row yet.
    item.localVersion = syncsql::asInt(column(row, "local_version"), 1);
    item.baseServerVersion = syncsql::asInt(column(row, "server_version"), 0);
    item.idempotencyKey = text("idempotency_key");
    return item;
}

bool SqliteSyncStore::itemIsCurrent(const SyncQueueItem& item)
{
    // For callers outside a reconcile, which may not rely on schema facts learned earlier. The
    // reconcile asks aggregates_ directly.
    catalog_.clear();
    return aggregates_.itemIsCurrent(item);
}

bool SqliteSyncStore::memberIsCurrent(const SyncSourceMember& member)
{
    catalog_.clear();
    return aggregates_.memberIsCurrent(member);
}

std::vector<SyncSourceMember> SqliteSyncStore::procedureMembers(const SyncProcedureConfig& procedure,
                                                                const sqlite::Row& root)
{
    catalog_.clear();
    return aggregates_.members(procedure, root);
}

std::vector<SyncInventoryRow> SqliteSyncStore::returnInventoryRows(const sqlite::Row& root)
{
    catalog_.clear();
    return aggregates_.returnInventoryRows(root);
}

ordered_json SqliteSyncStore::procedurePayload(const SyncProcedureConfig& procedure, const sqlite::Row& root)
{
    catalog_.clear();
    return payloads_.procedurePayload(procedure.command, procedure.rootTable, root);
}

// ---- Idempotency keys -------------------------------------------------------------------------

std::string SqliteSyncStore::procedureKey(const std::string& deviceId, SyncProcedureCommand command,
                                          const std::string& rootGuid, const std::vector<SyncSourceMember>& members)
{
    // Built from what is sent, so an unchanged aggregate gives the same key again and finds its
    // existing queue row, while a new version of one member gives a new key. A header g1 at
    // version 2 and a line g2 at version 1 end the key in header:g1:2 and line:g2:1 with a bar
    // between them. Member order is part of the key and has to stay stable.
    std::string key = deviceId + ":" + std::string(toWire(command)) + ":" + rootGuid + ":";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) key += '|';
        key += members[i].tableName + ":" + members[i].recordGuid + ":" + std::to_string(members[i].localVersion);
    }
    return key;
}

// Tag keys end in a random part and cannot be worked out again, so the key of an unfinished item
// for the same tag, versions and operation is looked up and reused. The newest such item counts. A
// NULL server version in the queue is compared as 0.
std::string SqliteSyncStore::rfidOperationKey(std::int64_t serverVersion, const SyncDeviceIdentity& identity,
                                              std::int64_t localVersion, SyncOperation operation,
                                              const std::string& tagGuid)
{
    const auto rows = connection_.query(
        "SELECT \"idempotency_key\", \"status\", \"error_message\" FROM \"sync_queue\" WHERE \"table_name\" = "
        "'rfid_tag' "
        "AND \"record_guid\" = ? AND \"device_id\" = ? AND \"branch_id\" = ? AND \"local_version\" = ? "
        "AND COALESCE(\"server_version\", 0) = ? AND \"operation\" = ? AND \"status\" IN ('PENDING', 'FAILED', "
        "'SYNCING') "
        "ORDER BY \"id\" DESC LIMIT 1",
        {tagGuid, identity.deviceId, identity.branchId, localVersion, serverVersion, toWire(operation)});
    // A key refused for a different payload would be refused again, so this one failure gets a new
    // key. Other failed items keep theirs. Comparing optionals makes a NULL message simply
    // unequal.
    const bool refused = !rows.empty() && rows.front()["status"].toText() == std::optional<std::string>("FAILED") &&
                         rows.front()["error_message"].toText() ==
                             std::optional<std::string>("The idempotency key was reused with a different payload.");
    if (rows.empty() || refused) return identity.deviceId + ":APPLY_RFID_TAG:" + tagGuid + ":" + newUuid_();
    return rows.front()["idempotency_key"].text();
}

// ---- Reconcile --------------------------------------------------------------------------------

void SqliteSyncStore::reconcilePendingRows(const SyncDeviceIdentity& identity)
{
    // From here on the journal methods have an identity, even when prepareIdentity was not called
    // on this object.
    identity_ = identity;
    catalog_.clear();
    // Declared outside the transaction because endReads needs it after the transaction has
    // returned.
    ReadMark reads;
    transaction([&] {
        // Checked under the write lock: what was learned before may be used inside.
        reads = beginReads();
        // The reconcile rewrites queued payloads and reopens items: the selection reads them afresh.
        knownQueueRows_.clear();
        queueRowInScope_.clear();
        // The scope answers in queueRowInScope_ hold for this device and branch, so the pair is
        // noted with them.
        queueScopeOf_ = std::pair{identity.deviceId, identity.branchId};
        selectedQueueItems_.clear();
        earlierSelectedQueueItems_.clear();
        lastDue_.clear();
        lastDueMark_.reset();
        reconcile(identity);
    });
    endReads(reads);
}

// The order of the steps matters. Integrity is checked before anything is written. Released claims
// become FAILED, so step 5 can still retire those queue items and step 6 finds the released source
// rows as pending. Outdated items are closed before new commands are made.
void SqliteSyncStore::reconcile(const SyncDeviceIdentity& identity)
{
    // One time for all steps, so that the rows of one reconcile carry the same text.
    const std::string now = databaseClockText();
    // The reconcile changes statuses and the queue, never a GUID or link column of a source row,
    // and adds or removes no source rows.
    const SyncAggregateReader::LookupScope lookups(aggregates_);

    // 1. A broken link in the upload tables would send aggregates the ERP cannot post.
    checkReferentialIntegrity();

    // 2. Claims that a crashed or abandoned run left behind become due again at once.
    connection_.execute(
        "UPDATE \"sync_queue\" SET \"status\" = 'FAILED', \"next_attempt_at\" = ?1, \"error_message\" = ?3 "
        "WHERE \"device_id\" = ?2 AND \"status\" = 'SYNCING' AND (\"last_attempt_at\" IS NULL OR "
        "\"last_attempt_at\" <= datetime(?1, '-5 minutes'))",
        {now, identity.deviceId, recoveredClaim});

    // 3. Items of tables that are not uploaded (any more) are closed, CONFLICT included.
    {
        auto close = connection_.prepare(
            "UPDATE \"sync_queue\" SET \"status\" = 'SYNCED', \"completed_at\" = ?, \"error_message\" = "
            "'Not transmitted by the active table-direction policy.' WHERE \"device_id\" = ? AND \"table_name\" = ? "
            "AND \"status\" IN ('PENDING', 'FAILED', 'SYNCING', 'CONFLICT')");
        for (const auto& entity : syncEntityConfigs()) {
            if (!allowsUpload(entity)) close.execute({now, identity.deviceId, entity.tableName});
        }
    }

    // 4. Source rows left claimed by an interrupted run.
    {
        std::vector<const SyncEntityConfig*> tables;
        for (const auto& entity : syncEntityConfigs()) {
            if (allowsUpload(entity)) tables.push_back(&entity);
        }
        // Added by name, whether or not the loop above took them. A table listed twice does no
        // harm, because the second pass finds its claims already released.
        tables.push_back(findSyncEntityConfig("credit_note"));
        tables.push_back(findSyncEntityConfig("stock"));
        for (const auto* entity : tables) {
            // A table without the GUID or status column in this database cannot hold a claim.
            if (!catalog_.hasColumn(entity->tableName, entity->guidColumn) ||
                !catalog_.hasColumn(entity->tableName, "sync_status")) {
                continue;
            }
            const auto table = identifier(entity->tableName);
            // The inner select exists for the alias row that claimScope writes into its condition.
            // The limit leaves recent claims alone: a row claimed at 10:00:00 is still held at
            // 10:04:59 and released from 10:05:00 on. A claim without a time is released at once.
            connection_.execute(
                "UPDATE " + table +
                    " SET \"sync_status\" = 'FAILED', \"sync_error\" = ?2 WHERE rowid IN "
                    "(SELECT \"row\".rowid FROM " +
                    table + " AS \"row\" WHERE " + claimScope(*entity, identity) +
                    " AND \"row\".\"sync_status\" = 'SYNCING' AND (\"row\".\"last_sync_attempt_at\" IS NULL "
                    "OR \"row\".\"last_sync_attempt_at\" <= datetime(?1, '-5 minutes')))",
                {now, recoveredClaim});
        }
    }

    // 5. Open items whose rows moved on (edited, deleted, claimed elsewhere) will never be sent.
    {
        // The rows are read completely before the loop starts, so retiring items does not disturb
        // the read.
        const auto open =
            connection_.query("SELECT * FROM \"sync_queue\" WHERE \"device_id\" = ? AND \"branch_id\" = ? "
                              "AND \"status\" IN ('PENDING', 'FAILED') ORDER BY \"id\"",
                              {identity.deviceId, identity.branchId});
        auto retire = connection_.prepare(
            "UPDATE \"sync_queue\" SET \"status\" = 'SYNCED', \"completed_at\" = ?, \"next_attempt_at\" = NULL, "
            "\"error_message\" = 'Retired because its source row is no longer current.' WHERE \"id\" = ? "
            "AND \"status\" IN ('PENDING', 'FAILED')");
        for (const auto& row : open) {
            // A stored item that cannot be read raises its format error here and ends the
            // reconcile.
            const auto item = readQueueItem(row);
            if (!aggregates_.itemIsCurrent(item)) retire.execute({now, item.id});
        }
    }

    // 6. One command per pending aggregate.
    for (const auto& procedure : syncProcedureConfigs())
        reconcileProcedure(procedure, identity, now);
}

void SqliteSyncStore::checkReferentialIntegrity()
{
    // SQLite reports the child table, its rowid, the parent table and the number of the foreign
    // key, in this order. The code reads positions 0, 1 and 3.
    const auto violations = connection_.query("PRAGMA foreign_key_check");
    for (const auto& violation : violations) {
        const std::string table = violation.at(0).toText().value_or(std::string());
        // Broken links in tables no procedure uploads do not stop the synchronisation.
        if (!findSyncProcedureBySourceTable(table)) continue;
        const auto& rowid = violation.at(1);
        const auto fkid = syncsql::asNullableInt(violation.at(3));

        // Older invoices link their lines and tenders by number only; a dangling header id is
        // tolerated when the number still names a header.
        const auto* key = findSyncChildKey(table);
        bool tolerated = false;
        if (key && key->childColumn == "invoice_no" && fkid) {
            // The report names the broken key by number, so its columns are looked up. Tolerance
            // applies to the link by invoice_header_id and not to another foreign key of the same
            // table.
            const auto references = connection_.query("SELECT \"from\" AS from_column, \"table\" AS parent, \"to\" AS "
                                                      "to_column FROM pragma_foreign_key_list(?) "
                                                      "WHERE \"id\" = ?",
                                                      {table, *fkid});
            // Exactly one row means a key of a single column. SQLite leaves the target column NULL
            // when the key refers to the parent's primary key, so NULL is accepted like id.
            const bool headerLink =
                references.size() == 1 &&
                references.front()["from_column"].toText() == std::optional<std::string>("invoice_header_id") &&
                references.front()["parent"].toText() == std::optional<std::string>("invoice_header") &&
                (references.front()["to_column"].isNull() ||
                 references.front()["to_column"].toText() == std::optional<std::string>("id"));
            if (headerLink && !rowid.isNull()) {
                // The number has to name an existing header; a line whose number leads nowhere
                // still counts as broken.
                tolerated = !connection_
                                 .query("SELECT 1 FROM " + identifier(table) +
                                            " AS c JOIN \"invoice_header\" AS h "
                                            "ON h.\"invoice_no\" = c.\"invoice_no\" WHERE c.rowid = ? LIMIT 1",
                                        {rowid})
                                 .empty();
            }
        }
        if (!tolerated) {
            // The first violation that is not tolerated ends the check, and with it the reconcile,
            // before a queue item is changed.
            throw SyncStateError("SQLite referential integrity failed for " + table + " row " +
                                 rowid.toText().value_or("null") + ".");
        }
    }
}

// Handles one procedure from marking to queueing: roots without a GUID are failed, items queued
// for single child rows are closed, the pending roots are collected, and a command is written for
// those that pass membersToQueue.
void SqliteSyncStore::reconcileProcedure(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                                         const std::string& now)
{
    const auto rootGuid = syncGuidColumn(procedure.rootTable);
    // A root table without these columns in this database has nothing that could be queued.
    if (!catalog_.hasColumn(procedure.rootTable, rootGuid) || !catalog_.hasColumn(procedure.rootTable, "sync_status")) {
        return;
    }
    const auto root = identifier(procedure.rootTable);
    const auto guid = identifier(rootGuid);
    // Written for the alias root, which both statements below give to the root table.
    const auto scope = scopeCondition("root", procedure.rootTable, identity);

    // The GUID identifies the row in the queue and in its key, so a root with a NULL or blank one
    // is marked with the reason. The select further down leaves the same rows out.
    connection_.execute(
        "UPDATE " + root +
        " SET \"sync_status\" = 'FAILED', \"sync_error\" = "
        "'A stable GUID is required before this row can sync.' WHERE rowid IN (SELECT \"root\".rowid FROM " +
        root + " AS \"root\" WHERE " + scope + " AND \"root\".\"sync_status\" IN ('PENDING', 'FAILED') AND (\"root\"." +
        guid + " IS NULL OR trim(\"root\"." + guid + ") = ''))");

    // The children travel inside the root's command. An open item for a child alone would send the
    // same row a second time.
    for (auto child : procedure.childTables()) {
        connection_.execute(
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
    // UNION drops duplicates, so a root that is pending itself and has two pending children is
    // still read once. A child table without the link or status column adds nothing to the set.
    for (auto child : procedure.childTables()) {
        const auto* key = findSyncChildKey(child);
        if (!key || !catalog_.hasColumn(child, key->childColumn) || !catalog_.hasColumn(child, "sync_status")) continue;
        pending += " UNION SELECT rowid FROM " + root + " WHERE " + identifier(key->rootColumn) + " IN (SELECT c." +
                   identifier(key->childColumn) + " FROM " + identifier(child) +
                   " AS c WHERE c.\"sync_status\" IN ('PENDING', 'FAILED'))";
    }
    // SQLite keeps the left table of a CROSS JOIN as the outer loop, which makes the small pending
    // set drive the read by rowid. The order by id fixes the order in which commands are queued.
    const auto roots = connection_.query(
        "SELECT \"root\".* FROM (" + pending + ") AS \"pending\" CROSS JOIN " + root +
        " AS \"root\" ON \"root\".rowid = \"pending\".\"pending_rowid\" WHERE \"root\"." + guid +
        " IS NOT NULL AND trim(\"root\"." + guid + ") <> '' AND " + scope + " ORDER BY \"root\".\"id\"");
    // Sales take the threaded path; the other procedures are read and written one aggregate after
    // another.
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
        // Outside the read scope above, so the queue is written after the aggregate's reads are
        // over.
        queueCommand(procedure, identity, *members, std::move(payload), row, now);
    }
}

// Returns nothing in three cases: the root waits for a return, it fails validation and is marked
// with the reason, or none of its members needs uploading. Otherwise it returns the full member
// list, since the command covers the whole aggregate even when one row has changed.
std::optional<std::vector<SyncSourceMember>> SqliteSyncStore::membersToQueue(const SyncProcedureConfig& procedure,
                                                                             const sqlite::Row& root)
{
    if (aggregates_.isHeldBackForReturn(procedure, root)) return std::nullopt;
    // The failure is written to the aggregate here, so the caller merely goes on to the next root.
    if (const auto failure = aggregates_.validationFailure(procedure, root)) {
        aggregates_.markAggregateFailed(procedure, root, *failure);
        return std::nullopt;
    }
    auto members = aggregates_.members(procedure, root);
    const bool anyToSend = std::any_of(members.begin(), members.end(), [](const auto& m) { return m.needsUpload; });
    if (!anyToSend) return std::nullopt;
    return members;
}

// One sale on its way from reading to writing. The reading thread fills in the root, members and
// sources, a worker fills in the document or the failure, and the reading thread then writes the
// row.
struct SqliteSyncStore::PendingSale {
    // Points into the result passed to queueSales, which has to stay unchanged until the sale is
    // written.
    const sqlite::Row* root = nullptr;
    std::vector<SyncSourceMember> members;
    SyncPayloadBuilder::SaleSources sources;
    // Made on the worker: the command's text, or why it could not be made.
    std::string document;
    std::exception_ptr failure;
};

// Sales, the bulk of any backlog, in chunks: while two worker threads make the commands (payload,
// envelope, text) of one chunk, half each, this thread reads the aggregates of the next, then
// writes the finished chunk's queue rows. The workers touch no database: they build from rows and
// sources read beforehand, which nothing changes until the chunk is written. Reading an aggregate
// never reads the queue, so writing a chunk after reading the next one changes nothing either read
// or written; a failure is reported for the first aggregate, in order, that failed.
void SqliteSyncStore::queueSales(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                                 const std::vector<sqlite::Row>& roots, const std::string& now)
{
    // With 450 sales the chunks hold 200, 200 and 50.
    constexpr std::size_t chunkSize = 200;
    using Chunk = std::vector<PendingSale>;
    // Takes the chunk by pointer because std::async copies its arguments and the workers have to
    // fill the shared chunk. It captures no store object, which keeps database access out of it.
    const auto buildRange = [&procedure](Chunk* chunk, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            auto& sale = (*chunk)[i];
            // The exception is kept with its sale, so the writing thread can raise it at the right
            // place in the order.
            try {
                sale.document = commandDocument(procedure, sale.members,
                                                SyncPayloadBuilder::salePayload(*sale.root, sale.sources), *sale.root);
            } catch (...) {
                sale.failure = std::current_exception();
                return; // nothing after a failed aggregate is written
            }
        }
    };
    const auto build = [&buildRange](Chunk* chunk) {
        // The two ranges do not overlap, so the threads need no lock: 50 sales split into 0 to 24
        // and 25 to 49. With a single sale the half is 0, the first range is empty and the second
        // takes it.
        const std::size_t half = chunk->size() / 2;
        auto second = std::async(std::launch::async, buildRange, chunk, half, chunk->size());
        buildRange(chunk, 0, half);
        second.get();
    };
    // Runs on the calling thread, in root order. The first stored failure is raised before its row
    // is written, so sales that were skipped behind it are not reached.
    const auto write = [&](Chunk& chunk) {
        for (const auto& sale : chunk) {
            if (sale.failure) std::rethrow_exception(sale.failure);
            writeCommand(procedure, identity, sale.members, sale.document, *sale.root, now);
        }
    };

    // Chunks are held by pointer so that their address stays the same when the filled one is
    // handed to the worker.
    auto next = std::make_unique<Chunk>();
    std::unique_ptr<Chunk> building;
    // Declared after the chunks: a worker still running when this returns or throws is waited for
    // before the chunks it reads go.
    std::future<void> worker;
    // Waits for the chunk being built and writes it. Taking the result makes the future invalid,
    // so another call without a new worker does nothing.
    const auto finish = [&] {
        if (!worker.valid()) return;
        worker.get();
        write(*building);
        building.reset();
    };
    // The chunk before is written first, so there is at most one being built and the queue rows
    // keep the order of the roots.
    const auto handOver = [&] {
        finish();
        building = std::move(next);
        next = std::make_unique<Chunk>();
        worker = std::async(std::launch::async, build, building.get());
    };

    for (const auto& row : roots) {
        try {
            // Hold-back, validation, members and payload sources read the same child rows, and
            // nothing writes them in between (a failed aggregate is marked after the reads).
            const SyncAggregateReader::AggregateScope reads(aggregates_);
            auto members = membersToQueue(procedure, row);
            if (!members) continue;
            // The row is an element of roots and not a copy, so its address stays valid. Document
            // and failure start empty for the worker.
            next->push_back({&row, std::move(*members), payloads_.saleSources(procedure.command, row), {}, {}});
        } catch (...) {
            // An earlier aggregate's failure comes first.
            finish();
            throw;
        }
        if (next->size() == chunkSize) handOver();
    }
    // The last chunk is usually not full and is handed over here; the call after it waits for that
    // chunk and writes it.
    if (!next->empty()) handOver();
    finish();
}

void SqliteSyncStore::queueCommand(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                                   const std::vector<SyncSourceMember>& members, ordered_json payload,
                                   const sqlite::Row& root, const std::string& now)
{
    writeCommand(procedure, identity, members, commandDocument(procedure, members, std::move(payload), root), root,
                 now);
}

// Also runs on the worker threads, so it has to stay free of the database and of the store's
// members. The result is an object with _sync, holding command, localId and members, followed by
// payload. readQueueItem takes the same names apart again, so both change together.
std::string SqliteSyncStore::commandDocument(const SyncProcedureConfig& procedure,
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

// Closes older open items of the same root, then inserts the command or reopens the finished item
// that has the same key. An unchanged aggregate whose item is still open therefore gets no second
// row.
void SqliteSyncStore::writeCommand(const SyncProcedureConfig& procedure, const SyncDeviceIdentity& identity,
                                   const std::vector<SyncSourceMember>& members, const std::string& document,
                                   const sqlite::Row& root, const std::string& now)
{
    const std::string rootGuid = column(root, syncGuidColumn(procedure.rootTable)).toText().value_or(std::string());
    // A missing, zero or negative version is stored as 1.
    const std::int64_t localVersion = std::max<std::int64_t>(syncsql::asInt(column(root, "sync_version"), 1), 1);
    const std::int64_t serverVersion = syncsql::asInt(column(root, "server_version"), 0);
    // Deletion comes first, so a deleted row is a remove whatever its server version. Of the
    // others, server version 0 gives an insert and a version such as 7 an update.
    const SyncOperation operation = !column(root, "deleted_at").isNull() ? SyncOperation::remove
                                    : serverVersion != 0                 ? SyncOperation::update
                                                                         : SyncOperation::insert;
    const std::string key = procedure.command == SyncProcedureCommand::applyRfidTag
                                ? rfidOperationKey(serverVersion, identity, localVersion, operation, rootGuid)
                                : procedureKey(identity.deviceId, procedure.command, rootGuid, members);

    // Asked before the writes below, because the answer decides between a plain insert and the
    // upsert, and whether an open invoice is refreshed.
    const bool queuedBefore =
        !aggregates_.query("SELECT 1 FROM \"sync_queue\" WHERE \"idempotency_key\" = ?", {key}).empty();

    // The unary plus keeps the planner on the row's own items (table and GUID): by device and status
    // it would walk every open item of the device for every aggregate queued.
    aggregates_.execute("UPDATE \"sync_queue\" SET \"status\" = 'SYNCED', \"completed_at\" = ?, \"error_message\" = "
                        "'Superseded by a newer procedure payload.' WHERE \"table_name\" = ? AND \"record_guid\" = ? "
                        "AND +\"device_id\" = ? AND \"idempotency_key\" <> ? AND +\"status\" IN ('PENDING', 'FAILED')",
                        {now, procedure.rootTable, rootGuid, identity.deviceId, key});
    // The upsert further down touches finished items only, so an invoice still waiting gets its
    // new document here. One that is being sent is left as it is.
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
    // Eleven values in the order of the column list above; the status is fixed in the text. Both
    // ways of writing use them.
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
        // Read before another insert on this connection can replace it.
        const auto id = connection_.lastInsertRowId();
        knownQueueRows_[id] = KnownQueueRow{procedure.command, syncPriorityClass(procedure.rootTable)};
        queueRowInScope_[id] = true;
        return;
    }
    // On a known key the update applies to a SYNCED item, which becomes due again with the new
    // document. An item in another state keeps its status and waiting time, and RETURNING then
    // gives no row, so nothing is remembered for it.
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
        const auto id = row.at(0).integer();
        knownQueueRows_[id] = KnownQueueRow{procedure.command, syncPriorityClass(procedure.rootTable)};
        // The update leaves device and branch as they were, so a reopened row can belong to
        // another branch than the current one. Its scope is compared, not assumed.
        queueRowInScope_[id] =
            row.at(1) == sqlite::Value(identity.deviceId) && row.at(2) == sqlite::Value(identity.branchId);
    }
}

} // namespace valtora
