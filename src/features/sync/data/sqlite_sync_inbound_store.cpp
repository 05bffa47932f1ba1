#include "features/sync/data/sqlite_sync_inbound_store.h"

#include "features/sync/data/sync_schema.h"

#include "features/sync/data/sync_deferred_durability.h"
#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_credential_redaction.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::identifier;

namespace {

constexpr std::array<std::string_view, 7> auditColumns{"created_at", "created_by", "updated_at", "updated_by",
                                                       "deleted_at", "deleted_by", "jparams"};

template <std::size_t N> bool contains(const std::array<std::string_view, N>& set, std::string_view name)
{
    return std::find(set.begin(), set.end(), name) != set.end();
}

const char* const conflictText = "Inbound server change conflicts with local work.";

bool holdsLocalWork(const sqlite::Value& status)
{
    const auto text = status.toText();
    return text && (*text == "PENDING" || *text == "SYNCING" || *text == "FAILED" || *text == "CONFLICT");
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

sqlite::Blob hexBytes(std::string_view digits)
{
    sqlite::Blob blob;
    blob.bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int high = hexDigit(digits[i]);
        const int low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0) throw SyncFormatError("A byte value of the ERP is not hexadecimal text.");
        blob.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return blob;
}

void setValue(SyncColumnValues& values, std::string_view column, sqlite::Value value)
{
    for (auto& entry : values) {
        if (entry.first == column) {
            entry.second = std::move(value);
            return;
        }
    }
    values.emplace_back(std::string(column), std::move(value));
}

void removeValue(SyncColumnValues& values, std::string_view column)
{
    values.erase(std::remove_if(values.begin(), values.end(), [&](const auto& entry) { return entry.first == column; }),
                 values.end());
}

// Runs a statement that yields no rows with positional values bound in order.
void run(sqlite::Statement& statement, const SyncColumnValues& values, const sqlite::Params& tail = {})
{
    statement.reset();
    statement.clearBindings();
    int index = 1;
    for (const auto& entry : values)
        statement.bind(index++, entry.second);
    for (const auto& value : tail)
        statement.bind(index++, value);
    while (statement.step()) {
    }
    statement.reset();
}

std::optional<std::int64_t> payloadId(const ServerChange& change)
{
    return jsonNullableInt(jsonMember(change.payload, "id"));
}

} // namespace

SqliteSyncInboundStore::SqliteSyncInboundStore(sqlite::Connection& connection, const SqliteSyncDevice& device,
                                               SqliteSyncJournal& journal, const Clock& clock)
    : connection_(connection), device_(device), journal_(journal), clockText_(clock), statements_(connection)
{
}

// ---- Value operations -------------------------------------------------------------------------

bool SqliteSyncInboundStore::isAuditColumn(std::string_view column)
{
    return contains(auditColumns, column);
}

sqlite::Value SqliteSyncInboundStore::sqliteValue(const ordered_json& value, bool jsonTextColumn, bool blobColumn)
{
    switch (value.type()) {
    case ordered_json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        // Bytes travel as "\x" and hexadecimal digits. Only a BLOB column reads them so: in a text
        // column the same characters are ordinary text (a description may well begin with "\x").
        if (blobColumn && text.size() >= 2 && text[0] == '\\' && text[1] == 'x' && text.size() % 2 == 0) {
            return hexBytes(std::string_view(text).substr(2));
        }
        return text;
    }
    case ordered_json::value_t::object:
    case ordered_json::value_t::array:
        if (jsonTextColumn) return compactJson(value);
        throw SyncFormatError("A JSON object or array cannot be stored in a plain column.");
    case ordered_json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case ordered_json::value_t::number_integer:
        return static_cast<long long>(value.get<std::int64_t>());
    case ordered_json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(LLONG_MAX)) return static_cast<double>(number);
        return static_cast<long long>(number);
    }
    case ordered_json::value_t::number_float:
        return value.get<double>();
    case ordered_json::value_t::binary:
        return sqlite::Blob{std::vector<std::uint8_t>(value.get_binary().begin(), value.get_binary().end())};
    default:
        return sqlite::Value();
    }
}

std::string SqliteSyncInboundStore::inboundRunId(const SyncDeviceIdentity& identity) const
{
    return "inbound-" + identity.deviceId + "-" + std::to_string(clockText_.clock().nowUtc().toMSecsSinceEpoch() * 1000);
}

// ---- Checkpoints ------------------------------------------------------------------------------

