/*
 * Turns the outcome of an upload batch into local state: the queue rows, the source rows behind
 * them and the journal. Answered commands go through applyAcknowledgements, which takes them in
 * order, gathers the rows of plain successes to move them together, and settles the inventory of
 * returns last. A batch whose exchange failed goes through markOutboundFailure instead. Both paths
 * build on an earlier claim: a claimed source row moves on condition that it is still SYNCING, so
 * a row that has left that state keeps what it has. No transaction is opened here, so the caller
 * has to supply one for a batch to succeed or roll back as a whole.
 */
#include "features/sync/data/sync_acknowledgement_writer.h"

#include "core/support/decimal.h"
#include "features/sync/data/sync_queue_rows.h"
#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_entity_config.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <algorithm>
#include <array>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::column;
using syncsql::identifier;

namespace {

// 30 s for a first version, doubling per version up to 960 s: a row edited again and again
// (a terminal counter) backs off further than a fresh sale.
std::int64_t transportBackoffSeconds(std::int64_t localVersion)
{
    // The clamp bounds the shift to 0 through 5: version 3 gives 30 << 2 = 120 seconds, version 9
    // is treated as 6 and gives 960, and zero or a negative version counts as 1 and gives 30.
    const std::int64_t k = std::clamp<std::int64_t>(localVersion, 1, 6);
    return 30LL << (k - 1);
}

// Decides two things for a command: whether a success must confirm the printed numbers, and
// whether inventory is settled after the batch.
bool isReturnPayload(const ordered_json& payload)
{
    const auto& type = jsonMember(payload, "type");
    return type == "CNT" || type == "RFD";
}

// The first of the keys whose value is present and not null, else null.
const ordered_json& firstPresent(const ordered_json& object, std::initializer_list<const char*> keys)
{
    // Static because the function returns a reference, which must stay valid after the call when
    // no key matches. A found value is likewise returned by reference, so the object passed in has
    // to outlive the result.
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
    // This step just trims and parses, with empty text giving no number. Refusing negatives and
    // fractions is left to raiseTerminalCounters.
    text = syncsql::trim(text);
    if (text.empty()) return std::nullopt;
    return Decimal::parseLenient(text);
}

// Exact decimals go to SQLite as integers when their text has no point, else as reals.
sqlite::Value counterValue(std::string_view text, const Decimal& number)
{
    text = syncsql::trim(text);
    // The text decides the type: "12" is bound as the integer 12, "12.0" as a real. A number
    // without a point that does not fit 64 bits also falls through to a real.
    if (text.find('.') == std::string_view::npos) {
        if (const auto whole = number.toInt64()) return *whole;
    }
    return number.toDouble();
}

// When a return is refused, this text becomes the acknowledgement's message, and so the error on
// the queue row, on its claimed source rows and in the journal.
const char* const returnInvoiceText =
    "ERP did not confirm the issued return invoice number. Install the return sync migration and reconcile the ERP "
    "response.";
const char* const returnCreditNoteText =
    "ERP did not confirm the issued credit-note number. Install the return sync migration and reconcile the ERP "
    "response.";

} // namespace

SyncAcknowledgementWriter::SyncAcknowledgementWriter(sqlite::Connection& connection, const SqliteSyncDevice& device,
                                                     SqliteSyncJournal& journal, SyncAggregateReader& aggregates,
                                                     SyncListedRows& listedRows, const Clock& clock)
    : connection_(connection), device_(device), journal_(journal), aggregates_(aggregates), listedRows_(listedRows),
      clockText_(clock)
{
}

// ---- Acknowledgements -------------------------------------------------------------------------

