/*
 * Caches rows of past payouts, branch transfers and invoices that the ERP sends, without
 * overwriting work the terminal still has in hand. Each page runs the same way: read the local
 * rows it may touch, match each change to at most one of them, refuse conflicts by throwing,
 * journal the changes that are skipped, then write, reread and journal the rest. An invoice
 * snapshot first renames lay-bys to their ERP number and then applies headers, lines and payments
 * in that order. Payments also replace the terminal's own mirror rows of debtor receipts, and
 * mirrors the ERP's rows fully cover are deleted at the end.
 */
#include "features/sync/data/sqlite_sync_history.h"

#include "features/sync/data/sync_schema.h"
#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_entity_config.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::identifier;

namespace {

const std::string payoutTable = "pay_out";
const std::string ibtHeaderTable = "ibt_header";
const std::string ibtDetailTable = "ibt_detail";
const std::string invoiceHeaderTable = "invoice_header";
const std::string invoiceDetailTable = "invoice_detail";
const std::string invoicePaymentTable = "invoice_payment";
// The order is relied on: the snapshot applies the tables in this sequence, and a line or payment
// is refused unless its header already exists locally.
const std::vector<std::string> invoiceTables{invoiceHeaderTable, invoiceDetailTable, invoicePaymentTable};

// Spliced into SQL after IN. A row in one of these states holds local work that history must not
// replace.
const char* const workInHandSql = "('PENDING', 'SYNCING', 'FAILED', 'CONFLICT')";

// Throws std::out_of_range for a table that is not listed, so callers check the table name first.
std::string naturalKeyColumn(const std::string& table)
{
    static const std::map<std::string, std::string> keys{
        {payoutTable, "pay_out_no"},
        {ibtHeaderTable, "ibt_no"},
        {ibtDetailTable, "ibt_detail_no"},
        {invoiceHeaderTable, "invoice_no"},
        {invoiceDetailTable, "invoice_det_no"},
        {invoicePaymentTable, "invoice_payment_no"},
    };
    return keys.at(table);
}

std::string trimmedText(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

// A payload value as trimmed text; missing or null is empty.
std::string payloadText(const ordered_json& payload, const char* key)
{
    const auto& value = jsonMember(payload, key);
    if (value.is_null()) return {};
    return trimmedText(jsonText(value));
}

std::string rowText(const sqlite::Row& row, std::string_view column)
{
    return trimmedText(syncsql::textOf(syncsql::column(row, column)).value_or(std::string()));
}

// The text "0" counts as no number at all, the same as empty text.
bool validKey(const std::string& value)
{
    return !value.empty() && value != "0";
}

std::optional<std::int64_t> payloadInt(const ordered_json& payload, const char* key)
{
    return jsonNullableInt(jsonMember(payload, key));
}

// Replaces the value in place if the column is already listed, so a column that came with the
// payload and is then overruled still stands in the list once.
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

// The pointer leads into the list and must not be used after a value has been added or removed.
const sqlite::Value* findValue(const SyncColumnValues& values, std::string_view column)
{
    for (const auto& entry : values) {
        if (entry.first == column) return &entry.second;
    }
    return nullptr;
}

// placeholders(3) gives "?, ?, ?". A count of 0 gives empty text, so callers leave out the
// condition for an empty set.
std::string placeholders(std::size_t count)
{
    std::string marks;
    for (std::size_t i = 0; i < count; ++i)
        marks += i == 0 ? "?" : ", ?";
    return marks;
}

} // namespace

// The rows one page may touch, read once and kept current as rows are written.
struct SqliteSyncHistory::Page {
    std::string table;
    std::string guidColumn;
    std::string keyColumn;
    SyncTableColumns columns;
    // Held by reference: the identity must outlive the page, which lives only as long as the call
    // that builds it.
    const SyncDeviceIdentity& identity;
    std::string runId;
    // Refreshed after each write, so a later change of the same page is matched against what an
    // earlier one stored.
    std::vector<sqlite::Row> candidates;
};

SqliteSyncHistory::SqliteSyncHistory(sqlite::Connection& connection, SqliteSyncJournal& journal,
                                     SqliteSyncInboundStore& inbound, const Clock& clock)
    : connection_(connection), journal_(journal), inbound_(inbound), clockText_(clock)
{
}

namespace {

// All columns of the table's rows whose GUID is one of the changes' or whose natural key is one of
// their valid natural key values: one query for the page.
std::vector<sqlite::Row> readCandidates(sqlite::Connection& connection, const std::string& table,
                                        const std::string& guidColumn, const std::string& keyColumn,
                                        const std::vector<ServerChange>& changes)
{
    sqlite::Params params;
    std::set<std::string> guids;
    std::set<std::string> keys;
    // The sets drop duplicates. GUIDs are trimmed only to test for blank ones and are looked up
    // exactly as sent, whereas natural keys are compared trimmed on both sides.
    for (const auto& change : changes) {
        const std::string guid = trimmedText(change.recordGuid);
        if (!guid.empty()) guids.insert(change.recordGuid);
        const std::string key = payloadText(change.payload, keyColumn.c_str());
        if (validKey(key)) keys.insert(key);
    }
    // With nothing to look for, the WHERE clause would have no condition and the statement would
    // not parse.
    if (guids.empty() && keys.empty()) return {};
    std::string sql = "SELECT * FROM " + identifier(table) + " WHERE ";
    if (!guids.empty()) sql += identifier(guidColumn) + " IN (" + placeholders(guids.size()) + ")";
    if (!keys.empty()) {
        if (!guids.empty()) sql += " OR ";
        sql += "trim(" + identifier(keyColumn) + ") IN (" + placeholders(keys.size()) + ")";
    }
    sql += " ORDER BY \"id\"";
    // The values must be bound in the order in which the marks were written: first all GUIDs, then
    // all keys.
    for (const auto& guid : guids)
        params.emplace_back(guid);
    for (const auto& key : keys)
        params.emplace_back(key);
    return connection.query(sql, params);
}

// The values a history row writes: the payload's keys that are columns of the table, but for id
// and the synchronisation columns, with the GUID column set to the change's GUID.
SyncColumnValues historyValues(const SyncTableColumns& columns, const std::string& guidColumn,
                               const ServerChange& change)
{
    SyncColumnValues values;
    for (const auto& [name, value] : change.payload.items()) {
        if (name == "id" || !columns.has(name) || isSyncColumn(name)) continue;
        values.emplace_back(name,
                            SqliteSyncInboundStore::sqliteValue(value, isJsonTextColumn(name), columns.isBlob(name)));
    }
    // Set after the loop, so the change's own GUID wins over one inside the payload and is present
    // even when the payload has none.
    setValue(values, guidColumn, change.recordGuid);
    return values;
}

std::int64_t rowId(const sqlite::Row& row)
{
    return syncsql::asInt(syncsql::column(row, "id"), 0);
}

// Only a strictly higher local version counts as newer. Local 12 against a change of 11 is kept;
// 12 against 12 is written again, so repeating a download is harmless to the version order. A
// missing local version counts as 0.
bool newerLocalCopy(const sqlite::Row& match, const ServerChange& change)
{
    return syncsql::asInt(syncsql::column(match, "server_version"), 0) > change.serverVersion;
}

} // namespace

// ---- Lenient helpers --------------------------------------------------------------------------

namespace {

// A JSON amount as a number: a number as it stands, a numeric text read; anything else is not one.
double jsonAmount(const ordered_json& value)
{
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return syncsql::asDouble(sqlite::Value(value.get<std::string>()), std::nan("3"));
    return std::nan("3");
}

} // namespace

// Whether a mirror row's stored receipt came without a payment number.
static bool unnumberedDebtorReceipt(const sqlite::Row& local)
{
    // False as well when there is no receipt object at all: only a stored receipt with a blank
    // number qualifies a row for being matched without its payment number.
    const ordered_json metadata = SqliteSyncHistory::debtorReceiptMetadata(syncsql::column(local, "jparams"));
    const auto& receipt = jsonMember(metadata, "debtorPaymentReceipt");
    return receipt.is_object() && payloadText(receipt, "paymentNumber").empty();
}

// A transfer header belongs to both ends: one from branch 2 to branch 5 is in scope for 2 and for
// 5. For the other tables only branch_id counts, and a row without a branch is in no scope.
bool SqliteSyncHistory::branchHistoryInScope(const std::string& table, const sqlite::Row& row, std::int64_t branchId)
{
    if (syncsql::asNullableInt(syncsql::column(row, "branch_id")) == branchId) return true;
    return table == ibtHeaderTable && syncsql::asNullableInt(syncsql::column(row, "branch_to")) == branchId;
}

// Unreadable metadata becomes an empty object, so one damaged row reads as having no mirror flag
// and no receipt instead of stopping the whole page.
ordered_json SqliteSyncHistory::debtorReceiptMetadata(const sqlite::Value& value)
{
    try {
        return syncsql::jsonObject(value);
    } catch (const std::exception&) {
        return ordered_json::object();
    }
}

// Decides whether a payment the ERP sent is the one a local mirror row stands for. The mirror
// flag, the reference and the amount must all agree; after that either pay type and currency
// agree, or both sides are a settlement discount listed in the stored receipt. With toTheCent the
// amounts may differ by one cent.
bool SqliteSyncHistory::matchesDebtorReceiptMirror(const sqlite::Row& local, const ordered_json& payload,
                                                   bool toTheCent)
{
    const ordered_json metadata = debtorReceiptMetadata(syncsql::column(local, "jparams"));
    // Only a JSON true marks a mirror. Rows already taken over by an ERP row carry false and are
    // not matched a second time.
    const auto& mirror = jsonMember(metadata, "debtorReceiptMirror");
    if (!mirror.is_boolean() || !mirror.get<bool>()) return false;
    const std::string reference = rowText(local, "referrence");
    if (reference != payloadText(payload, "referrence")) return false;

    // The fallbacks differ and are no numbers, so that an unreadable amount never compares equal.
    const double localAmount = syncsql::asDouble(syncsql::column(local, "amount"), std::nan("1"));
    const auto& sentAmount = jsonMember(payload, "amount");
    double erpAmount = std::nan("2");
    if (sentAmount.is_number()) {
        erpAmount = sentAmount.get<double>();
    } else if (sentAmount.is_string()) {
        erpAmount = syncsql::asDouble(sqlite::Value(sentAmount.get<std::string>()), std::nan("2"));
    }
    // Both tests are written as a negated match, because a comparison with an unreadable amount is
    // false and must end in a refusal.
    if (toTheCent) {
        // Compared in whole cents: 19.99 against 20.00 is 1999 against 2000 and passes, 19.98
        // against 20.00 does not.
        if (!(std::fabs(std::round(localAmount * 100) - std::round(erpAmount * 100)) <= 1)) return false;
    } else if (!(localAmount == erpAmount)) {
        return false;
    }

    // Both local ids must be present, since two missing values would otherwise compare equal and
    // count as agreement.
    const auto localPayType = syncsql::asNullableInt(syncsql::column(local, "pay_type_id"));
    const auto localCurrency = syncsql::asNullableInt(syncsql::column(local, "curr_code_id"));
    if (localPayType && localCurrency && localPayType == payloadInt(payload, "pay_type_id") &&
        localCurrency == payloadInt(payload, "curr_code_id"))
        return true;

    // Otherwise only as a settlement discount the stored receipt lists.
    const auto upper = [](const std::string& text) { return QString::fromStdString(text).toUpper().toStdString(); };
    // From here on, differing type or currency ids are accepted only for the pay type SD on both
    // sides, in upper or lower case.
    if (upper(rowText(local, "pay_type")) != "SD" || upper(payloadText(payload, "pay_type")) != "SD") return false;
    const auto& payments = jsonMember(jsonMember(metadata, "debtorPaymentReceipt"), "payments");
    if (!payments.is_array()) return false;
    for (const auto& entry : payments) {
        const auto& discount = jsonMember(entry, "settlementDiscount");
        if (!discount.is_boolean() || !discount.get<bool>()) continue;
        if (upper(payloadText(entry, "payType")) != "SD") continue;
        if (!localPayType || !localCurrency) continue;
        // The receipt entry is compared with the local row, not with the payload: it has to prove
        // that this mirror row was made from a discount entry with the same type, currency and
        // reference.
        if (payloadInt(entry, "payTypeId") != localPayType || payloadInt(entry, "currCodeId") != localCurrency)
            continue;
        if (payloadText(entry, "reference") != reference) continue;
        return true;
    }
    return false;
}

// ---- Payout and transfer history --------------------------------------------------------------

void SqliteSyncHistory::applyBranchHistoryPage(const std::string& table, const SyncChangePage& page,
                                               const SyncDeviceIdentity& identity,
                                               const std::optional<std::string>& runId)
{
    if (table != payoutTable && table != ibtHeaderTable && table != ibtDetailTable)
        throw SyncStateError("Branch history is unavailable for " + table + ".");
    // An empty page returns before a transaction is opened.
    if (page.changes.empty()) return;
    // Without a run id one is made from the device and the clock, so the page's journal entries
    // share it. The milliseconds are multiplied by 1000: 1700000000123 becomes 1700000000123000.
    const std::string run = runId.value_or("branch-history-" + identity.deviceId + "-" +
                                           std::to_string(clockText_.clock().nowUtc().toMSecsSinceEpoch() * 1000));
    // One transaction covers the reads and all writes of the page, so a change that throws also
    // undoes the changes applied before it.
    connection_.immediateTransaction([&] {
        Page state{table,
                   std::string(findSyncEntityConfig(table)->guidColumn),
                   naturalKeyColumn(table),
                   SyncSchema::tableColumns(connection_, table),
                   identity,
                   run,
                   {}};
        // Transfers on which the terminal has work in hand, by number, before anything is written.
        std::set<std::string> protectedNumbers;
        // Work on a header or on any line protects the whole transfer. The last part of the union
        // reaches the number through the header id, which also covers a line whose own number is
        // blank or differs. Payouts have no parts and are checked by their own row later.
        if (table != payoutTable) {
            const std::string work = workInHandSql;
            for (const auto& row : connection_.query(
                     "SELECT \"ibt_no\" FROM \"ibt_header\" WHERE \"sync_status\" IN " + work +
                     " UNION SELECT \"ibt_no\" FROM \"ibt_detail\" WHERE \"sync_status\" IN " + work +
                     " UNION SELECT h.\"ibt_no\" FROM \"ibt_detail\" d JOIN \"ibt_header\" h ON h.\"id\" = "
                     "d.\"ibt_header_id\" WHERE d.\"sync_status\" IN " +
                     work)) {
                const std::string number = rowText(row, "ibt_no");
                if (!number.empty()) protectedNumbers.insert(number);
            }
        }
        // Must come before the first change is applied, because matching looks only at these rows
        // and at the rows the loop writes itself.
        state.candidates = readCandidates(connection_, table, state.guidColumn, state.keyColumn, page.changes);
        for (const auto& change : page.changes)
            applyBranchChange(state, change, protectedNumbers);
    });
}

// Applies one payout or transfer change in three stages: checks that throw and so abandon the
// page, conditions that skip the change with a journal entry, and finally the write. The checks
// come first, so a row of a foreign branch or with a conflicting identity is an error even if it
// would have been skipped.
void SqliteSyncHistory::applyBranchChange(Page& page, const ServerChange& change,
                                          const std::set<std::string>& protectedNumbers)
{
    const std::string& table = page.table;
    if (change.tableName != table || trimmedText(change.recordGuid).empty())
        throw SyncStateError("The API returned an invalid branch history row.");
    const std::string key = payloadText(change.payload, page.keyColumn.c_str());
    if (!validKey(key)) throw SyncStateError("Branch history requires a valid " + page.keyColumn + ".");

    // A row matches by exact GUID or by trimmed number. Positions are collected instead of
    // pointers, since the list can grow when a change is inserted.
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < page.candidates.size(); ++i) {
        const auto& row = page.candidates[i];
        if (syncsql::column(row, page.guidColumn).toText() == std::optional<std::string>(change.recordGuid) ||
            rowText(row, page.keyColumn) == key)
            matches.push_back(i);
    }
    // If the GUID finds row 4 and the number finds row 9, there are two matches and neither may be
    // overwritten. A single match by GUID under another number is refused too, as it would
    // renumber a local document.
    if (matches.size() > 1 || (matches.size() == 1 && rowText(page.candidates[matches[0]], page.keyColumn) != key))
        throw SyncStateError("Branch history has conflicting local identities.");
    const sqlite::Row* match = matches.empty() ? nullptr : &page.candidates[matches[0]];

