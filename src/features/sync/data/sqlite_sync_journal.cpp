/*
 * Puts synchronisation events into sync_log over a borrowed connection. Run and outbound entries
 * take device and branch from the device object, while inbound entries take them from the identity
 * the caller passes. Request and response documents have their credentials blanked and become
 * compact JSON before they are bound. Inbound changes go in one at a time through a prepared
 * statement, or are gathered for a page by InboundEntries and written as multi-row inserts. The
 * instance methods add what they write to rowsWritten_; the static writer and InboundEntries do
 * not, so their callers count for themselves.
 */
#include "features/sync/data/sqlite_sync_journal.h"

#include "features/sync/domain/sync_credential_redaction.h"
#include "features/sync/domain/sync_json.h"

#include <algorithm>

namespace valtora {

using nlohmann::ordered_json;

namespace {

// Most rows carry no credential; only those that do are copied for blanking.
bool holdsCredential(const ordered_json& document)
{
    if (document.is_object()) {
        for (const auto& [key, value] : document.items()) {
            // The key is tested before its value, so a credential key counts even when its value
            // is null or empty. The search ends at the first hit.
            if (isCredentialKey(key) || holdsCredential(value)) return true;
        }
    } else if (document.is_array()) {
        for (const auto& element : document) {
            if (holdsCredential(element)) return true;
        }
    }
    // A string, number or null has no key here; its key was tested one level up. A document that
    // is a bare scalar therefore counts as holding none.
    return false;
}

} // namespace

// Twelve values are bound, with the direction fixed in the text. Their order is the order of the
// list in writeInboundEntry, so the two change together.
const char* const SqliteSyncJournal::inboundEntrySql =
    "INSERT INTO \"sync_log\" (\"sync_run_id\", \"direction\", \"table_name\", \"record_id\", \"record_guid\", "
    "\"operation\", \"status\", \"message\", \"request_payload\", \"response_payload\", \"completed_at\", "
    "\"device_id\", \"branch_id\") VALUES (?, 'INBOUND', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

SqliteSyncJournal::SqliteSyncJournal(sqlite::Connection& connection, const SqliteSyncDevice& device, const Clock& clock)
    : connection_(connection), device_(device), clockText_(clock)
{
}

void SqliteSyncJournal::recordRun(SyncDirection direction, const std::string& message, const std::string& runId,
                                  SyncLogStatus status, const std::optional<std::string>& tableName,
                                  bool updatesSyncFreshness)
{
    const auto& identity = device_.requiredIdentity();
    // A run that has just started has no end yet and stores NULL; the other statuses store the
    // current time.
    const sqlite::Value completedAt =
        status == SyncLogStatus::started ? sqlite::Value() : sqlite::Value(clockText_.isoNow());
    const sqlite::Params entry{runId,   toWire(direction), tableName,         toWire(status),
                               message, completedAt,       identity.deviceId, identity.branchId};
    const std::string insert =
        "INSERT INTO \"sync_log\" (\"sync_run_id\", \"direction\", \"table_name\", \"status\", \"message\", "
        "\"completed_at\", \"device_id\", \"branch_id\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    // A single insert is atomic by itself. The transaction below is needed where the device row
    // must change together with the entry.
    if (status != SyncLogStatus::success || !updatesSyncFreshness) {
        rowsWritten_ += connection_.execute(insert, entry);
        return;
    }
    const std::string now = clockText_.databaseNow();
    // Counted apart and added after the transaction returns, so that writes undone by a failure
    // never reach rowsWritten_.
    std::int64_t written = 0;
    connection_.immediateTransaction([&] {
        written += connection_.execute(insert, entry);
        written += connection_.execute("UPDATE \"device_info\" SET \"last_seen_at\" = ?1, "
                                       "\"last_successful_sync_at\" = ?1, \"updated_at\" = ?1 WHERE \"device_id\" = ?2",
                                       {now, identity.deviceId});
    });
    rowsWritten_ += written;
}

std::string SqliteSyncJournal::outboundRequestText(const SyncQueueItem& item)
{
    // With no credential to blank, the text is the upload item as it is sent, written out without
    // copying the payload (text that is not UTF-8 is written out the journal's way below).
    if (!holdsCredentials(item.payload)) {
        try {
            return item.toUploadText();
        } catch (const ordered_json::type_error&) {
        }
    }
    // Reached by items that hold a credential and by those whose direct text raised the type error
    // above.
    return compactJson(redactCredentials(item.toUploadJson()));
}

void SqliteSyncJournal::recordOutboundItem(const SyncQueueItem& item, const std::string& message,
                                           const std::string& runId, SyncLogStatus status,
                                           const std::optional<ordered_json>& response, const std::string* requestText)
{
    const auto& identity = device_.requiredIdentity();
    const sqlite::Value responseText =
        response ? sqlite::Value(compactJson(redactCredentials(*response))) : sqlite::Value();
    // Prepared at the first outbound entry and kept, since the text does not depend on the item.
    if (!outboundInsert_) {
        outboundInsert_ = connection_.prepare(
            "INSERT INTO \"sync_log\" (\"sync_run_id\", \"direction\", \"table_name\", \"record_id\", "
            "\"record_guid\", \"operation\", \"status\", \"attempt_number\", \"message\", \"request_payload\", "
            "\"response_payload\", \"completed_at\", \"device_id\", \"branch_id\") VALUES (?, 'OUTBOUND', ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?, ?)");
    }
    // The attempt number is the item's local version raised to at least 1: version 0 is stored as
    // 1, version 3 as 3. The request text is worked out here when the caller brought none.
    rowsWritten_ += outboundInsert_->execute(
        {runId, item.tableName, item.localId, item.recordGuid, toWire(item.operation), toWire(status),
         std::max<std::int64_t>(item.localVersion, 1), message, requestText ? *requestText : outboundRequestText(item),
         responseText, clockText_.isoNow(), identity.deviceId, identity.branchId});
}

// The journal is never pruned: credentials the ERP sends with a row (a voucher terminal password)
// stay in the row and out of the journal. Only a document that holds one is copied for blanking.
std::string SqliteSyncJournal::journalText(const ordered_json& document)
{
    if (holdsCredential(document)) return compactJson(redactCredentials(document));
    return compactJson(document);
}

void SqliteSyncJournal::writeInboundEntry(sqlite::Statement& insert, const ServerChange& change,
                                          const SyncDeviceIdentity& identity, const std::string& message,
                                          const std::string& runId, SyncLogStatus status,
                                          std::optional<std::int64_t> recordId, sqlite::Value responseText,
                                          const std::string& completedAt)
{
    const sqlite::Params values{runId,
                                change.tableName,
                                recordId,
                                change.recordGuid,
                                toWire(change.operation),
                                toWire(status),
                                message,
                                journalText(change.payload),
                                std::move(responseText),
                                completedAt,
                                identity.deviceId,
                                static_cast<long long>(identity.branchId)};
    // SQLite refuses to bind to a statement that is still part way through a run, so it is reset
    // first. Clearing the bindings drops the values of the row written before.
    insert.reset();
    insert.clearBindings();
    int index = 1;
    for (const auto& value : values)
        insert.bind(index++, value);
    while (insert.step()) {
    }
    // Leaves the statement finished, ready for the next change of the page.
    insert.reset();
}

SqliteSyncJournal::InboundEntries::InboundEntries(const std::string& runId, const SyncDeviceIdentity& identity,
                                                 const std::string& completedAt)
    : page_{runId, completedAt, identity.deviceId, static_cast<long long>(identity.branchId)}
{
}

// Appends exactly perEntry values in placeholder order, so entry n starts at n * 8. One value more
// or less would shift the columns of the entries behind it.
void SqliteSyncJournal::InboundEntries::add(const ServerChange& change, const std::string& message,
                                            SyncLogStatus status, std::optional<std::int64_t> recordId,
                                            sqlite::Value responseText)
{
    entries_.emplace_back(change.tableName);
    entries_.emplace_back(recordId ? sqlite::Value(static_cast<long long>(*recordId)) : sqlite::Value());
    entries_.emplace_back(change.recordGuid);
    entries_.emplace_back(toWire(change.operation));
    entries_.emplace_back(toWire(status));
    entries_.emplace_back(message);
    entries_.emplace_back(journalText(change.payload));
    entries_.push_back(std::move(responseText));
}

void SqliteSyncJournal::InboundEntries::write(SyncStatementCache& statements)
{
    // A full page is one statement; a page of another size takes one of its own size.
    constexpr std::size_t mostPerStatement = 100;
    const std::size_t count = entries_.size() / perEntry;
    // A failure of an earlier write must not be reported for this one.
    failedEntry_.reset();
    for (std::size_t first = 0; first < count; first += mostPerStatement) {
        // With 250 entries the statements take 100, 100 and 50 rows.
        const std::size_t rows = std::min(mostPerStatement, count - first);
        try {
            insert(statements, first, rows);
        } catch (...) {
            // A first answer, kept when the statement held one row or the transaction is gone and
            // no retry is possible.
            failedEntry_ = first;
            // The failed statement took back only itself while the page's transaction stands: the
            // entries, written alone, tell which one the journal refused.
            if (rows > 1 && statements.connection().inTransaction()) {
                // The entry that fails alone throws out of this loop with failedEntry_ already
                // naming it: the 38th row of the second statement is 100 + 37 = 137.
                for (std::size_t row = 0; row < rows; ++row) {
                    failedEntry_ = first + row;
                    insert(statements, first + row, 1);
                }
                // Each entry went in alone, so none is to blame and the first one stands for the
                // statement. Those rows are now in the open transaction, which the catcher has to
                // roll back.
                failedEntry_ = first;
            }
            throw;
        }
    }
    // Reached when the whole page is written; after a failure the gathered entries are still here.
    entries_.clear();
}

void SqliteSyncJournal::InboundEntries::insert(SyncStatementCache& statements, std::size_t first, std::size_t rows)
{
    // The page's values are ?1 to ?4; each entry's follow.
    std::string sql = "INSERT INTO \"sync_log\" (\"sync_run_id\", \"direction\", \"table_name\", \"record_id\", "
                      "\"record_guid\", \"operation\", \"status\", \"message\", \"request_payload\", "
                      "\"response_payload\", \"completed_at\", \"device_id\", \"branch_id\") VALUES ";
    for (std::size_t row = 0; row < rows; ++row) {
        // Row 0 uses ?5 to ?12 and row 1 ?13 to ?20. A full statement of 100 rows ends at ?804.
        const std::size_t base = page_.size() + 1 + row * perEntry;
        sql += row ? ", (?1, 'INBOUND'" : "(?1, 'INBOUND'";
        for (std::size_t i = 0; i < perEntry; ++i)
            sql += ", ?" + std::to_string(base + i);
        sql += ", ?2, ?3, ?4)";
    }
    // The text depends on the row count alone, so pages of equal size ask the cache for the same
    // statement.
    auto& statement = statements.get(sql);
    statement.reset();
    statement.clearBindings();
    int index = 1;
    for (const auto& value : page_)
        statement.bind(index++, value);
    const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(first * perEntry);
    const auto end = begin + static_cast<std::ptrdiff_t>(rows * perEntry);
    for (auto value = begin; value != end; ++value)
        statement.bind(index++, *value);
    try {
        while (statement.step()) {
        }
    } catch (...) {
        // The statement outlives this call in the cache and must not stay there half run.
        statement.reset();
        throw;
    }
    statement.reset();
}

void SqliteSyncJournal::recordInboundChange(const ServerChange& change, const SyncDeviceIdentity& identity,
                                            const std::string& message, const std::string& runId, SyncLogStatus status,
                                            std::optional<std::int64_t> recordId,
                                            const std::optional<ordered_json>& response)
{
    auto insert = connection_.prepare(inboundEntrySql);
    writeInboundEntry(insert, change, identity, message, runId, status, recordId,
                      response ? sqlite::Value(journalText(*response)) : sqlite::Value(), clockText_.isoNow());
    // Read directly after the insert, because the next write on the connection replaces this
    // count.
    rowsWritten_ += connection_.changes();
}

} // namespace valtora