void SyncAcknowledgementWriter::applyAcknowledgements(const std::vector<SyncAcknowledgement>& acknowledgements,
                                                      const std::string& runId,
                                                      const std::unordered_map<std::string, std::string>& requestTexts,
                                                      const SelectedItem& selected)
{
    // Returns are settled after the loop and after the last markSynced because
    // settleReturnInventory reads header statuses from the database. If two returns in one batch
    // share a stock row, settling the first too early would find the second still SYNCING and
    // leave the row alone.
    std::vector<SyncQueueItem> returns;
    SyncedRows synced;
    for (const auto& acknowledgement : acknowledgements)
        applyAcknowledgement(acknowledgement, runId, returns, requestTexts, selected, synced);
    markSynced(synced);
    for (const auto& item : returns)
        settleReturnInventory(item);
}

void SyncAcknowledgementWriter::markSynced(SyncedRows& synced)
{
    // The two values applyAcknowledgement hands to rowsOf, server version and time, come back here
    // as column4 and column5, so their order there must match this text. A null server version
    // keeps the stored one through COALESCE.
    for (const auto& [table, rows] : synced.tables) {
        listedRows_.update(table,
                           "\"sync_status\" = 'SYNCED', \"server_version\" = COALESCE(\"listed\".\"column4\", "
                           "\"server_version\"), \"last_modified_source\" = 'SYNC', \"last_synced_at\" = "
                           "\"listed\".\"column5\", \"sync_error\" = NULL",
                           "= 'SYNCING'", rows);
    }
    // Clears the member set along with the rows, so later items are compared just with rows still
    // waiting and nothing is written twice.
    synced = {};
}