    std::string owner;
    std::optional<sqlite::Row> header;
    if (table == ibtDetailTable) {
        owner = payloadText(change.payload, "ibt_no");
        if (!validKey(owner)) throw SyncStateError("IBT history requires its owning transfer number.");
        // LIMIT 2 is enough to tell one header from none or several; a line is attached only when
        // the header is unambiguous.
        const auto headers =
            connection_.query("SELECT * FROM \"ibt_header\" WHERE trim(\"ibt_no\") = ? LIMIT 2", {owner});
        if (headers.size() != 1) throw SyncStateError("The IBT header must download before its lines.");
        header = headers.front();
        const auto headerBranch = syncsql::asNullableInt(syncsql::column(*header, "branch_id"));
        const auto headerTo = syncsql::asNullableInt(syncsql::column(*header, "branch_to"));
        const auto sentBranch = payloadInt(change.payload, "branch_id");
        const auto sentTo = payloadInt(change.payload, "branch_to");
        const auto headerId = rowId(*header);
        // The transfer must start or end at this branch. Branches the line itself carries are
        // optional, but when sent they have to agree with the header's.
        bool conflicting = headerBranch != page.identity.branchId && headerTo != page.identity.branchId;
        if (sentBranch && sentBranch != headerBranch) conflicting = true;
        if (sentTo && sentTo != headerTo) conflicting = true;
        // An existing line may not move to another transfer. A missing header id is tolerated and
        // gets filled in below.
        if (match) {
            const auto matchHeader = syncsql::asNullableInt(syncsql::column(*match, "ibt_header_id"));
            if (rowText(*match, "ibt_no") != owner || (matchHeader && *matchHeader != headerId)) conflicting = true;
        }
        if (conflicting) throw SyncStateError("IBT history has a conflicting branch or owner.");
    } else {
        owner = key;
        // A payload without a branch never equals the identity's branch, so it is refused as
        // foreign.
        const bool sentInScope =
            payloadInt(change.payload, "branch_id") == page.identity.branchId ||
            (table == ibtHeaderTable && payloadInt(change.payload, "branch_to") == page.identity.branchId);
        if (!sentInScope || (match && !branchHistoryInScope(table, *match, page.identity.branchId)))
            throw SyncStateError("Branch history belongs to another branch.");
    }

