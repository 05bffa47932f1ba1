/*
 * Gathers one dashboard snapshot from the local database with queries that only read. The queue,
 * the device row and the checkpoints are asked only when the device holds an identity; the upload
 * tables are counted either way, within the identity's row scope or over the whole table. Queue
 * figures and row figures are collected apart and joined at the end. The table catalogue is shared
 * state: each public method restarts it before asking the schema for a scope.
 */
#include "features/sync/data/sqlite_sync_dashboard.h"

#include "features/sync/data/sqlite_sync_customer_snapshots.h"

#include "features/sync/data/sync_values.h"

#include <algorithm>

namespace valtora {

using syncsql::identifier;

namespace {

// SUM over no rows is NULL in SQL, not 0, so an empty queue or table comes out as 0 here.
std::int64_t count(const sqlite::Value& value)
{
    return value.isInteger() ? value.integer() : 0;
}

} // namespace

// The schema gets a callback instead of the terminal number, because the number exists only after
// the device has been prepared. The device must therefore outlive this object.
SqliteSyncDashboard::SqliteSyncDashboard(sqlite::Connection& connection, const SqliteSyncDevice& device)
    : connection_(connection), device_(device), catalog_(connection),
      schema_(catalog_, [&device] { return device.requiredTerminalNo(); })
{
}

std::string SqliteSyncDashboard::scopePredicate(const SyncEntityConfig& entity, const SyncDeviceIdentity& identity)
{
    catalog_.startOperation();
    return schema_.rowScope(entity, identity);
}

SyncDashboardSnapshot SqliteSyncDashboard::dashboardSnapshot()
{
    catalog_.startOperation();
    SyncDashboardSnapshot snapshot;
    const std::optional<SyncDeviceIdentity> identity = device_.identity();
    std::int64_t queueFailed = 0;
    std::int64_t queueConflicts = 0;
    std::optional<std::string> queueError;
    if (identity) {
        // An aggregate without GROUP BY returns exactly one row even when nothing matches, which
        // is why front() needs no check for an empty result.
        const auto queue = connection_.query(
            "SELECT SUM(\"status\" IN ('PENDING', 'SYNCING')) AS queued, SUM(\"status\" = 'FAILED') AS failed, "
            "SUM(\"status\" = 'CONFLICT') AS conflicts FROM \"sync_queue\" WHERE \"device_id\" = ? AND "
            "\"branch_id\" = ?",
            {identity->deviceId, identity->branchId});
        snapshot.queuedOperations = count(queue.front()["queued"]);
        queueFailed = count(queue.front()["failed"]);
        queueConflicts = count(queue.front()["conflicts"]);

        const auto device =
            connection_.query("SELECT \"last_successful_sync_at\" FROM \"device_info\" WHERE \"device_id\" = ? LIMIT 1",
                              {identity->deviceId});
        if (!device.empty()) snapshot.lastSuccessfulSyncAt = SqliteSyncCustomerSnapshots::utcSyncTimestamp(device.front().at(0));

        // An item that was never attempted is ordered by its creation time, and the higher id
        // decides between equal times.
        const auto error = connection_.query(
            "SELECT \"error_message\" FROM \"sync_queue\" WHERE \"device_id\" = ? AND \"branch_id\" = ? AND "
            "\"status\" IN ('FAILED', 'CONFLICT') AND \"error_message\" IS NOT NULL "
            "ORDER BY COALESCE(\"last_attempt_at\", \"created_at\") DESC, \"id\" DESC LIMIT 1",
            {identity->deviceId, identity->branchId});
        if (!error.empty()) queueError = error.front().at(0).toText();
    }

    std::int64_t rowsFailed = 0;
    std::int64_t rowsConflicts = 0;
    std::optional<std::string> rowError;
    for (const auto& entity : syncEntityConfigs()) {
        if (!syncEntityAllowsUpload(entity)) continue;
        const std::string table(entity.tableName);
        const auto columns = SyncSchema::tableColumns(connection_, table);
        if (!columns.has("sync_status")) continue;
        const std::string quoted = identifier(table);
        // Without an identity there is no scope to build, and the condition 1 counts every row of
        // the table.
        const std::string scope = identity ? schema_.rowScope(entity, *identity) : std::string("1");
        const auto counts = connection_.query(
            "SELECT SUM(\"row\".\"sync_status\" IN ('PENDING', 'SYNCING', 'FAILED')) AS pending, "
            "SUM(\"row\".\"sync_status\" = 'FAILED') AS failed, SUM(\"row\".\"sync_status\" = 'CONFLICT') AS "
            "conflicts FROM " +
            quoted + " AS \"row\" WHERE " + scope);
        const std::int64_t failed = count(counts.front()["failed"]);
        const std::int64_t conflicts = count(counts.front()["conflicts"]);
        // Pending rows include the failed ones but not the conflicts: 2 PENDING, 1 FAILED and 1
        // CONFLICT add 3 here.
        snapshot.pendingRows += count(counts.front()["pending"]);
        rowsFailed += failed;
        rowsConflicts += conflicts;

        // The first table in configuration order that has an error text supplies the row error;
        // later tables are not asked, and the highest id decides only within that table.
        if (!rowError && columns.has("sync_error") && failed + conflicts > 0) {
            const auto latest = connection_.query(
                "SELECT \"row\".\"sync_error\" FROM " + quoted + " AS \"row\" WHERE " + scope +
                " AND \"row\".\"sync_status\" IN ('FAILED', 'CONFLICT') AND \"row\".\"sync_error\" IS NOT NULL "
                "ORDER BY \"row\".\"id\" DESC LIMIT 1");
            if (!latest.empty()) rowError = latest.front().at(0).toText();
        }
    }
    snapshot.errorMessage = queueError ? queueError : rowError;

    const auto downloadTables = SyncSchema::entityNames();
    snapshot.downloadTableCount = static_cast<std::int64_t>(downloadTables.size());
    if (identity) {
        std::string names;
        for (const auto& name : downloadTables) {
            identifier(name);
            if (!names.empty()) names += ", ";
            names += "'" + name + "'";
        }
        const auto checkpoints = connection_.query("SELECT COUNT(*) FROM \"sync_checkpoint\" WHERE \"device_id\" = ? "
                                                   "AND \"table_name\" IN (" +
                                                       names + ")",
                                                   {identity->deviceId});
        snapshot.checkpointCount = count(checkpoints.front().at(0));
    }
    // The two maxima are taken independently. One FAILED command with three FAILED rows shows 3,
    // not 4, while two CONFLICT commands without a conflicting row still show 2.
    snapshot.failedCount = std::max(queueFailed, rowsFailed);
    snapshot.conflictCount = std::max(queueConflicts, rowsConflicts);
    return snapshot;
}

} // namespace valtora
