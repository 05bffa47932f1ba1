/*
 * Binds the program to one registered terminal and keeps that binding for other code to ask for.
 * Preparing it checks the configuration against the terminal's row, then records the device and
 * brings one checkpoint per downloadable table into a usable state, all in one transaction. Only
 * afterwards are the identity and terminal number set in memory, and the two required getters
 * throw until then.
 */
#include "features/sync/data/sqlite_sync_device.h"

#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_entity_config.h"
#include "features/sync/domain/sync_errors.h"

namespace valtora {

SqliteSyncDevice::SqliteSyncDevice(sqlite::Connection& connection, SyncRuntimeConfig config, const Clock& clock)
    : connection_(connection), config_(std::move(config)), clockText_(clock)
{
}

const SyncDeviceIdentity& SqliteSyncDevice::requiredIdentity() const
{
    if (!identity_) throw SyncStateError("The sync device is not prepared.");
    return *identity_;
}

std::int64_t SqliteSyncDevice::requiredTerminalNo() const
{
    if (!terminalNo_) throw SyncStateError("The sync terminal is not prepared.");
    return *terminalNo_;
}

SyncDeviceIdentity SqliteSyncDevice::prepareIdentity(std::int64_t branchId, std::int64_t terminalId)
{
    // The join lets a row through only if the single config row names this branch and the same
    // terminal number as the requested, undeleted terminal row. The numbered parameters are branch
    // first, terminal second.
    const auto rows =
        connection_.query("SELECT c.\"device_id\" AS device_id, t.\"terminal_no\" AS terminal_no FROM \"config\" AS c "
                          "JOIN \"branch_terminal\" AS t ON t.\"id\" = ?2 AND t.\"branch_id\" = ?1 AND "
                          "t.\"terminal_no\" = c.\"terminal_no\" "
                          "AND t.\"deleted_at\" IS NULL WHERE c.\"id\" = 1 AND c.\"branch_id\" = ?1 LIMIT 1",
                          {branchId, terminalId});
    if (rows.empty()) throw SyncStateError("The configuration row does not match this branch terminal.");
    // A missing device id is read as empty text, so null, empty and blank ids all end in the same
    // exception.
    const std::string deviceId(syncsql::trim(rows.front()["device_id"].toText().value_or(std::string())));
    if (deviceId.empty()) throw SyncStateError("The configuration row has no device identity.");
    const auto terminalNo = syncsql::asNullableInt(rows.front()["terminal_no"]);
    if (!terminalNo) throw SyncStateError("The configuration row does not match this branch terminal.");

    SyncDeviceIdentity identity{deviceId, branchId, terminalId};
    const std::string now = clockText_.databaseNow();
    connection_.immediateTransaction([&] {
        // A known device has its row refreshed in place. registered_at is not in the update list
        // and so keeps the time of the first registration.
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

        // The conflict is on the table name alone, so a table has one checkpoint whichever device
        // it belongs to, and an existing row keeps its cursor here.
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
        // A cursor of '0' restarts only while no download of the table has completed; with a
        // completion time it is a valid position and stays.
        auto repair =
            connection_.prepare("UPDATE \"sync_checkpoint\" SET \"server_cursor\" = 'BOOTSTRAP', \"updated_at\" = ?3 "
                                "WHERE \"table_name\" = ?1 AND \"device_id\" = ?2 AND (\"server_cursor\" IS NULL OR "
                                "trim(\"server_cursor\") = '' "
                                "OR (\"server_cursor\" = '0' AND \"last_sync_completed_at\" IS NULL))");
        // The order matters: seeding guarantees a row, taking over makes it this device's, and the
        // repair looks only at rows of this device. A checkpoint of this device at cursor '250'
        // passes all three unchanged.
        for (const auto& entity : syncEntityConfigs()) {
            if (!syncEntityAllowsDownload(entity)) continue;
            seed.execute({entity.tableName, deviceId});
            takeOver.execute({entity.tableName, deviceId, now});
            repair.execute({entity.tableName, deviceId, now});
        }
    });
    // Set after the transaction has returned, so a failed preparation leaves the earlier identity
    // and number in place.
    identity_ = identity;
    terminalNo_ = *terminalNo;
    return identity;
}

} // namespace valtora