    // A skipped change is still journaled, with the local row's id when there is one.
    const auto journalSkip = [&](const std::string& message) {
        journal_.recordInboundChange(change, page.identity, message, page.runId, SyncLogStatus::skipped,
                                     match ? std::optional<std::int64_t>(rowId(*match)) : std::nullopt);
    };
    // A payout is protected in every state but SYNCED, including an unset one. Transfers use the
    // numbers gathered before the page was written, so writing a header does not alter the
    // protection of its lines.
    const bool isProtected = table == payoutTable ? match && syncsql::column(*match, "sync_status").toText() !=
                                                                 std::optional<std::string>("SYNCED")
                                                  : protectedNumbers.contains(owner);
    if (isProtected) return journalSkip("Branch history skipped to preserve local work.");
    if (match && newerLocalCopy(*match, change))
        return journalSkip("Branch history skipped because the local cache is newer.");
    // After this return a removal has a local row, which the deleted_at step below relies on when
    // it dereferences the match.
    if (!match && change.operation == SyncOperation::remove)
        return journalSkip("Historical delete skipped because the local row was absent.");

    SyncColumnValues values = historyValues(page.columns, page.guidColumn, change);
    // The trimmed number is stored, so later lookups by number meet the same text they compare
    // with.
    setValue(values, page.keyColumn, key);
    // A removal marks the row and does not delete it. A deletion time already present is kept, so
    // repeating the removal does not move it.
    if (change.operation == SyncOperation::remove && page.columns.has("deleted_at")) {
        const auto& kept = syncsql::column(*match, "deleted_at");
        setValue(values, "deleted_at", kept.isNull() ? sqlite::Value(clockText_.isoNow()) : kept);
    }
    // The local header decides the link and the branches. The payload's header id cannot be used,
    // because ids are local to each database; the line gets the id of the header found here.
    if (header) {
        setValue(values, "ibt_no", syncsql::column(*header, "ibt_no"));
        setValue(values, "ibt_header_id", static_cast<long long>(rowId(*header)));
        setValue(values, "branch_id", syncsql::column(*header, "branch_id"));
        setValue(values, "branch_to", syncsql::column(*header, "branch_to"));
        // A null creation time is taken out of the list, so that it is not handed on as a value to
        // write.
        if (const auto* created = findValue(values, "created_at"); created && created->isNull())
            removeValue(values, "created_at");
    }
    // A confirmation made here is not undone by an older view from the ERP. A line's local
    // confirmation date stays as well, unless the ERP sends the line as confirmed and with a date:
    // confirmed without a date keeps the local one.
    if (table != payoutTable && match && syncsql::asBool(syncsql::column(*match, "confirmed"))) {
        setValue(values, "confirmed", 1);
        if (table == ibtDetailTable && !syncsql::isBlank(syncsql::column(*match, "date_confirmed"))) {
            const bool erpDated = syncsql::asBool(sqlite::Value(jsonText(jsonMember(change.payload, "confirmed")))) &&
                                  !payloadText(change.payload, "date_confirmed").empty();
            if (!erpDated) setValue(values, "date_confirmed", syncsql::column(*match, "date_confirmed"));
        }
    }