// Settles one answer: finds its queue item, may turn a success into a failure, writes the queue
// row and source rows for the resulting status, and journals it. Successful source rows may merely
// be added to synced, and returns to returns, for the caller to finish.
void SyncAcknowledgementWriter::applyAcknowledgement(const SyncAcknowledgement& received, const std::string& runId,
                                                     std::vector<SyncQueueItem>& returns,
                                                     const std::unordered_map<std::string, std::string>& requestTexts,
                                                     const SelectedItem& selectedItem, SyncedRows& synced)
{
    // The id alone is enough to look up an item the selection has already read, which spares
    // reading and parsing the full row again. An unknown idempotency key is skipped without a
    // journal entry.
    const auto ids =
        aggregates_.query("SELECT \"id\" FROM \"sync_queue\" WHERE \"idempotency_key\" = ?", {received.idempotencyKey});
    if (ids.empty()) return;
    // A row the selection read is read the same way while the mark holds (checked when the
    // transaction began): only statuses and times changed since.
    const auto id = ids.front().at(0).integer();
    const SyncQueueItem* selected = selectedItem(id);
    SyncQueueItem read;
    if (!selected) {
        const auto rows =
            aggregates_.query("SELECT * FROM \"sync_queue\" WHERE \"idempotency_key\" = ?", {received.idempotencyKey});
        if (rows.empty()) return;
        read = readSyncQueueItem(rows.front());
    }
    // The reference points either at the selection's item or at the local read, so it must not be
    // kept beyond this call. The answer, by contrast, is copied because the return check below may
    // rewrite it.
    const SyncQueueItem& item = selected ? *selected : read;
    SyncAcknowledgement ack = received;

    // A return counts as posted only under the numbers the terminal issued and printed.
    if (ack.status == SyncAcknowledgementStatus::synced && item.command == SyncProcedureCommand::postInvoice &&
        isReturnPayload(item.payload)) {
        // A success without a procedure result is compared as an empty object, so a payload that
        // carries an invoice number is refused. The comparison is between JSON values: the text
        // "105" does not match the number 105.
        const ordered_json result = ack.procedureResult.value_or(ordered_json::object());
        std::optional<std::string> refusal;
        if (jsonMember(result, "invoice_no") != jsonMember(item.payload, "invoice_no")) {
            // An invoice number mismatch is reported first. The credit note number is checked for
            // CNT alone, under whichever of three names the answer uses; an RFD needs just the
            // invoice number.
            refusal = returnInvoiceText;
        } else if (jsonMember(item.payload, "type") == "CNT" &&
                   firstPresent(result, {"credit_note_no", "credit_note_number", "cred_note_number"}) !=
                       jsonMember(item.payload, "credit_note_number")) {
            refusal = returnCreditNoteText;
        }
        if (refusal) {
            // From here the answer is handled as an ordinary failure, with the command due again
            // after 60 seconds. The conflict id and server payload are dropped so that the
            // journaled answer does not carry them beside a failed status.
            ack.status = SyncAcknowledgementStatus::failed;
            ack.message = refusal;
            ack.conflictId.reset();
            ack.serverPayload.reset();
        }
    }

    const auto now = clockText_.databaseNow();
    // The server version in an answer belongs to the item's own table. Members in other tables get
    // none, and the COALESCE in the updates then keeps the version they have.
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
                              // Say items A and B both list row P, and A has put P on the waiting
                              // list. B is then not deferred, P is written as SYNCED first, and
                              // B's own update finds P no longer SYNCING and changes nothing.
                              return synced.members.contains({member.tableName, member.recordGuid});
                          });
    if (!deferred) markSynced(synced);
    SyncLogStatus logStatus = SyncLogStatus::failed;
    switch (ack.status) {
    // A refused command gets a fixed delay whatever its version, unlike the growing one in
    // markOutboundFailure: with now at 10:00:00 it is due at 10:01:00.
    case SyncAcknowledgementStatus::failed: {
        const std::string text = ack.message.value_or("Upload failed.");
        connection_.execute("UPDATE \"sync_queue\" SET \"status\" = 'FAILED', \"error_message\" = ?, "
                            "\"next_attempt_at\" = datetime(?, '+60 seconds') WHERE \"idempotency_key\" = ?",
                            {text, now, item.idempotencyKey});
        for (const auto& member : item.members) {
            // Members that did not need upload are listed with the command but are not part of its
            // claim, so their status stays untouched here and in the other cases.
            if (member.needsUpload) setMemberStatus(member, SyncAcknowledgementStatus::failed, text);
        }
        logStatus = SyncLogStatus::failed;
        break;
    }
    // A conflict gets a completion time and no next attempt time. The server version is still
    // stored on the root table's rows, so the local row shows which version it collided with.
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
        // Has to come before the member updates below: raiseTerminalCounters looks for the
        // terminal row while it is still SYNCING and would find nothing once that row is SYNCED.
        if (item.command == SyncProcedureCommand::updateBranchTerminal && ack.procedureResult) {
            raiseTerminalCounters(item, *ack.procedureResult);
        }
        // Stored as a copy because item may refer to the local read, which is gone by the time the
        // inventory is settled.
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
            // Remembered by table and guid so that the deferred test of a later item can see that
            // this row is still waiting to be written.
            synced.members.emplace(member.tableName, member.recordGuid);
            auto& rows = synced.tables[member.tableName];
            const auto version = rootVersion(member);
            for (auto& row : listedRows_.rowsOf(member, {version ? sqlite::Value(*version) : sqlite::Value(), now}))
                rows.push_back(std::move(row));
        }
        logStatus = SyncLogStatus::success;
        break;
    }
    }
    const std::string message = ack.message.value_or("ERP acknowledgement: " + std::string(toWire(ack.status)) + ".");
    // The sent text is used just for an item that came from the selection. An item read again from
    // the table is journaled with a null request text.
    const auto requestText = selected ? requestTexts.find(item.idempotencyKey) : requestTexts.end();
    journal_.recordOutboundItem(item, message, runId, logStatus, ack.toJson(),
                                requestText == requestTexts.end() ? nullptr : &requestText->second);
}