std::string SqliteSyncInboundStore::checkpointFor(const std::string& table)
{
    const auto& identity = device_.requiredIdentity();
    const auto rows =
        connection_.query("SELECT \"server_cursor\" FROM \"sync_checkpoint\" WHERE \"table_name\" = ? AND "
                          "\"device_id\" = ? LIMIT 1",
                          {table, identity.deviceId});
    if (rows.empty()) return "BOOTSTRAP";
    return rows.front().at(0).toText().value_or("0");
}

void SqliteSyncInboundStore::markCheckpointStarted(const std::string& table)
{
    const auto& identity = device_.requiredIdentity();
    connection_.execute(
        "UPDATE \"sync_checkpoint\" SET \"sync_status\" = 'SYNCING', \"last_sync_started_at\" = ?1, "
        "\"updated_at\" = ?1, \"error_message\" = NULL WHERE \"table_name\" = ?2 AND \"device_id\" = ?3",
        {clockText_.databaseNow(), table, identity.deviceId});
}

void SqliteSyncInboundStore::markCheckpointFailed(const std::string& table, const std::string& errorText)
{
    const auto& identity = device_.requiredIdentity();
    connection_.execute("UPDATE \"sync_checkpoint\" SET \"sync_status\" = 'FAILED', \"records_failed\" = "
                        "\"records_failed\" + 1, \"error_message\" = ?1, \"updated_at\" = ?2 WHERE \"table_name\" = ?3 "
                        "AND \"device_id\" = ?4",
                        {errorText, clockText_.databaseNow(), table, identity.deviceId});
}

void SqliteSyncInboundStore::resetDownloadCheckpoints()
{
    const auto& identity = device_.requiredIdentity();
    connection_.execute(
        "UPDATE \"sync_checkpoint\" SET \"server_cursor\" = 'BOOTSTRAP', \"last_server_version\" = NULL, "
        "\"last_server_updated_at\" = NULL, \"last_sync_started_at\" = NULL, \"last_sync_completed_at\" = NULL, "
        "\"error_message\" = NULL, \"sync_status\" = 'PENDING', \"records_received\" = 0, \"records_applied\" = 0, "
        "\"records_skipped\" = 0, \"records_failed\" = 0, \"updated_at\" = ?1 WHERE \"device_id\" = ?2",
        {clockText_.databaseNow(), identity.deviceId});
}

void SqliteSyncInboundStore::advanceCheckpoint(const std::string& table, const SyncChangePage& page,
                                        const SyncDeviceIdentity& identity, std::int64_t applied, std::int64_t skipped)
{
    const std::string now = clockText_.databaseNow();
    const sqlite::Value lastVersion = page.changes.empty()
                                          ? sqlite::Value()
                                          : sqlite::Value(static_cast<long long>(page.changes.back().serverVersion));
    const auto received = static_cast<long long>(page.changes.size());
    const std::int64_t changed = statements_.get(
        "UPDATE \"sync_checkpoint\" SET \"server_cursor\" = ?1, \"last_server_version\" = ?2, "
        "\"last_sync_completed_at\" = ?3, \"updated_at\" = ?3, \"sync_status\" = 'SYNCED', "
        "\"records_received\" = \"records_received\" + ?4, \"records_applied\" = \"records_applied\" + ?5, "
        "\"records_skipped\" = \"records_skipped\" + ?6, \"error_message\" = NULL "
        "WHERE \"table_name\" = ?7 AND \"device_id\" = ?8")
        .execute({page.nextCursor, lastVersion, now, received, static_cast<long long>(applied),
                  static_cast<long long>(skipped), table, identity.deviceId});
    if (changed == 0) {
        // A table nobody seeded yet: keep the cursor all the same, or every run would download the
        // table again from the beginning. A row owned by another device is left to prepareIdentity.
        connection_.execute(
            "INSERT INTO \"sync_checkpoint\" (\"table_name\", \"device_id\", \"server_cursor\", "
            "\"last_server_version\", \"last_sync_completed_at\", \"updated_at\", \"sync_status\", "
            "\"records_received\", \"records_applied\", \"records_skipped\") "
            "VALUES (?7, ?8, ?1, ?2, ?3, ?3, 'SYNCED', ?4, ?5, ?6) ON CONFLICT(\"table_name\") DO NOTHING",
            {page.nextCursor, lastVersion, now, received, static_cast<long long>(applied),
             static_cast<long long>(skipped), table, identity.deviceId});
    }
}