    const std::optional<std::int64_t> localId = match ? std::optional<std::int64_t>(rowId(*match)) : std::nullopt;
    inbound_.writeSyncedInboundPayload(table, std::move(values), change, localId);
    // For an insert, the id is the connection's last one, so no other insert may come between the
    // write and this line.
    const std::int64_t written = localId ? *localId : connection_.lastInsertRowId();
    auto fresh = connection_.query("SELECT * FROM " + identifier(table) + " WHERE \"id\" = ?",
                                   {static_cast<long long>(written)});
    // The match is replaced in place and a new row appended. Appending can move the list's
    // storage, but happens only when there is no match pointer into it.
    if (match) {
        page.candidates[matches[0]] = fresh.front();
    } else {
        page.candidates.push_back(fresh.front());
    }
    journal_.recordInboundChange(change, page.identity, "Cached historical branch row.", page.runId,
                                 SyncLogStatus::success, written);
}

// ---- Invoice history --------------------------------------------------------------------------

void SqliteSyncHistory::applyInvoiceHistorySnapshot(const SyncInvoiceHistory& changes,
                                                    const std::set<std::string>& invoiceNumbers,
                                                    const SyncDeviceIdentity& identity, const std::string& runId)
{
    // All three tables must be present and no others. Lines and payments may be empty, as an
    // invoice can lack them, but without a header there is nothing to attach rows to.
    bool complete = changes.size() == invoiceTables.size();
    for (const auto& table : invoiceTables)
        complete = complete && changes.contains(table);
    if (!complete || changes.at(invoiceHeaderTable).empty())
        throw SyncStateError("The selected invoice snapshot is incomplete.");

    // Renaming and all three pages share one transaction, so a failure in the payments also takes
    // back a renamed header and its deleted lines.
    connection_.immediateTransaction([&] {
        // Every row is checked before the first write: it must be filed under its own table and
        // belong to one of the requested invoices.
        for (const auto& [table, rows] : changes) {
            for (const auto& change : rows) {
                if (change.tableName != table || !invoiceNumbers.contains(payloadText(change.payload, "invoice_no")))
                    throw SyncStateError("The invoice snapshot contains unrelated rows.");
            }
        }
        // Renaming has to come first. The header page refuses a row whose GUID matches under a
        // different number, which is exactly the state of a lay-by that still has its local
        // number.
        for (const auto& change : changes.at(invoiceHeaderTable))
            renameLayby(change, changes, identity);
        for (const auto& table : invoiceTables)
            applyInvoiceHistoryPage(table, changes.at(table), identity, runId);
    });
}