// Takes over counters the server reports for this terminal, without ever lowering one. An invalid
// answer throws before the single UPDATE at the end, so no counter is changed in part.
void SyncAcknowledgementWriter::raiseTerminalCounters(const SyncQueueItem& item, const ordered_json& result)
{
    const auto& identity = device_.requiredIdentity();
    const auto rows = connection_.query(
        "SELECT * FROM \"branch_terminal\" WHERE \"id\" = ? AND \"branch_id\" = ? AND \"guid_branch_terminal\" = ? "
        "AND \"sync_version\" = ? AND \"sync_status\" = 'SYNCING'",
        {identity.terminalId, identity.branchId, item.recordGuid, item.localVersion});
    // No match means the row has left the claimed version or is no longer SYNCING. The counters
    // are then left alone, while the caller still completes the queue item.
    if (rows.empty()) return;
    const auto& terminal = rows.front();

    // All four identifying fields must agree before a counter is believed, since numbers meant for
    // another terminal would disturb this one's numbering.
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
        // A counter column this database lacks and a counter the answer omits or sends as null are
        // both passed over, so a partial answer is acceptable.
        if (!terminal.has(counter)) continue;
        const auto& offered = jsonMember(result, counter);
        if (offered.is_null()) continue;
        const std::string text = jsonText(offered);
        const auto number = offered.is_boolean() ? std::nullopt : counterNumber(text);
        // Comparing with the truncated value catches fractions: 12.5 truncates to 12 and is
        // refused. Booleans are refused before any parsing.
        if (!number || number->signum() < 0 || number->truncated(0) != *number) {
            throw SyncStateError("The terminal acknowledgement has an invalid " + std::string(counter) + ".");
        }
        // Counters only move forward: a number the terminal has already passed stays passed.
        const auto currentText = column(terminal, counter).toText();
        const auto current = currentText ? counterNumber(*currentText) : std::nullopt;
        // With 120 stored, an offered 118 or 120 is skipped and 125 is taken. A stored value that
        // is null or does not parse sets no lower limit, so the offered number is taken.
        if (current && *number <= *current) continue;
        // Assignments and values grow in step because the placeholders are positional; the
        // terminal id is appended last for the WHERE clause.
        assignments.push_back(identifier(counter) + " = ?");
        values.push_back(counterValue(text, *number));
    }
    // Without this return the statement would have an empty SET list, which SQLite rejects.
    if (assignments.empty()) return;
    std::string sql = "UPDATE \"branch_terminal\" SET ";
    for (std::size_t i = 0; i < assignments.size(); ++i)
        sql += (i ? ", " : "") + assignments[i];
    sql += " WHERE \"id\" = ?";
    values.push_back(identity.terminalId);
    connection_.execute(sql, values);
}

// Marks the stock and tag rows touched by an accepted return as synced, although they were not
// moved with the claimed rows.
void SyncAcknowledgementWriter::settleReturnInventory(const SyncQueueItem& item)
{
    const auto headers = aggregates_.rowsWithGuid("invoice_header", item.recordGuid);
    // The invoice header must be unique and really SYNCED. If its row did not match the claim when
    // the answer was applied, it is not, and the inventory stays pending.
    if (headers.size() != 1 ||
        column(headers.front(), "sync_status").toText() != std::optional<std::string>("SYNCED")) {
        return;
    }
    const auto& header = headers.front();
    const auto now = clockText_.databaseNow();
    for (const auto& inventory : aggregates_.returnInventoryRows(header)) {
        const bool stock = inventory.tableName == "stock";
        // A stock row is tied to invoice lines by product, any other inventory row by its own id
        // against the line's rfidtag_id. The query below makes the same choice, so both must
        // change together.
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
        // Exactly one member must describe the row, because its recorded version guards the
        // update. With none or several there is no single version to compare, so the row keeps its
        // status.
        if (matches.size() != 1) continue;
        // The version test protects later changes: if the command recorded version 7 and the row
        // is now at 8, nothing is updated and version 8 remains to be uploaded. A SYNCING row is
        // excluded because another claim holds it.
        connection_.execute(
            "UPDATE " + identifier(inventory.tableName) +
                " SET \"sync_status\" = 'SYNCED', \"last_modified_source\" = 'SYNC', \"last_synced_at\" = ?, "
                "\"sync_error\" = NULL WHERE " +
                identifier(syncGuidColumn(inventory.tableName)) +
                " = ? AND \"sync_version\" = ? AND \"sync_status\" IN ('PENDING', 'FAILED')",
            {now, matches.front()->recordGuid, matches.front()->localVersion});
    }
}

