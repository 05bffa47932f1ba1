/*
 * Turns a root row into the picture of its aggregate that sending needs: its linked rows, whether
 * they are complete, whether they wait for a return, and which source rows at which versions a
 * command stands for. childRows is the base; linkedRowsWithGuid, validationFailure and members
 * build on it, and itemIsCurrent runs them again to compare a queued item with the tables. Three
 * caches save work: prepared statements tied to the schema generation, hash tables of text columns
 * used under a LookupScope, and child rows remembered under an AggregateScope. The last two hold
 * table contents, so writes must not slip in between.
 */
#include "features/sync/data/sync_aggregate_reader.h"

#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_entity_config.h"
#include "features/sync/domain/sync_errors.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

namespace valtora {

using syncsql::column;
using syncsql::identifier;

namespace {

// These lists are pasted into SQL as they stand, so they must stay fixed literals. This one names
// the same two statuses as isPendingOrFailed; change both together, or the updates and the checks
// on rows already read will disagree.
const std::string pendingOrFailed = "('PENDING', 'FAILED')";
// A return in flight still counts as pending here: a row that waits for it stays held back while
// the return is SYNCING and is released once the return's status leaves this list, for example as
// SYNCED.
const std::string pendingReturnStatuses = "('PENDING', 'FAILED', 'SYNCING')";

bool isPendingOrFailed(const sqlite::Value& status)
{
    const auto text = status.toText();
    return text && (*text == "PENDING" || *text == "FAILED");
}

} // namespace

// Works on the row as it was read and not on the table, so the answer is as old as the row. A
// SYNCING or SYNCED row needs no upload.
bool SyncAggregateReader::needsUpload(const sqlite::Row& row)
{
    return isPendingOrFailed(column(row, "sync_status"));
}

// A header without a type is not a return. The same two types are written out in the SQL of
// rfidTagHeldBack and saleHeldBack, so a further return type has to be added there too.
bool SyncAggregateReader::isReturn(const sqlite::Row& invoiceHeader)
{
    const auto type = column(invoiceHeader, "type").toText();
    return type && (*type == "CNT" || *type == "RFD");
}

// Freezes the row's GUID and version, which memberIsCurrent later compares with the table. With
// carriedOnly the member never needs upload, whatever the row's status, so its later check looks
// at the version alone. A null GUID becomes an empty string.
SyncSourceMember SyncAggregateReader::memberOf(std::string_view table, const sqlite::Row& row, bool carriedOnly)
{
    SyncSourceMember member;
    member.tableName = std::string(table);
    member.recordGuid = column(row, syncGuidColumn(table)).toText().value_or(std::string());
    member.localVersion = syncsql::asInt(column(row, "sync_version"), 1);
    member.needsUpload = !carriedOnly && needsUpload(row);
    return member;
}

// Has to run before any of the three caches below is read: a statement or an index fact from an
// older schema may no longer hold. The hash tables of column values are not dropped here but by
// forgetTextIndexes.
void SyncAggregateReader::followSchema()
{
    const auto generation = catalog_.generation();
    if (generation == schemaGeneration_) return;
    statements_.clear();
    leadingIndexes_.clear();
    usableTextIndexes_.clear();
    schemaGeneration_ = generation;
}

// Remembers refusals as well as approvals, so the schema queries of textIndexAllowed run once per
// column and schema generation.
bool SyncAggregateReader::textIndexUsable(std::string_view table, std::string_view column)
{
    followSchema();
    const std::string name = std::string(table) + "." + std::string(column);
    if (const auto found = usableTextIndexes_.find(name); found != usableTextIndexes_.end()) return found->second;
    const bool usable = textIndexAllowed(table, column);
    usableTextIndexes_.emplace(name, usable);
    return usable;
}

// Decides whether a hash of the stored text can stand in for SQLite's own "=" on this column. Each
// doubt answers false, which costs speed but no correctness, since the caller then uses plain SQL.
bool SyncAggregateReader::textIndexAllowed(std::string_view table, std::string_view column)
{
    if (!catalog_.hasColumn(table, column)) return false;
    const auto declared =
        connection_.query("SELECT \"type\" FROM pragma_table_info(?) WHERE \"name\" = ?", {table, column});
    // With TEXT affinity SQLite stores numbers as text, so comparing texts finds them too. Under
    // another declared type a stored number could equal the searched text in SQL and yet be
    // missing from the hash table.
    if (declared.size() != 1 ||
        QString::fromStdString(declared.front().at(0).toText().value_or(std::string())).trimmed().toUpper() !=
            QLatin1String("TEXT")) {
        return false;
    }
    // Equality under another collation, or without rowids, is not what the hash table answers.
    const auto definition =
        connection_.query("SELECT \"sql\" FROM sqlite_master WHERE \"type\" = 'table' AND \"name\" = ?", {table});
    // A view has no row of type 'table' in sqlite_master and is refused here; it has no rowids of
    // its own to collect.
    if (definition.size() != 1) return false;
    const QString sql = QString::fromStdString(definition.front().at(0).toText().value_or(std::string())).toUpper();
    // The whole CREATE TABLE text is searched, so a COLLATE on a different column also rules the
    // table out. That is stricter than needed but spares parsing the definition.
    if (sql.contains(QLatin1String("COLLATE")) || sql.contains(QLatin1String("WITHOUT ROWID"))) return false;
    // An index that starts with the column already makes the lookup a seek, so scanning the table
    // to build a hash would gain nothing.
    return !hasLeadingIndex(table, column);
}

bool SyncAggregateReader::hasLeadingIndex(std::string_view table, std::string_view column)
{
    followSchema();
    const std::string name = std::string(table) + "." + std::string(column);
    if (const auto found = leadingIndexes_.find(name); found != leadingIndexes_.end()) return found->second;
    // A seqno of 0 is the first column of an index; an index on (a, b) helps a lookup by a, not
    // one by b alone. Partial indexes are left out because they cover just some of the rows.
    const bool indexed = !connection_
                              .query("SELECT 1 FROM pragma_index_list(?1) AS l, pragma_index_info(l.\"name\") AS i "
                                     "WHERE l.\"partial\" = 0 AND i.\"seqno\" = 0 AND i.\"name\" = ?2 LIMIT 1",
                                     {table, column})
                              .empty();
    leadingIndexes_.emplace(name, indexed);
    return indexed;
}

// Moves through three stages per column: the first call judges usability and answers none, the
// second scans the table and builds the sorted entries, and later calls search them. An empty list
// differs from none: it means that no row holds the text, and the caller need not query.
std::optional<std::vector<std::int64_t>>
SyncAggregateReader::candidateRowids(std::string_view table, std::string_view column, const sqlite::Value& value)
{
    if (lookupScopes_ == 0 || value.type() != sqlite::Value::Type::text) return std::nullopt;
    const std::string name = std::string(table) + "." + std::string(column);
    auto found = textIndexes_.find(name);
    if (found == textIndexes_.end()) {
        TextIndex index;
        index.usable = textIndexUsable(table, column);
        found = textIndexes_.emplace(name, std::move(index)).first;
    }
    TextIndex& index = found->second;
    // One lookup is cheaper as the query itself than as a scan that builds the table.
    if (!index.usable || ++index.lookups < 2) return std::nullopt;
    const std::hash<std::string_view> hash;
    if (!index.built) {
        auto scan = connection_.prepare("SELECT rowid, " + identifier(column) + " FROM " + identifier(table));
        while (scan.step()) {
            const auto text = scan.column(1);
            // NULLs and blobs never equal a text in SQL, so leaving them out loses no match.
            if (text.type() != sqlite::Value::Type::text) continue;
            index.entries.emplace_back(hash(text.text()), scan.column(0).integer());
        }
        // Sorting pairs puts equal hashes side by side with their rowids ascending, which gives
        // both the binary search and the promised order of the answer.
        std::sort(index.entries.begin(), index.entries.end());
        index.built = true;
    }
    const std::uint64_t key = hash(value.text());
    // The smallest possible rowid makes the search stop at the first entry with this hash. With
    // entries (5, 2), (8, 1), (8, 4) and key 8 it lands on (8, 1), and the loop collects 1 and 4.
    // Different texts can share a hash, which is why the result is a superset.
    auto first =
        std::lower_bound(index.entries.begin(), index.entries.end(),
                         std::pair<std::uint64_t, std::int64_t>(key, std::numeric_limits<std::int64_t>::min()));
    std::vector<std::int64_t> rowids;
    for (; first != index.entries.end() && first->first == key; ++first)
        rowids.push_back(first->second);
    return rowids;
}

// The SQL fragment ends in "AND ", so a further condition must follow it. Rowids {3, 9} give the
// parameter "[3,9]"; an empty list gives "[]", which matches no row.
SyncAggregateReader::RowidRestriction SyncAggregateReader::rowidRestriction(const std::vector<std::int64_t>& rowids,
                                                                            std::string_view placeholder)
{
    if (rowids.size() == 1) return {"rowid = " + std::string(placeholder) + " AND ", rowids.front()};
    return {"rowid IN (SELECT \"value\" FROM json_each(" + std::string(placeholder) + ")) AND ", rowidList(rowids)};
}

std::string SyncAggregateReader::rowidList(const std::vector<std::int64_t>& rowids)
{
    std::string list = "[";
    for (std::size_t i = 0; i < rowids.size(); ++i) {
        if (i > 0) list += ",";
        list += std::to_string(rowids[i]);
    }
    return list + "]";
}

// The reference is good only until the next call, since that call may clear the cache for a schema
// change or because it is full. Callers here run it at once and keep just the rows or the count.
sqlite::Statement& SyncAggregateReader::statement(const std::string& sql)
{
    // A closed connection fails here as it does for every caller (the catalog throws).
    followSchema();
    if (const auto found = statements_.find(sql); found != statements_.end()) return found->second;
    // Clearing everything at 256 statements bounds the memory without tracking use; statements
    // still needed are prepared again on their next call.
    if (statements_.size() >= keptStatements) statements_.clear();
    return statements_.emplace(sql, connection_.prepare(sql)).first->second;
}

std::vector<sqlite::Row> SyncAggregateReader::query(const std::string& sql, const sqlite::Params& params)
{
    return statement(sql).query(params);
}

std::int64_t SyncAggregateReader::execute(const std::string& sql, const sqlite::Params& params)
{
    return statement(sql).execute(params);
}

// A missing table is answered before the link is looked up, so the exception concerns just tables
// that exist. The rows come from the memo, from seeks on candidate rowids or from a plain query,
// and each path gives the same rows in the same order.
SyncAggregateReader::Rows SyncAggregateReader::childRows(std::string_view childTable, const sqlite::Row& root)
{
    static const Rows none = std::make_shared<const std::vector<sqlite::Row>>();
    if (!catalog_.exists(childTable)) return none;
    const auto* key = findSyncChildKey(childTable);
    if (!key) throw SyncStateError("No aggregate foreign key is configured for " + std::string(childTable) + ".");
    const auto& link = column(root, key->rootColumn);
    if (link.isNull()) return none;
    if (aggregateScopes_ > 0) {
        // The link value is the key together with the table, so two roots with the same link share
        // one entry. A linear search is enough for the few child tables of an aggregate.
        for (const auto& read : childRowMemo_) {
            if (read.table == childTable && read.link == link) return read.rows;
        }
    }
    // The text is split after WHERE so that a rowid condition can go in between. The link
    // comparison stays in each variant, because candidates may include rows whose text merely has
    // the same hash.
    const std::string sql = " * FROM " + identifier(childTable) + " WHERE ";
    const std::string match = identifier(key->childColumn) + " = ? ORDER BY \"id\"";
    std::vector<sqlite::Row> rows;
    if (const auto candidates = candidateRowids(childTable, key->childColumn, link)) {
        // One seek per candidate: SQLite would build a list of them into a temporary table at every
        // call. Sorted by id when every id is an integer, the rows are in the query's order (the
        // candidates ascend, and the id is the rowid); otherwise the query orders them itself.
        const std::string seek = "SELECT" + sql + "rowid = ? AND " + match;
        for (const auto rowid : *candidates) {
            for (auto& row : query(seek, {rowid, link}))
                rows.push_back(std::move(row));
        }
        const auto integerId = [](const sqlite::Row& row) { return column(row, "id").isInteger(); };
        if (std::all_of(rows.begin(), rows.end(), integerId)) {
            std::stable_sort(rows.begin(), rows.end(), [](const sqlite::Row& a, const sqlite::Row& b) {
                return column(a, "id").integer() < column(b, "id").integer();
            });
        } else {
            auto restriction = rowidRestriction(*candidates);
            rows = query("SELECT" + sql + restriction.sql + match, {std::move(restriction.parameter), link});
        }
    } else {
        rows = query("SELECT" + sql + match, {link});
    }
    // The pointer shares ownership, so rows a caller still holds survive the clearing of the memo.
    // They are const because other readers may be looking at the same vector.
    auto read = std::make_shared<const std::vector<sqlite::Row>>(std::move(rows));
    if (aggregateScopes_ > 0) childRowMemo_.push_back({std::string(childTable), link, read});
    return read;
}

// Filters a copy and leaves the shared vector alone: erasing in place would hide rows without a
// GUID from validationFailure, which has to see and report them. Without such rows no copy is
// made.
SyncAggregateReader::Rows SyncAggregateReader::linkedRowsWithGuid(std::string_view childTable, const sqlite::Row& root)
{
    auto rows = childRows(childTable, root);
    const auto guid = syncGuidColumn(childTable);
    const auto blank = [&](const sqlite::Row& row) { return syncsql::isBlank(column(row, guid)); };
    if (std::none_of(rows->begin(), rows->end(), blank)) return rows;
    auto kept = *rows;
    std::erase_if(kept, blank);
    return std::make_shared<const std::vector<sqlite::Row>>(std::move(kept));
}

// Stops at the first problem in the order of the procedure's child tables. The table check must
// come first, because childRows answers a missing table with no rows, and an optional one would
// then pass unnoticed.
std::optional<std::string> SyncAggregateReader::validationFailure(const SyncProcedureConfig& procedure,
                                                                  const sqlite::Row& root)
{
    const auto required = syncRequiredChildTable(procedure.command);
    for (auto table : procedure.childTables()) {
        const std::string name(table);
        if (!catalog_.exists(table)) return "The required " + name + " table is missing.";
        const auto rows = childRows(table, root);
        if (required && *required == table && rows->empty()) {
            return "The " + std::string(procedure.rootTable) + " aggregate has no " + name + " rows.";
        }
        const auto guid = syncGuidColumn(table);
        for (const auto& row : *rows) {
            if (syncsql::isBlank(column(row, guid))) return "A " + name + " row has no stable GUID.";
        }
    }
    return std::nullopt;
}

// Rows that are SYNCING or SYNCED keep their status, as the updates are limited to PENDING and
// FAILED. The root is found by its id, the linked rows by the same key as in childRows.
void SyncAggregateReader::markAggregateFailed(const SyncProcedureConfig& procedure, const sqlite::Row& root,
                                              const std::string& text)
{
    // The updates change the status and error of rows that may be remembered, so an open
    // AggregateScope must read them again.
    childRowMemo_.clear();
    connection_.execute(
        "UPDATE " + identifier(procedure.rootTable) +
            " SET \"sync_status\" = 'FAILED', \"sync_error\" = ? WHERE \"id\" = ? AND \"sync_status\" IN " +
            pendingOrFailed,
        {text, column(root, "id")});
    for (auto table : procedure.childTables()) {
        if (!catalog_.exists(table)) continue;
        const auto* key = findSyncChildKey(table);
        if (!key) throw SyncStateError("No aggregate foreign key is configured for " + std::string(table) + ".");
        const auto& link = column(root, key->rootColumn);
        if (link.isNull()) continue;
        connection_.execute("UPDATE " + identifier(table) +
                                " SET \"sync_status\" = 'FAILED', \"sync_error\" = ? WHERE " +
                                identifier(key->childColumn) + " = ? AND \"sync_status\" IN " + pendingOrFailed,
                            {text, link});
    }
}

// Just tags and invoices can wait for a return; other commands are sent on their own.
bool SyncAggregateReader::isHeldBackForReturn(const SyncProcedureConfig& procedure, const sqlite::Row& root)
{
    switch (procedure.command) {
    case SyncProcedureCommand::applyRfidTag:
        return rfidTagHeldBack(root);
    case SyncProcedureCommand::postInvoice:
        return saleHeldBack(root);
    default:
        return false;
    }
}

// Looks for a live line that names the tag on a live return still on its way. One such line is
// enough. Without either invoice table no return can exist, and the query would fail.
bool SyncAggregateReader::rfidTagHeldBack(const sqlite::Row& tag)
{
    if (!catalog_.exists("invoice_detail") || !catalog_.exists("invoice_header")) return false;
    const auto& id = column(tag, "id");
    if (id.isNull()) return false;
    return !connection_
                .query("SELECT 1 FROM \"invoice_detail\" AS d JOIN \"invoice_header\" AS h ON h.\"invoice_no\" = "
                       "d.\"invoice_no\" "
                       "WHERE d.\"rfidtag_id\" = ? AND d.\"deleted_at\" IS NULL AND h.\"deleted_at\" IS NULL "
                       "AND h.\"type\" IN ('CNT', 'RFD') AND h.\"sync_status\" IN " +
                           pendingReturnStatuses + " LIMIT 1",
                       {id})
                .empty();
}

// A sale is held back only if its return accounts for all that is pending on it: the header is
// SYNCED and not deleted, no live payment needs upload, and each pending live line is flagged and
// named by a pending return. Anything else answers false, so the sale goes out itself. With two
// pending lines of which one has no pending return, the sale is not held back.
bool SyncAggregateReader::saleHeldBack(const sqlite::Row& header)
{
    if (isReturn(header)) return false;
    if (column(header, "sync_status").toText() != std::optional<std::string>("SYNCED")) return false;
    if (!column(header, "deleted_at").isNull()) return false;
    // This column ties a return line to the sale line it gives back; without it the query below
    // could not be prepared.
    if (!catalog_.hasColumn("invoice_detail", "original_invoice_detail_no")) return false;

    const auto live = [](const sqlite::Row& row) { return column(row, "deleted_at").isNull(); };
    const auto paymentRows = linkedRowsWithGuid("invoice_payment", header);
    for (const auto& payment : *paymentRows) {
        if (live(payment) && needsUpload(payment)) return false;
    }
    bool anyPendingLine = false;
    auto returnLine = connection_.prepare(
        "SELECT 1 FROM \"invoice_detail\" AS r JOIN \"invoice_header\" AS h ON h.\"invoice_no\" = r.\"invoice_no\" "
        "WHERE r.\"original_invoice_detail_no\" = ? AND r.\"deleted_at\" IS NULL AND h.\"deleted_at\" IS NULL "
        "AND h.\"type\" IN ('CNT', 'RFD') AND h.\"sync_status\" IN " +
        pendingReturnStatuses + " LIMIT 1");
    const auto lineRows = linkedRowsWithGuid("invoice_detail", header);
    for (const auto& line : *lineRows) {
        if (!live(line) || !needsUpload(line)) continue;
        anyPendingLine = true;
        if (!syncsql::asBool(column(line, "credit_note_ref_used"))) return false;
        const auto& detailNo = column(line, "invoice_det_no");
        if (detailNo.isNull() || returnLine.query({detailNo}).empty()) return false;
    }
    // A sale with no pending line has nothing that a return could carry, so it is not reported as
    // waiting.
    return anyPendingLine;
}

// The order is the root, the child tables as the procedure lists them, and for a return then its
// credit notes, the original sale lines and the inventory rows. itemIsCurrent calls this again to
// compare, so a change in what is listed makes invoice items queued earlier count as outdated.
std::vector<SyncSourceMember> SyncAggregateReader::members(const SyncProcedureConfig& procedure,
                                                           const sqlite::Row& root)
{
    std::vector<SyncSourceMember> result;
    result.push_back(memberOf(procedure.rootTable, root));
    for (auto table : procedure.childTables()) {
        const auto linkedRows = linkedRowsWithGuid(table, root);
        for (const auto& row : *linkedRows)
            result.push_back(memberOf(table, row));
    }
    if (procedure.command != SyncProcedureCommand::postInvoice || !isReturn(root)) return result;

    const auto& invoiceNo = column(root, "invoice_no");
    // Credit notes are looked for on CNT returns only; an RFD return goes straight on to the sale
    // lines.
    if (column(root, "type").toText() == std::optional<std::string>("CNT") && catalog_.exists("credit_note")) {
        for (const auto& note : connection_.query("SELECT * FROM \"credit_note\" WHERE \"invoice_no\" = ? AND "
                                                  "\"deleted_at\" IS NULL ORDER BY \"id\"",
                                                  {invoiceNo})) {
            result.push_back(memberOf("credit_note", note));
        }
    }
    if (catalog_.hasColumn("invoice_detail", "original_invoice_detail_no")) {
        // The sale lines this return gives back: their credit-note flags travel with the return.
        for (const auto& source : connection_.query(
                 "SELECT * FROM \"invoice_detail\" AS s WHERE s.\"deleted_at\" IS NULL "
                 "AND s.\"guid_invoice_detail\" IS NOT NULL AND trim(s.\"guid_invoice_detail\") <> '' "
                 "AND s.\"invoice_det_no\" IN (SELECT r.\"original_invoice_detail_no\" FROM \"invoice_detail\" AS r "
                 "WHERE r.\"invoice_no\" = ? AND r.\"deleted_at\" IS NULL) ORDER BY s.\"id\"",
                 {invoiceNo})) {
            result.push_back(memberOf("invoice_detail", source));
        }
    }
    // Passed as carried only: a stock or tag row travels with the return even if its own status is
    // SYNCED, and that status plays no part when the item is checked later.
    for (const auto& inventory : returnInventoryRows(root)) {
        result.push_back(memberOf(inventory.tableName, inventory.row, true));
    }
    return result;
}

// Collects the distinct positive keys from the lines first, then reads the rows for each key in
// the root's branch. Lines with products 5, 7 and 5 give the keys 5 and 7, so the stock of product
// 5 is listed once. Stock rows come before tag rows.
std::vector<SyncInventoryRow> SyncAggregateReader::returnInventoryRows(const sqlite::Row& root)
{
    struct Source {
        std::string_view table;
        std::string_view lineColumn;
        std::string_view keyColumn;
        std::string_view guidColumn;
    };
    static constexpr Source sources[] = {
        {"stock", "product_id", "product_id", "guid_stock"},
        {"rfid_tag", "rfidtag_id", "id", "guid_rfidtag"},
    };
    std::vector<SyncInventoryRow> result;
    const auto lines = linkedRowsWithGuid("invoice_detail", root);
    for (const auto& source : sources) {
        if (!catalog_.exists(source.table)) continue;
        std::vector<std::int64_t> keys;
        for (const auto& line : *lines) {
            const auto key = syncsql::asNullableInt(column(line, source.lineColumn));
            if (key && *key > 0 && std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
        }
        if (keys.empty()) continue;
        // Prepared once per table and run again for each key with new parameters. Rows with a null
        // or blank GUID are left out, since a member is identified by its GUID.
        auto rows = connection_.prepare(
            "SELECT * FROM " + identifier(source.table) + " WHERE " + identifier(source.keyColumn) +
            " = ? AND \"branch_id\" = ? AND \"deleted_at\" IS NULL AND " + identifier(source.guidColumn) +
            " IS NOT NULL AND trim(" + identifier(source.guidColumn) + ") <> '' ORDER BY \"id\"");
        for (auto key : keys) {
            for (auto& row : rows.query({key, column(root, "branch_id")})) {
                result.push_back({std::string(source.table), std::move(row)});
            }
        }
    }
    return result;
}

std::vector<std::int64_t> SyncAggregateReader::rowidsWithText(std::string_view table, std::string_view column,
                                                              const std::string& text)
{
    if (auto candidates = candidateRowids(table, column, sqlite::Value(text))) return std::move(*candidates);
    std::vector<std::int64_t> rowids;
    // Ordered by rowid so that this path answers in the same order as the hash table.
    for (const auto& row : query(
             "SELECT rowid FROM " + identifier(table) + " WHERE " + identifier(column) + " = ? ORDER BY rowid", {text}))
        rowids.push_back(row.at(0).integer());
    return rowids;
}

// Returns all rows with the GUID, not just the first, so that itemIsCurrent can refuse a GUID that
// occurs twice.
std::vector<sqlite::Row> SyncAggregateReader::rowsWithGuid(std::string_view table, const std::string& guid)
{
    return query("SELECT * FROM " + identifier(table) + " WHERE " + identifier(syncGuidColumn(table)) +
                     " = ? ORDER BY rowid",
                 {guid});
}

// Current means that the row still exists at the version the member recorded and, if it was to be
// uploaded, is still PENDING or FAILED. A member recorded at version 3 is outdated once its row is
// at 4, or once the row has become SYNCING.
bool SyncAggregateReader::memberIsCurrent(const SyncSourceMember& member)
{
    if (!catalog_.exists(member.tableName)) return false;
    const auto guid = syncGuidColumn(member.tableName);
    const std::string sql = "SELECT \"sync_version\", \"sync_status\" FROM " + identifier(member.tableName) + " WHERE ";
    const std::string match = identifier(guid) + " = ? ORDER BY rowid LIMIT 1";
    std::vector<sqlite::Row> rows;
    if (const auto candidates = candidateRowids(member.tableName, guid, sqlite::Value(member.recordGuid))) {
        // The first candidate, by rowid, that holds the GUID.
        for (const auto rowid : *candidates) {
            rows = query(sql + "rowid = ? AND " + match, {rowid, member.recordGuid});
            if (!rows.empty()) break;
        }
    } else {
        rows = query(sql + match, {member.recordGuid});
    }
    if (rows.empty()) return false;
    if (syncsql::asInt(rows.front()["sync_version"], 0) != member.localVersion) return false;
    return !member.needsUpload || isPendingOrFailed(rows.front()["sync_status"]);
}

// Goes from cheap to costly: customer items are refused without a query, then each member is
// checked by itself, and last the aggregate as a whole. The member checks find changed or vanished
// rows but cannot see added ones; for invoices the comparison at the end does.
bool SyncAggregateReader::itemIsCurrent(const SyncQueueItem& item)
{
    if (item.tableName == "customer" || item.command == SyncProcedureCommand::upsertCustomer) return false;
    for (const auto& member : item.members) {
        if (member.tableName == "customer") return false;
    }
    for (const auto& member : item.members) {
        if (!memberIsCurrent(member)) return false;
    }
    if (item.command == SyncProcedureCommand::applyRfidTag) {
        const auto* procedure = findSyncProcedure(item.command);
        const auto tags = rowsWithGuid("rfid_tag", item.recordGuid);
        // The tag must be unique and not held back: a return created after the item was queued may
        // now carry the tag's change.
        return tags.size() == 1 && !isHeldBackForReturn(*procedure, tags.front());
    }
    if (item.command == SyncProcedureCommand::postInvoice) {
        // Reads only: validation, hold-back and members see the same child rows.
        const AggregateScope reads(*this);
        const auto* procedure = findSyncProcedure(item.command);
        const auto headers = rowsWithGuid("invoice_header", item.recordGuid);
        if (headers.size() != 1) return false;
        const auto& header = headers.front();
        if (validationFailure(*procedure, header) || isHeldBackForReturn(*procedure, header)) return false;
        // The invoice must still consist of exactly the rows the command carries: a new line or
        // payment, or any version change, makes it a different command.
        using Triple = std::tuple<std::string, std::string, std::int64_t>;
        // Equal sizes plus each item member found means the same set. An item with a header, a
        // line and a payment has 3 members; a second payment makes the set 4, and the item is
        // outdated although its own rows are unchanged.
        std::set<Triple> now;
        for (const auto& member : members(*procedure, header)) {
            now.emplace(member.tableName, member.recordGuid, member.localVersion);
        }
        if (now.size() != item.members.size()) return false;
        for (const auto& member : item.members) {
            if (!now.contains(Triple{member.tableName, member.recordGuid, member.localVersion})) return false;
        }
    }
    return true;
}

} // namespace valtora