// Prepares the local side of one invoice for its ERP header. It is run for each header, not only
// for lay-bys: it refuses foreign branches, ambiguous identities and open local work, and changes
// something only when the local number differs from the ERP's.
void SqliteSyncHistory::renameLayby(const ServerChange& change, const SyncInvoiceHistory& changes,
                                    const SyncDeviceIdentity& identity)
{
    if (payloadInt(change.payload, "branch_id") != identity.branchId)
        throw SyncStateError("The invoice snapshot belongs to another branch.");
    const std::string erpNumber = payloadText(change.payload, "invoice_no");
    const std::string transactionUuid = payloadText(change.payload, "transaction_uuid");

    std::string sql = "SELECT \"id\", \"invoice_no\", \"type\", \"branch_id\", \"transaction_uuid\" FROM "
                      "\"invoice_header\" WHERE \"invoice_no\" = ?1 OR \"guid_invoice_header\" = ?2";
    sqlite::Params params{erpNumber, change.recordGuid};
    // The transaction id joins the search only when it was sent; an empty one could match
    // unrelated headers with an empty id. The third mark and its value are added together.
    if (!transactionUuid.empty()) {
        sql += " OR \"transaction_uuid\" = ?3";
        params.emplace_back(transactionUuid);
    }
    const auto headers = connection_.query(sql + " LIMIT 2", params);
    // Number, GUID and transaction id must all lead to the same header. LIMIT 2 is enough to
    // notice a second one.
    if (headers.size() > 1 || (headers.size() == 1 && syncsql::asNullableInt(syncsql::column(
                                                          headers.front(), "branch_id")) != identity.branchId))
        throw SyncStateError("The invoice snapshot has conflicting identities.");
    const std::string localNumber = headers.empty() ? std::string() : rowText(headers.front(), "invoice_no");

    // Open work under either number, in any of the three tables, stops the snapshot. This is
    // stricter than the page, which skips protected invoices, because a rename deletes local lines
    // and payments.
    for (const auto& table : invoiceTables) {
        const auto open = connection_.query("SELECT 1 FROM " + identifier(table) +
                                                " WHERE \"invoice_no\" IN (?1, ?2) AND \"sync_status\" <> 'SYNCED' "
                                                "LIMIT 1",
                                            {erpNumber, headers.empty() ? erpNumber : localNumber});
        if (!open.empty()) throw SyncStateError("The invoice still has pending local work.");
    }
    // No local copy, or one that already has the ERP's number, needs no rename. Running the same
    // snapshot again ends here.
    if (headers.empty() || localNumber == erpNumber) return;

    const auto& local = headers.front();
    // A differing number is accepted only for a lay-by whose transaction id equals the one sent. A
    // match by GUID alone is not enough, and a removal never renames.
    if (rowText(local, "type") != "LBY" || transactionUuid.empty() ||
        transactionUuid != rowText(local, "transaction_uuid") || change.operation == SyncOperation::remove)
        throw SyncStateError("ERP has not identified the original local layby.");

    // The ERP's lines and payments replace the local ones in this same transaction; a download
    // that brings none of a table the lay-by has rows of would leave a header without them.
    for (const auto& table : {invoiceDetailTable, invoicePaymentTable}) {
        const auto& brought = changes.at(table);
        const bool erpRows = std::any_of(brought.begin(), brought.end(), [&](const ServerChange& row) {
            return payloadText(row.payload, "invoice_no") == erpNumber;
        });
        // One ERP row under the new number is enough to let the local rows of that table go.
        // Without any, the rename goes on only if the lay-by has no rows in that table.
        if (erpRows) continue;
        const auto localRows = connection_.query(
            "SELECT 1 FROM " + identifier(table) + " WHERE \"invoice_no\" = ? LIMIT 1", {localNumber});
        if (!localRows.empty()) throw SyncStateError("The selected invoice snapshot is incomplete.");
    }

    // The local rows are deleted under the old number before the header changes, as nothing would
    // lead to them afterwards. The header keeps its id: a lay-by 7001 that becomes 20417 is still
    // the same row.
    connection_.execute("DELETE FROM \"invoice_detail\" WHERE \"invoice_no\" = ?", {localNumber});
    connection_.execute("DELETE FROM \"invoice_payment\" WHERE \"invoice_no\" = ?", {localNumber});
    connection_.execute("UPDATE \"invoice_header\" SET \"invoice_no\" = ?, \"last_modified_source\" = 'SYNC' "
                        "WHERE \"id\" = ?",
                        {erpNumber, syncsql::column(local, "id")});
    // The hook, if one is set, runs inside the transaction, so an exception from it also undoes
    // the rename.
    if (afterRename_) afterRename_();
}