// ---- Row writes -------------------------------------------------------------------------------

void SqliteSyncInboundStore::writeSyncedInboundPayload(const std::string& table, SyncColumnValues values,
                                                const ServerChange& change, std::optional<std::int64_t> localId)
{
    setValue(values, "sync_status", "SYNCED");
    setValue(values, "server_version", static_cast<long long>(change.serverVersion));
    setValue(values, "last_modified_source", "SYNC");
    setValue(values, "last_synced_at", clockText_.isoNow());
    setValue(values, "sync_error", sqlite::Value());
    removeValue(values, "sync_version");
    SyncStatementCache statements(connection_);
    writeSyncedRow(statements, table, std::move(values), localId);
}

void SqliteSyncInboundStore::writeSyncedRow(SyncStatementCache& statements, const std::string& table, SyncColumnValues values,
                                     std::optional<std::int64_t> localId)
{
    std::string sql;
    if (!localId) {
        std::string names;
        std::string marks;
        for (const auto& entry : values) {
            if (!names.empty()) {
                names += ", ";
                marks += ", ";
            }
            names += identifier(entry.first);
            marks += '?';
        }
        sql = "INSERT INTO " + identifier(table) + " (" + names + ") VALUES (" + marks + ")";
        run(statements.get(sql), values);
        return;
    }
    removeValue(values, "id");
    std::string sets;
    for (const auto& entry : values) {
        if (!sets.empty()) sets += ", ";
        sets += identifier(entry.first) + " = ?";
    }
    sql = "UPDATE " + identifier(table) + " SET " + sets + " WHERE \"id\" = ?";
    run(statements.get(sql), values, {static_cast<long long>(*localId)});
}

// ---- Change pages -----------------------------------------------------------------------------

namespace {

// What the changes of one payload shape (the same keys in the same order) have in common: which keys
// are written and how, the journal's column lists and the statements that write such a row. A
// table's rows come in a handful of shapes, so each is worked out once for the table's pages
// rather than once per row.
struct InboundShape {
    struct Key {
        bool written = false;
        bool jsonText = false;
        bool blob = false;
        // A non-null value in such a column makes the row more than its identity and audit data.
        bool business = false;
    };
    std::vector<std::string> keys;
    std::vector<Key> plan;
    // The columns written from the payload, in order, the GUID column among them (appended when the
    // payload does not carry it as a written column).
    std::vector<std::string> written;
    std::size_t guidAt = 0;
    bool guidAppended = false;
    // Where a written "id" is: an update leaves it out, the row keeps its own.
    std::optional<std::size_t> idAt;
    std::size_t ignoredCount = 0;
    std::string responseText;
    std::string insertMessage;
    std::string updateMessage;
    sqlite::Statement* insert = nullptr;
    sqlite::Statement* update = nullptr;

    bool matches(const ordered_json& payload) const
    {
        if (payload.size() != keys.size()) return false;
        auto key = keys.begin();
        for (const auto& [name, value] : payload.items()) {
            if (name != *key++) return false;
        }
        return true;
    }
};

constexpr std::size_t keptShapes = 32;

// The synchronisation columns a downloaded row is written with, after its own columns.
constexpr std::array<std::string_view, 5> syncedColumns{"sync_status", "server_version", "last_modified_source",
                                                        "last_synced_at", "sync_error"};

} // namespace

struct SqliteSyncInboundStore::KeptTable {
    std::int64_t schemaVersion = 0;
    SyncTableColumns columns;
    std::vector<InboundShape> shapes;
};

SqliteSyncInboundStore::~SqliteSyncInboundStore() = default;

SqliteSyncInboundStore::KeptTable& SqliteSyncInboundStore::keptTable(const std::string& table)
{
    if (!schemaVersion_) schemaVersion_ = connection_.prepare("PRAGMA schema_version");
    schemaVersion_->reset();
    const std::int64_t version = schemaVersion_->step() ? schemaVersion_->column(0).integer() : 0;
    schemaVersion_->reset();
    auto found = kept_.find(table);
    if (found == kept_.end()) found = kept_.emplace(table, std::make_unique<KeptTable>()).first;
    KeptTable& kept = *found->second;
    if (kept.columns.empty() || kept.schemaVersion != version) {
        kept.schemaVersion = version;
        kept.columns = SyncSchema::tableColumns(connection_, table);
        kept.shapes.clear();
    }
    return kept;
}