// ---- Transport failure ------------------------------------------------------------------------

void SyncAcknowledgementWriter::markOutboundFailure(const std::vector<SyncQueueItem>& items,
                                                    const std::string& errorText, const std::string& runId)
{
    // One time serves the whole batch, so the delays differ by version alone.
    const std::string now = clockText_.databaseNow();
    {
        auto fail = connection_.prepare("UPDATE \"sync_queue\" SET \"status\" = 'FAILED', \"error_message\" = ?, "
                                        "\"next_attempt_at\" = datetime(?, ?) WHERE \"id\" = ?");
        for (const auto& item : items) {
            // SQLite's datetime takes the delay as a text modifier: an item at version 2 gets "+60
            // seconds".
            const std::string modifier = "+" + std::to_string(transportBackoffSeconds(item.localVersion)) + " seconds";
            fail.execute({errorText, now, modifier, item.id});
            for (const auto& member : item.members) {
                if (member.needsUpload) setMemberStatus(member, SyncAcknowledgementStatus::failed, errorText);
            }
            // No answer exists to record, hence the empty acknowledgement.
            journal_.recordOutboundItem(item, errorText, runId, SyncLogStatus::failed, std::nullopt);
        }
    }
}

// Moves one claimed source row to the given status and tells whether a row changed. False is a
// normal outcome: a row claimed at version 4 and now at 5 does not match and keeps its state.
bool SyncAcknowledgementWriter::setMemberStatus(const SyncSourceMember& member, SyncAcknowledgementStatus status,
                                                const std::optional<std::string>& error,
                                                std::optional<std::int64_t> serverVersion)
{
    const bool synced = status == SyncAcknowledgementStatus::synced;
    const auto guid = syncGuidColumn(member.tableName);
    // ?3 is true for a success alone, so a failure or conflict leaves the last sync time and the
    // modification source as they were. The error is written each time, which means passing none
    // clears an old one.
    const std::string update =
        "UPDATE " + identifier(member.tableName) +
        " SET \"sync_status\" = ?1, "
        "\"server_version\" = COALESCE(?2, \"server_version\"), "
        "\"last_modified_source\" = CASE WHEN ?3 THEN 'SYNC' ELSE \"last_modified_source\" END, "
        "\"last_synced_at\" = CASE WHEN ?3 THEN ?4 ELSE \"last_synced_at\" END, \"sync_error\" = ?5 "
        "WHERE ";
    const std::string match =
        "rowid = ?8 AND " + identifier(guid) + " = ?6 AND \"sync_version\" = ?7 AND \"sync_status\" = 'SYNCING'";
    // The order follows ?1 to ?8. The null at the end is a place for the rowid, filled in by the
    // loop through params.back(), so the rowid must remain the last parameter.
    sqlite::Params params{toWire(status),    serverVersion,       synced, clockText_.databaseNow(), error,
                          member.recordGuid, member.localVersion, nullptr};
    // Row by row, as the claim does (see markQueueSyncing).
    std::int64_t changed = 0;
    // The lookup supplies candidate rowids by guid; the WHERE clause still checks guid, version
    // and status on each. With no candidates nothing runs and the result is false.
    for (const auto rowid : aggregates_.rowidsWithText(member.tableName, guid, member.recordGuid)) {
        params.back() = rowid;
        changed += aggregates_.execute(update + match, params);
    }
    return changed > 0;
}

} // namespace valtora