// Applies the changes of one invoice table; the transaction is the caller's. Headers and lines are
// matched by GUID or by number within the invoice. Payments are matched by GUID, then by an exact
// mirror row, then by the closest mirror row within a cent. After the payments, mirrors that have
// become superfluous are removed.
void SqliteSyncHistory::applyInvoiceHistoryPage(const std::string& table, const std::vector<ServerChange>& changes,
                                                const SyncDeviceIdentity& identity, const std::string& runId)
{
    if (std::find(invoiceTables.begin(), invoiceTables.end(), table) == invoiceTables.end())
        throw SyncStateError("Invoice history is unavailable for " + table + ".");
    if (changes.empty()) return;

    Page page{table,
              std::string(findSyncEntityConfig(table)->guidColumn),
              naturalKeyColumn(table),
              SyncSchema::tableColumns(connection_, table),
              identity,
              runId,
              {}};
    // Work on any part protects the whole invoice: a single PENDING payment also keeps the header
    // and the lines from being replaced.
    std::set<std::string> protectedNumbers;
    const std::string work = workInHandSql;
    for (const auto& row :
         connection_.query("SELECT \"invoice_no\" FROM \"invoice_header\" WHERE \"sync_status\" IN " + work +
                           " UNION SELECT \"invoice_no\" FROM \"invoice_detail\" WHERE \"sync_status\" IN " + work +
                           " UNION SELECT \"invoice_no\" FROM \"invoice_payment\" WHERE \"sync_status\" IN " + work)) {
        const std::string number = rowText(row, "invoice_no");
        if (!number.empty()) protectedNumbers.insert(number);
    }
    // For payments this finds rows by GUID or payment number only; mirrors recorded under another
    // number are added next.
    page.candidates = readCandidates(connection_, table, page.guidColumn, page.keyColumn, changes);
    const bool isPayment = table == invoicePaymentTable;
    if (isPayment) {
        // The mirror rows of the page's invoices, also those under a number the ERP does not know.
        std::set<std::int64_t> known;
        for (const auto& row : page.candidates)
            known.insert(rowId(row));
        std::set<std::string> numbers;
        for (const auto& change : changes)
            numbers.insert(payloadText(change.payload, "invoice_no"));
        // The validity test comes before the extraction because json_extract raises an error on
        // malformed text. JSON true is extracted as 1, and IS 1 makes a missing flag false instead
        // of null.
        for (const auto& number : numbers) {
            for (auto& row : connection_.query(
                     "SELECT * FROM \"invoice_payment\" WHERE \"invoice_no\" = ? AND \"deleted_at\" IS NULL AND "
                     "(CASE WHEN json_valid(\"jparams\") THEN json_extract(\"jparams\", '$.debtorReceiptMirror') END) "
                     "IS 1 ORDER BY \"id\"",
                     {number})) {
                // The set of known ids keeps a mirror that was already found by its number from
                // entering the list twice, which would offer the same row for matching under two
                // positions.
                if (known.insert(rowId(row)).second) page.candidates.push_back(std::move(row));
            }
        }
    }

    for (const auto& change : changes) {
        if (change.tableName != table || trimmedText(change.recordGuid).empty())
            throw SyncStateError("The API returned an invalid invoice history row.");
        const std::string number = payloadText(change.payload, "invoice_no");
        if (!validKey(number)) throw SyncStateError("Invoice history requires a valid invoice number.");
        // A header must name this branch. Lines and payments may leave it out, but a branch they
        // do send has to agree.
        const auto& sentBranch = jsonMember(change.payload, "branch_id");
        if ((table == invoiceHeaderTable || !sentBranch.is_null()) && jsonNullableInt(sentBranch) != identity.branchId)
            throw SyncStateError("Invoice history belongs to another branch.");

        // The local header is checked again for each change, because headers are looked up by
        // number and a number held by another branch must not collect this invoice's rows.
        const auto headers = connection_.query(
            "SELECT \"branch_id\" FROM \"invoice_header\" WHERE \"invoice_no\" = ? LIMIT 2", {number});
        if (headers.size() > 1 || (headers.size() == 1 && syncsql::asNullableInt(syncsql::column(
                                                              headers.front(), "branch_id")) != identity.branchId))
            throw SyncStateError("The local invoice number has a conflicting branch.");
        if (table != invoiceHeaderTable && headers.size() != 1)
            throw SyncStateError("The invoice header must download before its rows.");

        const std::string key = payloadText(change.payload, page.keyColumn.c_str());
        std::vector<std::size_t> matches;
        for (std::size_t i = 0; i < page.candidates.size(); ++i) {
            const auto& row = page.candidates[i];
            // The key counts only within the same invoice and not for payments: several payment
            // rows can carry one payment number, so the number does not single out a row.
            const bool byGuid =
                syncsql::column(row, page.guidColumn).toText() == std::optional<std::string>(change.recordGuid);
            const bool byKey = !isPayment && validKey(key) && rowText(row, page.keyColumn) == key &&
                               rowText(row, "invoice_no") == number;
            if (byGuid || byKey) matches.push_back(i);
        }
        // An ERP payment seen for the first time takes over the mirror row with the same number,
        // invoice and exact amount. The first in list order is taken; if two equal mirrors exist,
        // the next equal ERP row takes the second, since the first has lost its flag by then.
        if (isPayment && matches.empty() && validKey(key)) {
            for (std::size_t i = 0; i < page.candidates.size(); ++i) {
                const auto& row = page.candidates[i];
                if (rowText(row, page.keyColumn) == key && rowText(row, "invoice_no") == number &&
                    matchesDebtorReceiptMirror(row, change.payload)) {
                    matches.push_back(i);
                    break;
                }
            }
        }
        if (isPayment && matches.empty() && validKey(key)) {
            // A mirror row the exact rule missed: one of a receipt that came without a payment
            // number (recorded under a number of the terminal's making, which the ERP's row never
            // carries), or one the ERP rounded the other way in the last cent. Taken over by
            // invoice, reference, pay type and amount to within a cent, the closest amount first.
            std::optional<std::size_t> best;
            double bestGap = 0;
            for (std::size_t i = 0; i < page.candidates.size(); ++i) {
                const auto& row = page.candidates[i];
                if (rowText(row, "invoice_no") != number || !matchesDebtorReceiptMirror(row, change.payload, true))
                    continue;
                // Another payment number is acceptable only for a receipt that came without one. A
                // mirror with a known, different number belongs to another payment even if the
                // amount agrees.
                if (rowText(row, page.keyColumn) != key && !unnumberedDebtorReceipt(row)) continue;
                const double gap = std::fabs(syncsql::asDouble(syncsql::column(row, "amount"), 0) -
                                             jsonAmount(jsonMember(change.payload, "amount")));
                // With 50.00 sent and mirrors of 50.01 and 50.00, the second replaces the first as
                // best. On an equal gap the earlier row stays.
                if (!best || gap < bestGap) {
                    best = i;
                    bestGap = gap;
                }
            }
            if (best) matches.push_back(*best);
        }
        // A GUID found under another invoice number is refused; a legitimate renumbering has
        // already been done by the rename.
        if (matches.size() > 1 || (matches.size() == 1 && rowText(page.candidates[matches[0]], "invoice_no") != number))
            throw SyncStateError("Invoice history has conflicting local identities.");
        const sqlite::Row* match = matches.empty() ? nullptr : &page.candidates[matches[0]];

        const auto journalSkip = [&](const std::string& message) {
            journal_.recordInboundChange(change, identity, message, runId, SyncLogStatus::skipped,
                                         match ? std::optional<std::int64_t>(rowId(*match)) : std::nullopt);
        };
        // Protection is tested before versions and removals, so open work on the invoice is the
        // reason that gets journaled whenever it applies.
        if (protectedNumbers.contains(number)) {
            journalSkip("Invoice history skipped to preserve local invoice work.");
            continue;
        }
        if (match && newerLocalCopy(*match, change)) {
            journalSkip("Invoice history skipped because the local cache is newer.");
            continue;
        }
        // From here on a removal has a matched row, so the dereference in the deletion step holds.
        if (!match && change.operation == SyncOperation::remove) {
            journalSkip("Historical delete skipped because the local row was absent.");
            continue;
        }

        SyncColumnValues values = historyValues(page.columns, page.guidColumn, change);
        // The row stays and is marked as deleted, with the first deletion time kept on repeats.
        if (change.operation == SyncOperation::remove && page.columns.has("deleted_at")) {
            const auto& kept = syncsql::column(*match, "deleted_at");
            setValue(values, "deleted_at", kept.isNull() ? sqlite::Value(clockText_.isoNow()) : kept);
        }
        setValue(values, "invoice_no", number);
        // Whatever header id the payload carried is cleared. Rows are tied to their invoice by
        // invoice_no throughout this code, and a foreign id would point at an unrelated local
        // header.
        if (table != invoiceHeaderTable && page.columns.has("invoice_header_id"))
            setValue(values, "invoice_header_id", sqlite::Value());
        if (isPayment && match && page.columns.has("jparams")) {
            const ordered_json local = debtorReceiptMetadata(syncsql::column(*match, "jparams"));
            const auto& mirror = jsonMember(local, "debtorReceiptMirror");
            // Rows that neither are mirrors nor hold a stored receipt simply take the ERP's
            // jparams.
            if ((mirror.is_boolean() && mirror.get<bool>()) || local.contains("debtorPaymentReceipt")) {
                // Starts from the local metadata and lays the ERP's keys over it, so local keys
                // the ERP does not send survive. The transactionUuid among them later lets the
                // remaining mirrors of the same payment find their ERP number.
                ordered_json merged = local;
                const auto& erp = jsonMember(change.payload, "jparams");
                ordered_json erpObject = erp;
                // The ERP's jparams may come as an object or as JSON text; anything that is not an
                // object adds nothing.
                if (erp.is_string()) erpObject = parseOrderedJson(erp.get<std::string>());
                if (erpObject.is_object()) {
                    for (const auto& [name, value] : erpObject.items())
                        merged[name] = value;
                }
                // Put back after the merge, so the receipt stored on the terminal wins over one of
                // the same name from the ERP.
                if (local.contains("debtorPaymentReceipt"))
                    merged["debtorPaymentReceipt"] = local["debtorPaymentReceipt"];
                // The row now stands for the ERP's payment. With the flag off it is no longer
                // offered for matching, nor deleted as covered, and its amount counts on the ERP's
                // side.
                merged["debtorReceiptMirror"] = false;
                setValue(values, "jparams", compactJson(merged));
            }
        }
        // A header without a transaction id keeps the local one, or takes its own GUID if there is
        // none, so an already known id is not blanked by the download.
        if (table == invoiceHeaderTable && page.columns.has("transaction_uuid")) {
            const auto* sent = findValue(values, "transaction_uuid");
            if (!sent || syncsql::isBlank(*sent)) {
                const std::string kept = match ? rowText(*match, "transaction_uuid") : std::string();
                setValue(values, "transaction_uuid", kept.empty() ? change.recordGuid : kept);
            }
        }

        const std::optional<std::int64_t> localId = match ? std::optional<std::int64_t>(rowId(*match)) : std::nullopt;
        inbound_.writeSyncedInboundPayload(table, std::move(values), change, localId);
        // Read directly after the write, while the last inserted id is still that of this row.
        const std::int64_t written = localId ? *localId : connection_.lastInsertRowId();
        auto fresh = connection_.query("SELECT * FROM " + identifier(table) + " WHERE \"id\" = ?",
                                       {static_cast<long long>(written)});
        if (match) {
            // The reread row replaces the old copy, so a mirror that was just taken over shows its
            // cleared flag to the next change.
            page.candidates[matches[0]] = fresh.front();
        } else {
            page.candidates.push_back(fresh.front());
        }
        journal_.recordInboundChange(change, identity, "Cached historical invoice row.", runId, SyncLogStatus::success,
                                     written);
    }
    // Done once after the loop, because the comparison needs all payments of the page to be
    // stored.
    if (isPayment) {
        std::set<std::string> numbers;
        for (const auto& change : changes)
            numbers.insert(payloadText(change.payload, "invoice_no"));
        removeCoveredMirrors(numbers);
    }
}