struct SqliteSyncInboundStore::InboundPage {
    SyncStatementCache& statements;
    std::string table;
    std::string guidColumn;
    std::string quotedTable;
    std::string quotedGuid;
    const SyncTableColumns& columns;
    const SyncDeviceIdentity& identity;
    std::string runId;
    bool customerSnapshot = false;
    const std::set<std::int64_t>& settledCustomerIds;
    // One page is one moment: every row and journal entry of it carries the same times.
    std::string databaseNow;
    std::string isoNow;
    std::int64_t applied = 0;
    std::int64_t skipped = 0;
    // Looked up on first use in the page.
    sqlite::Statement* byGuid = nullptr;
    sqlite::Statement* byLegacyId = nullptr;
    // The shapes met so far, in this page or the table's pages before it.
    std::vector<InboundShape>& shapes;
    // The values of the row being written (see applyInboundChange), reused from row to row.
    std::vector<sqlite::Value> values{};
    // The page's journal rows, one per change in page order, written together once its rows are.
    SqliteSyncJournal::InboundEntries journal{runId, identity, isoNow};

    // The shape of this payload, worked out on its first row.
    InboundShape& shapeFor(const ordered_json& payload);
    // Writes the values as a new row, or over the row of that id (whose id stays).
    void insert(InboundShape& shape);
    void update(InboundShape& shape, std::int64_t localId);
};

InboundShape& SqliteSyncInboundStore::InboundPage::shapeFor(const ordered_json& payload)
{
    for (auto& shape : shapes) {
        if (shape.matches(payload)) return shape;
    }
    InboundShape shape;
    shape.keys.reserve(payload.size());
    shape.plan.reserve(payload.size());
    ordered_json ignored = ordered_json::array();
    bool guidWritten = false;
    for (const auto& [name, value] : payload.items()) {
        shape.keys.push_back(name);
        InboundShape::Key how;
        if (!columns.has(name) || isSyncColumn(name)) {
            ignored.push_back(name);
        } else {
            how.written = true;
            how.jsonText = isJsonTextColumn(name);
            how.blob = columns.isBlob(name);
            if (name == guidColumn) {
                shape.guidAt = shape.written.size();
                guidWritten = true;
            }
            if (name == "id") shape.idAt = shape.written.size();
            how.business = name != "id" && name != guidColumn && !isAuditColumn(name);
            shape.written.push_back(name);
        }
        shape.plan.push_back(how);
    }
    if (!guidWritten) {
        shape.guidAppended = true;
        shape.guidAt = shape.written.size();
        shape.written.push_back(guidColumn);
    }
    shape.ignoredCount = ignored.size();
    const std::string counts =
        std::to_string(shape.written.size()) + " columns written, " + std::to_string(shape.ignoredCount) + " ignored.";
    shape.insertMessage = "Applied inbound INSERT; " + counts;
    shape.updateMessage = "Applied inbound UPDATE; " + counts;
    ordered_json response = ordered_json::object();
    response["writtenColumns"] = shape.written;
    response["ignoredColumns"] = std::move(ignored);
    shape.responseText = SqliteSyncJournal::journalText(response);
    // Rows whose optional keys vary at random could make ever more shapes: past a few dozen, the
    // search would cost more than working a shape out again.
    if (shapes.size() >= keptShapes) shapes.clear();
    shapes.push_back(std::move(shape));
    return shapes.back();
}

void SqliteSyncInboundStore::InboundPage::insert(InboundShape& shape)
{
    if (!shape.insert) {
        std::string names;
        std::string marks;
        const auto add = [&](std::string_view column) {
            if (!names.empty()) {
                names += ", ";
                marks += ", ";
            }
            names += identifier(column);
            marks += '?';
        };
        for (const auto& column : shape.written)
            add(column);
        for (const auto column : syncedColumns)
            add(column);
        shape.insert = &statements.get("INSERT INTO " + quotedTable + " (" + names + ") VALUES (" + marks + ")");
    }
    auto& statement = *shape.insert;
    statement.reset();
    statement.clearBindings();
    int index = 1;
    for (const auto& value : values)
        statement.bind(index++, value);
    while (statement.step()) {
    }
    statement.reset();
}

