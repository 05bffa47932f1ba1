/*
 * Works out which customers need a fresh copy from the ERP after their invoices were acknowledged,
 * and applies such copies to the local customer table. The evidence is the outbound journal in
 * sync_log, read by customerInvoiceAcknowledgements and combined with the current state of the
 * invoice tables. A customer with debtor invoices still unsynced is held back from refreshing, and
 * its unsynced local row may not be replaced. applyCustomerSnapshot checks the whole set of rows
 * first and only then passes it on as one page to the inbound store.
 */
#include "features/sync/data/sqlite_sync_customer_snapshots.h"

#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"

#include <QTimeZone>

#include <map>

namespace valtora {

using nlohmann::ordered_json;
using syncsql::column;
using syncsql::textOf;

namespace {

const char* const invalidSnapshot = "The ERP returned an invalid customer snapshot.";

// A value without a text form matches nothing, not even an empty expected text.
bool isText(const sqlite::Value& value, std::string_view expected)
{
    const auto text = value.toText();
    return text && *text == expected;
}

} // namespace

SqliteSyncCustomerSnapshots::SqliteSyncCustomerSnapshots(sqlite::Connection& connection,
                                                         const SqliteSyncDevice& device,
                                                         SqliteSyncInboundStore& inbound)
    : connection_(connection), device_(device), inbound_(inbound)
{
}

std::optional<QDateTime> SqliteSyncCustomerSnapshots::utcSyncTimestamp(const sqlite::Value& value)
{
    const auto text = value.toText();
    if (!text) return std::nullopt;
    QString iso = QString::fromStdString(std::string(syncsql::trim(*text)));
    // Index 10 is the place between date and time, so "2024-05-01 10:00:00" becomes
    // "2024-05-01T10:00:00" before parsing; a bare date of ten characters is left alone.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    // A time without zone (the database clock among them) holds UTC fields.
    if (parsed.timeSpec() == Qt::LocalTime) parsed.setTimeZone(QTimeZone::utc());
    return parsed.toUTC();
}

// Reads successful outbound POST_INVOICE entries of this device, branch and terminal whose stored
// answer says SYNCED. The type tests keep SQLite from comparing loosely: a customer id must be a
// JSON integer above zero, so the text "7" does not count, while branch and terminal may also be
// reals, so 3.0 matches 3. A null or malformed request or answer becomes NULL in the inner select
// and drops the entry.
std::vector<SyncCustomerInvoiceAcknowledgement>
SqliteSyncCustomerSnapshots::customerInvoiceAcknowledgements(const SyncDeviceIdentity& identity, bool pendingOnly)
{
    const std::int64_t terminalNo = device_.requiredTerminalNo();
    // The JSON tests run in SQL so that only the entries of customer sales leave the database; the
    // later-snapshot test uses the journal's (table_name, record_id) index.
    // Texts that are not JSON are dropped first (json_extract would fail on them): a CASE is the one
    // place where SQLite promises not to evaluate what it does not need.
    std::string sql =
        "SELECT l.\"id\" AS log_id, l.\"record_guid\" AS record_guid, l.\"completed_at\" AS completed_at, "
        "json_extract(l.\"request\", '$.payload.customer_id') AS customer_id, "
        "json_extract(l.\"request\", '$.payload.type') AS invoice_type, "
        "json_extract(l.\"request\", '$.payload.invoice_no') AS invoice_no, "
        "json_extract(l.\"request\", '$.payload.total_at') AS total_at, "
        "json_extract(l.\"request\", '$.localVersion') AS local_version "
        "FROM (SELECT \"id\", \"record_guid\", \"completed_at\", "
        "CASE WHEN json_valid(\"request_payload\") THEN \"request_payload\" END AS \"request\", "
        "CASE WHEN json_valid(\"response_payload\") THEN \"response_payload\" END AS \"response\" "
        "FROM \"sync_log\" WHERE \"direction\" = 'OUTBOUND' AND \"table_name\" = 'invoice_header' "
        "AND \"status\" = 'SUCCESS' AND \"device_id\" = ?1 AND \"branch_id\" = ?2) AS l "
        "WHERE l.\"request\" IS NOT NULL AND l.\"response\" IS NOT NULL "
        "AND json_type(l.\"request\", '$.command') = 'text' "
        "AND json_extract(l.\"request\", '$.command') = 'POST_INVOICE' "
        "AND json_type(l.\"request\", '$.payload.customer_id') = 'integer' "
        "AND json_extract(l.\"request\", '$.payload.customer_id') > 0 "
        "AND json_type(l.\"request\", '$.payload.branch_id') IN ('integer', 'real') "
        "AND json_extract(l.\"request\", '$.payload.branch_id') = ?2 "
        "AND json_type(l.\"request\", '$.payload.terminal_no') IN ('integer', 'real') "
        "AND json_extract(l.\"request\", '$.payload.terminal_no') = ?3 "
        "AND json_type(l.\"response\", '$.status') = 'text' "
        "AND json_extract(l.\"response\", '$.status') = 'SYNCED'";
    // The journal id serves as the order of events. An invoice logged as 12 is dropped when the
    // same customer has a successful inbound entry 15, but stays when the latest one is 9, since
    // that copy came before the sale.
    if (pendingOnly) {
        sql += " AND NOT EXISTS (SELECT 1 FROM \"sync_log\" AS c WHERE c.\"table_name\" = 'customer' "
               "AND c.\"record_id\" = json_extract(l.\"request\", '$.payload.customer_id') "
               "AND c.\"direction\" = 'INBOUND' AND c.\"status\" = 'SUCCESS' AND c.\"device_id\" = ?1 "
               "AND c.\"branch_id\" = ?2 AND c.\"id\" > l.\"id\")";
    }
    // Oldest first; pendingCustomerRefreshes takes the order of its result from this.
    sql += " ORDER BY l.\"id\"";

    std::vector<SyncCustomerInvoiceAcknowledgement> acknowledgements;
    for (const auto& row :
         connection_.query(sql, {identity.deviceId, identity.branchId, static_cast<long long>(terminalNo)})) {
        SyncCustomerInvoiceAcknowledgement entry;
        entry.logId = syncsql::asInt(row["log_id"], 0);
        entry.recordGuid = row["record_guid"].toText().value_or(std::string());
        entry.completedAt = textOf(row["completed_at"]);
        entry.customerId = syncsql::asInt(row["customer_id"], 0);
        // These four stay raw database values, so that number, total and version can be bound
        // again in canReplaceSettledDebtorReservation without a conversion changing them.
        entry.invoiceType = row["invoice_type"];
        entry.invoiceNo = row["invoice_no"];
        entry.totalAt = row["total_at"];
        entry.localVersion = row["local_version"];
        acknowledgements.push_back(std::move(entry));
    }
    return acknowledgements;
}

// A single unsynced header, detail or payment of a DRS invoice is enough. IS NOT also counts a
// NULL sync_status as unsettled, where a plain <> would yield NULL and overlook the row. Deleted
// invoices are not filtered out, so they count too.
bool SqliteSyncCustomerSnapshots::hasUnsettledDebtorInvoices(std::int64_t customerId)
{
    const auto rows = connection_.query(
        "SELECT EXISTS (SELECT 1 FROM \"invoice_header\" AS h WHERE h.\"customer_id\" = ?1 AND h.\"type\" = 'DRS' "
        "AND (h.\"sync_status\" IS NOT 'SYNCED' "
        "OR EXISTS (SELECT 1 FROM \"invoice_detail\" AS d WHERE d.\"invoice_no\" = h.\"invoice_no\" "
        "AND d.\"sync_status\" IS NOT 'SYNCED') "
        "OR EXISTS (SELECT 1 FROM \"invoice_payment\" AS p WHERE p.\"invoice_no\" = h.\"invoice_no\" "
        "AND p.\"sync_status\" IS NOT 'SYNCED'))) AS unsettled",
        {static_cast<long long>(customerId)});
    // SELECT EXISTS returns exactly one row even when nothing matches, so front() has something to
    // read.
    return syncsql::asBool(rows.front().at(0));
}

// Tells whether a pending customer row may give way to the ERP's copy. It must be an undeleted
// debtor last modified by the terminal, have no unsettled DRS invoices, and have at least one
// acknowledged DRS invoice, no older than its last sync, that still stands unchanged in
// invoice_header.
bool SqliteSyncCustomerSnapshots::canReplaceSettledDebtorReservation(const sqlite::Row& localCustomer,
                                                         const SyncDeviceIdentity& identity)
{
    if (!isText(column(localCustomer, "sync_status"), "PENDING") ||
        !isText(column(localCustomer, "last_modified_source"), "TERMINAL") ||
        !isText(column(localCustomer, "type"), "DEBTOR") || !column(localCustomer, "deleted_at").isNull()) {
        return false;
    }
    const auto customerId = syncsql::asNullableInt(column(localCustomer, "id"));
    if (!customerId || hasUnsettledDebtorInvoices(*customerId)) return false;

    const auto lastSynced = utcSyncTimestamp(column(localCustomer, "last_synced_at"));
    for (const auto& entry : customerInvoiceAcknowledgements(identity)) {
        if (entry.customerId != *customerId || !isText(entry.invoiceType, "DRS")) continue;
        const auto completed =
            utcSyncTimestamp(entry.completedAt ? sqlite::Value(*entry.completedAt) : sqlite::Value());
        // With a last sync at 10:00, an acknowledgement completed at 09:59 is skipped and one at
        // 10:00 still counts. Without a last sync time there is no lower bound, but an entry
        // without a readable completion time is never accepted.
        if (!completed || (lastSynced && *completed < *lastSynced)) continue;
        // The invoice must still be the one the ERP acknowledged: same number, total and version,
        // confirmed and not deleted since.
        const auto invoice = connection_.query(
            "SELECT 1 FROM \"invoice_header\" WHERE \"guid_invoice_header\" = ? AND \"customer_id\" = ? "
            "AND \"type\" = 'DRS' AND \"invoice_no\" = ? AND \"total_at\" = ? AND \"sync_version\" = ? "
            "AND \"sync_status\" = 'SYNCED' AND \"deleted_at\" IS NULL LIMIT 1",
            {entry.recordGuid, static_cast<long long>(*customerId), entry.invoiceNo, entry.totalAt,
             entry.localVersion});
        // One matching invoice suffices. SQL's = never matches NULL, so an entry lacking its
        // number, total or version cannot get here with a row.
        if (!invoice.empty()) return true;
    }
    return false;
}

std::vector<std::int64_t> SqliteSyncCustomerSnapshots::pendingCustomerRefreshes(const SyncDeviceIdentity& identity)
{
    std::vector<std::int64_t> customers;
    // Remembers the answer per customer, so that several invoices of one customer cost one query.
    std::map<std::int64_t, bool> unsettled;
    for (const auto& entry : customerInvoiceAcknowledgements(identity, true)) {
        auto known = unsettled.find(entry.customerId);
        if (known == unsettled.end())
            known = unsettled.emplace(entry.customerId, hasUnsettledDebtorInvoices(entry.customerId)).first;
        // Acknowledgements for customers 7, 4 and 7 again, with 4 unsettled, give just 7. Customer
        // 4 is left out of this result but qualifies in a later call once its invoices are synced
        // and the entry is still pending.
        if (known->second) continue;
        if (std::find(customers.begin(), customers.end(), entry.customerId) == customers.end())
            customers.push_back(entry.customerId);
    }
    return customers;
}

// Every row is checked before anything is handed to the inbound store, so one bad or conflicting
// row refuses the whole snapshot with SyncStateError and none of it is applied.
void SqliteSyncCustomerSnapshots::applyCustomerSnapshot(const std::vector<ServerChange>& rows, const SyncDeviceIdentity& identity)
{
    std::set<std::int64_t> ids;
    std::set<std::string> guids;
    std::set<std::int64_t> settled;
    for (const auto& row : rows) {
        const auto id = jsonNullableInt(jsonMember(row.payload, "id"));
        const std::string guid(syncsql::trim(row.recordGuid));
        const auto& payloadGuid = jsonMember(row.payload, "guid_customer");
        // The order matters: `id` is tested before it is dereferenced, and the inserts at the end
        // fail on a repeated id or GUID, which makes duplicates invalid. The trimmed GUID serves
        // only the blank test; the comparison with the payload is exact.
        const bool valid = row.tableName == "customer" && id && *id >= 1 && !guid.empty() && payloadGuid.is_string() &&
                           payloadGuid.get_ref<const std::string&>() == row.recordGuid && ids.insert(*id).second &&
                           guids.insert(row.recordGuid).second;
        if (!valid) throw SyncStateError(invalidSnapshot);

        // Matching on either key can return two local rows, one with the id and another with the
        // GUID, and each must pass the checks below.
        const auto locals = connection_.query("SELECT * FROM \"customer\" WHERE \"id\" = ? OR \"guid_customer\" = ?",
                                              {static_cast<long long>(*id), row.recordGuid});
        for (const auto& local : locals) {
            const auto& localGuid = column(local, "guid_customer");
            // For a snapshot row with id 7 and GUID A, a local row 7 with GUID B or a local row 9
            // with GUID A is a conflict. A local row 7 with a blank GUID is accepted as the same
            // customer.
            const bool sameRow = syncsql::asNullableInt(column(local, "id")) == id &&
                                 (syncsql::isBlank(localGuid) || isText(localGuid, row.recordGuid));
            const bool synced = isText(column(local, "sync_status"), "SYNCED");
            if (!sameRow || (!synced && !canReplaceSettledDebtorReservation(local, identity))) {
                throw SyncStateError("The customer has conflicting local changes.");
            }
            // Collects the ids whose local row is not synced but was found replaceable; the
            // inbound store receives them along with the page.
            if (!synced) settled.insert(*id);
        }
    }
    // The rows form a single complete page with nothing to follow, so the cursor is a fixed "0"
    // and not one received from the ERP.
    SyncChangePage page;
    page.nextCursor = "0";
    page.hasMore = false;
    page.changes = rows;
    inbound_.applyInboundPage("customer", page, identity, true, std::nullopt, settled);
}

} // namespace valtora