// Deletes mirror rows whose receipt the ERP's own payments on the same invoice now account for.
// The comparison is by total, since the ERP may split a payment into rows differently from the
// terminal. In doubt the mirror stays: without an ERP number, a list of payments or an allocation
// to the invoice, nothing is deleted.
void SqliteSyncHistory::removeCoveredMirrors(const std::set<std::string>& invoiceNumbers)
{
    // Used as it stands for mirrors and after NOT for the ERP's rows. IS gives 0 and not null for
    // a missing flag or unreadable jparams, so such rows count as the ERP's when negated.
    constexpr const char* mirrorTest =
        "(CASE WHEN json_valid(\"jparams\") THEN json_extract(\"jparams\", '$.debtorReceiptMirror') END) IS 1";
    for (const auto& number : invoiceNumbers) {
        const auto mirrors =
            connection_.query(std::string("SELECT \"id\", \"invoice_payment_no\", \"jparams\" FROM \"invoice_payment\" "
                                          "WHERE \"invoice_no\" = ? AND \"deleted_at\" IS NULL AND ") +
                                  mirrorTest,
                              {number});
        for (const auto& mirror : mirrors) {
            const ordered_json metadata = debtorReceiptMetadata(syncsql::column(mirror, "jparams"));
            const auto& receipt = jsonMember(metadata, "debtorPaymentReceipt");
            // The ERP's number of the payment: the receipt's, or, for a receipt that came without
            // one, the number the ERP's rows gave the mirror rows of the payment they took over.
            std::string erpNumber = payloadText(receipt, "paymentNumber");
            const std::string transactionUuid = payloadText(metadata, "transactionUuid");
            // Rows taken over keep the transactionUuid in their merged jparams and carry the ERP's
            // payment number, so one of them is enough to learn the number for the mirrors left
            // over.
            if (erpNumber.empty() && !transactionUuid.empty()) {
                const auto taken = connection_.query(
                    std::string("SELECT \"invoice_payment_no\" FROM \"invoice_payment\" WHERE \"deleted_at\" IS NULL "
                                "AND (CASE WHEN json_valid(\"jparams\") THEN json_extract(\"jparams\", "
                                "'$.transactionUuid') END) = ? AND NOT ") +
                        mirrorTest + " LIMIT 1",
                    {transactionUuid});
                if (!taken.empty()) erpNumber = rowText(taken.front(), "invoice_payment_no");
            }
            // Without a number there are no ERP rows to compare with, and the mirror remains for a
            // later download.
            if (erpNumber.empty()) continue;

            // What the receipt allocated to the invoice, in cents, and how many allocations: each
            // may have been rounded the other way by a cent.
            double allocatedCents = 0;
            int allocations = 0;
            const auto& lines = jsonMember(receipt, "payments");
            if (!lines.is_array()) continue;
            for (const auto& line : lines) {
                const auto& parts = jsonMember(line, "allocations");
                if (!parts.is_array()) continue;
                for (const auto& part : parts) {
                    // A receipt can pay several invoices. Only its parts for this one are added,
                    // over all its payment lines.
                    if (payloadText(part, "invoiceNo") != number) continue;
                    // Each part is rounded to cents before adding, so the sum has no binary
                    // fractions: 33.33 and 66.67 give 3333 + 6667 = 10000.
                    allocatedCents += std::round(jsonAmount(jsonMember(part, "allocatedAmount")) * 100);
                    ++allocations;
                }
            }
            // Without this, a receipt that allocates nothing here would compare 0 with 0 and count
            // as covered.
            if (allocations == 0) continue;
            double erpCents = 0;
            for (const auto& row : connection_.query(
                     std::string("SELECT \"amount\" FROM \"invoice_payment\" WHERE \"invoice_no\" = ? AND "
                                 "\"invoice_payment_no\" = ? AND \"deleted_at\" IS NULL AND NOT ") +
                         mirrorTest,
                     {number, erpNumber}))
                erpCents += std::round(syncsql::asDouble(syncsql::column(row, "amount"), 0) * 100);
            // One cent of tolerance for each allocation. With two allocations totalling 10000
            // cents, ERP rows of 10001 cover the mirror and it is deleted; if only 3333 have
            // arrived, the gap is 6667 and the mirror stays.
            if (std::fabs(erpCents - allocatedCents) > allocations) continue;
            // The row is really deleted and not marked, unlike a removal the ERP sends.
            connection_.execute("DELETE FROM \"invoice_payment\" WHERE \"id\" = ?", {syncsql::column(mirror, "id")});
        }
    }
}