void SqliteSyncInboundStore::InboundPage::update(InboundShape& shape, std::int64_t localId)
{
    if (!shape.update) {
        std::string sets;
        const auto add = [&](std::string_view column) {
            if (!sets.empty()) sets += ", ";
            sets += identifier(column) + " = ?";
        };
        for (std::size_t i = 0; i < shape.written.size(); ++i) {
            if (i != shape.idAt) add(shape.written[i]);
        }
        for (const auto column : syncedColumns)
            add(column);
        shape.update = &statements.get("UPDATE " + quotedTable + " SET " + sets + " WHERE \"id\" = ?");
    }
    auto& statement = *shape.update;
    statement.reset();
    statement.clearBindings();
    int index = 1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != shape.idAt) statement.bind(index++, values[i]);
    }
    statement.bind(index, static_cast<long long>(localId));
    while (statement.step()) {
    }
    statement.reset();
}

void SqliteSyncInboundStore::applyInboundPage(const std::string& table, const SyncChangePage& page,
                                       const SyncDeviceIdentity& identity, bool customerSnapshot,
                                       const std::optional<std::string>& runId,
                                       const std::set<std::int64_t>& settledCustomerIds)
{
    const auto* entity = findSyncEntityConfig(table);
    const bool allowed = entity && (syncEntityAllowsDownload(*entity) || (customerSnapshot && table == "customer"));
    if (!allowed) throw SyncStateError("Inbound synchronization is disabled for " + table + ".");
    const std::string guidColumn(entity->guidColumn);
    // Read once for the page: every change of the page is written against the same columns.
    KeptTable& kept = keptTable(table);
    InboundPage state{statements_,
                      table,
                      guidColumn,
                      identifier(table),
                      identifier(guidColumn),
                      kept.columns,
                      identity,
                      runId.value_or(inboundRunId(identity)),
                      customerSnapshot,
                      settledCustomerIds,
                      clockText_.databaseNow(),
                      clockText_.isoNow(),
                      0,
                      0,
                      nullptr,
                      nullptr,
                      kept.shapes};

    const ServerChange* current = nullptr;
    // A change page that a power cut takes back is simply asked for again: its cursor goes back
    // with it. Thousands of pages come down at a bootstrap. A customer snapshot has no cursor to go
    // back with it: its commit keeps the full wait.
    std::optional<SyncDeferredDurability> durability;
    if (!customerSnapshot) durability.emplace(connection_);
    try {
        connection_.immediateTransaction([&] {
            for (const auto& change : page.changes) {
                current = &change;
                applyInboundChange(state, change);
            }
            current = nullptr;
            try {
                state.journal.write(statements_);
            } catch (...) {
                // One entry per change, in page order: the change whose entry the journal refused is
                // the one the page failed at, as when each entry was written with its change.
                if (const auto entry = state.journal.failedEntry(); entry && *entry < page.changes.size())
                    current = &page.changes[*entry];
                throw;
            }
            if (afterPageRows_) afterPageRows_();
            if (!customerSnapshot) advanceCheckpoint(table, page, identity, state.applied, state.skipped);
        });
    } catch (const std::exception& failure) {
        if (!current) throw;
        const std::string reason = failure.what();
        try {
            journal_.recordInboundChange(*current, identity, reason, state.runId, SyncLogStatus::failed, payloadId(*current));
        } catch (...) {
            // The page's own failure is what the caller needs; a journal that cannot be written
            // (a full disk, say) must not hide it.
        }
        throw SyncStateError("Failed to apply inbound " + table + " record " + current->recordGuid + " at cursor " +
                             current->cursor + ": " + reason);
    }
}

