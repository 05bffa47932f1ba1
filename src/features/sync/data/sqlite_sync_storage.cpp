/*
 * Builds the parts of one connection's bookkeeping in the order the class declares them, which
 * matters because the device goes into the journal and both go into the upload queue.
 */
#include "features/sync/data/sqlite_sync_storage.h"

namespace valtora {

// The empty UUID source is passed on to the upload queue.
SqliteSyncStorage::SqliteSyncStorage(sqlite::Connection& connection, SyncRuntimeConfig config)
    : SqliteSyncStorage(connection, std::move(config), syncSystemClock(), {})
{
}

SqliteSyncStorage::SqliteSyncStorage(sqlite::Connection& connection, SyncRuntimeConfig config, const Clock& clock,
                                     UuidSource newUuid)
    : device_(connection, std::move(config), clock), journal_(connection, device_, clock),
      uploadQueue_(connection, device_, journal_, clock, std::move(newUuid)),
      inbound_(connection, device_, journal_, clock), customers_(connection, device_, inbound_),
      terminalSetup_(connection, clock), dashboard_(connection, device_),
      history_(connection, journal_, inbound_, clock)
{
}

} // namespace valtora