// ---- Lay-by renames ---------------------------------------------------------------------------

std::set<std::string> SqliteSyncHistory::pendingLaybyInvoiceRenames(const SyncDeviceIdentity& identity)
{
    // It runs in every synchronisation over the whole journal of acknowledged lay-bys: SQLite reads
    // the stored acknowledgements (its JSON functions, on text the journal keeps valid), and only a
    // procedure result held as JSON text is parsed here.
    std::set<std::string> numbers;
    // Lists the ERP numbers of this branch's synchronised lay-bys whose local header still has
    // another number. The candidates come from successful outbound journal entries whose stored
    // response says SYNCED. A lay-by can have several such entries, and the set reports its number
    // once.
    auto statement = connection_.prepare(
        "SELECT h.\"invoice_no\", json_type(l.\"response_payload\", '$.procedureResult'), "
        "json_extract(l.\"response_payload\", '$.procedureResult.type'), "
        "json_extract(l.\"response_payload\", '$.procedureResult.invoice_no'), "
        "json_extract(l.\"response_payload\", '$.procedureResult') "
        "FROM \"invoice_header\" h JOIN \"sync_log\" l "
        "ON l.\"table_name\" = 'invoice_header' AND l.\"record_guid\" = h.\"guid_invoice_header\" "
        "AND l.\"direction\" = 'OUTBOUND' AND l.\"status\" = 'SUCCESS' AND l.\"response_payload\" IS NOT NULL "
        "WHERE h.\"branch_id\" = ? AND h.\"type\" = 'LBY' AND h.\"sync_status\" = 'SYNCED' "
        "AND json_valid(l.\"response_payload\") AND json_type(l.\"response_payload\") = 'object' "
        "AND json_extract(l.\"response_payload\", '$.status') = 'SYNCED'");
    statement.bind(1, static_cast<long long>(identity.branchId));
    while (statement.step()) {
        // The procedure result may be a nested object, read by SQLite, or JSON text, parsed below.
        // With any other kind, or none, the entry says nothing about a rename.
        const auto kind = statement.column(1).toText();
        sqlite::Value type;
        sqlite::Value erpValue;
        if (kind == std::optional<std::string>("object")) {
            type = statement.column(2);
            erpValue = statement.column(3);
        } else if (kind == std::optional<std::string>("text")) {
            // A procedure result kept as JSON text.
            ordered_json result;
            try {
                result = syncsql::jsonObject(statement.column(4));
            } catch (const std::exception&) {
                // An unreadable result drops only this entry; the other lay-bys are still looked
                // at.
                continue;
            }
            const auto& sentType = jsonMember(result, "type");
            // A type that is not text leaves the value unset, and the entry falls out at the
            // comparison with LBY.
            if (sentType.is_string()) type = sentType.get<std::string>();
            const auto& sentNumber = jsonMember(result, "invoice_no");
            if (!sentNumber.is_null()) erpValue = jsonText(sentNumber);
        } else {
            continue;
        }
        if (type.toText() != std::optional<std::string>("LBY")) continue;
        const std::string erpNumber = trimmedText(syncsql::textOf(erpValue).value_or(std::string()));
        const std::string localNumber = trimmedText(syncsql::textOf(statement.column(0)).value_or(std::string()));
        // A local 7001 answered with 20417 reports 20417. Once the header has been renamed both
        // numbers are equal and the lay-by is no longer listed; a blank ERP number is not a rename
        // either.
        if (!erpNumber.empty() && erpNumber != localNumber) numbers.insert(erpNumber);
    }
    return numbers;
}

} // namespace valtora