void SqliteSyncInboundStore::applyInboundChange(InboundPage& page, const ServerChange& change)
{
    if (change.tableName != page.table) {
        throw SyncStateError("The API returned " + change.tableName + " while syncing " + page.table + ".");
    }
    const auto erpId = payloadId(change);
    const std::string& quotedTable = page.quotedTable;
    const std::string& guid = page.quotedGuid;

    // The row by GUID; failing that, a row the terminal created before it had a GUID, adopted by
    // the ERP row of the same id. Two probes of an index each, rather than one statement whose
    // preference order would need a sort.
    struct LocalRow {
        std::int64_t id = 0;
        sqlite::Value status;
        std::int64_t serverVersion = 0;
    };
    std::optional<LocalRow> local;
    const auto find = [&](sqlite::Statement& lookup, const sqlite::Value& key) {
        lookup.reset();
        lookup.clearBindings();
        lookup.bind(1, key);
        if (lookup.step()) {
            local =
                LocalRow{syncsql::asInt(lookup.column(0), 0), lookup.column(1), syncsql::asInt(lookup.column(2), 0)};
        }
        lookup.reset();
    };
    if (!page.byGuid) {
        page.byGuid = &page.statements.get("SELECT \"id\", \"sync_status\", \"server_version\" FROM " + quotedTable +
                                           " WHERE " + guid + " = ? LIMIT 1");
    }
    find(*page.byGuid, change.recordGuid);
    if (!local && erpId) {
        if (!page.byLegacyId) {
            page.byLegacyId =
                &page.statements.get("SELECT \"id\", \"sync_status\", \"server_version\" FROM " + quotedTable +
                                     " WHERE \"id\" = ? AND (" + guid + " IS NULL OR trim(" + guid + ") = '') LIMIT 1");
        }
        find(*page.byLegacyId, static_cast<long long>(*erpId));
    }

    const auto journal = [&](SyncLogStatus status, const std::string& message,
                             sqlite::Value responseText = sqlite::Value()) {
        page.journal.add(change, message, status, erpId, std::move(responseText));
    };

    // The terminal row carries the counters the terminal raises itself: an older ERP version, or
    // the same version while a local raise waits for upload, must not lower them.
    if (local && page.table == "branch_terminal") {
        const bool older = change.serverVersion < local->serverVersion;
        const bool sameWhileLocal = change.serverVersion == local->serverVersion &&
                                    local->status.toText() != std::optional<std::string>("SYNCED");
        if (older || sameWhileLocal) {
            journal(SyncLogStatus::skipped, "Skipped an older terminal server version.");
            ++page.skipped;
            return;
        }
    }

    const bool settled = page.customerSnapshot && local && page.settledCustomerIds.count(local->id) > 0;
    if (local && holdsLocalWork(local->status) && !settled) {
        auto& mark =
            page.statements.get("UPDATE " + quotedTable +
                                " SET \"sync_status\" = 'CONFLICT', \"server_version\" = ?, \"sync_error\" = ? "
                                "WHERE \"id\" = ?");
        run(mark, {}, {static_cast<long long>(change.serverVersion), conflictText, static_cast<long long>(local->id)});
        journal(SyncLogStatus::conflict, conflictText);
        ++page.skipped;
        return;
    }

    if (change.operation == SyncOperation::remove) {
        if (!local || !page.columns.has("deleted_at")) {
            journal(SyncLogStatus::skipped, "Delete skipped because the local row was absent.");
            ++page.skipped;
            return;
        }
        // Addressed by the row that was found as well: a row adopted by id has no GUID yet and
        // takes the ERP's, so a later change of the same GUID finds it deleted.
        auto& remove = page.statements.get(
            "UPDATE " + quotedTable + " SET \"deleted_at\" = COALESCE(\"deleted_at\", ?1), " + guid +
            " = ?2, \"sync_status\" = 'SYNCED', \"server_version\" = ?3, \"last_modified_source\" = 'SYNC', "
            "\"last_synced_at\" = ?1, \"sync_error\" = NULL WHERE " +
            guid + " = ?2 OR \"id\" = ?4");
        run(remove, {},
            {page.databaseNow, change.recordGuid, static_cast<long long>(change.serverVersion),
             static_cast<long long>(local->id)});
        journal(SyncLogStatus::success, "Applied inbound soft delete.");
        ++page.applied;
        return;
    }

    InboundShape& shape = page.shapeFor(change.payload);

    // The written columns' values in order; the GUID is the change's, whatever the payload says.
    auto& values = page.values;
    values.clear();
    bool hasBusinessValue = false;
    auto key = shape.plan.begin();
    for (const auto& [name, value] : change.payload.items()) {
        const auto& how = *key++;
        if (!how.written) continue;
        values.push_back(sqliteValue(value, how.jsonText, how.blob));
        if (how.business && !values.back().isNull()) hasBusinessValue = true;
    }
    if (shape.guidAppended) {
        values.emplace_back(change.recordGuid);
    } else {
        values[shape.guidAt] = change.recordGuid;
    }
    if (!hasBusinessValue) {
        throw SyncStateError("Inbound " + page.table + " record " + change.recordGuid +
                             " contains no non-null business values.");
    }
    values.emplace_back("SYNCED");
    values.emplace_back(static_cast<long long>(change.serverVersion));
    values.emplace_back("SYNC");
    values.emplace_back(page.isoNow);
    values.emplace_back();
    if (local) {
        page.update(shape, local->id);
    } else {
        page.insert(shape);
    }

    journal(SyncLogStatus::success, local ? shape.updateMessage : shape.insertMessage, shape.responseText);
    ++page.applied;
}

} // namespace valtora
