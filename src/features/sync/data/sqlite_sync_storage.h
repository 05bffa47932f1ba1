#pragma once

// The synchronisation bookkeeping of one operational connection, part by part: the device
// identity, the journal, the upload queue, the inbound pages and their checkpoints, customer
// snapshots, the terminal setup catalogue and the dashboard counts. The wiring makes one and hands
// each part to whoever needs it; the parts borrow the connection, which must outlive them.

#include "core/database/sqlite.h"
#include "core/support/clock.h"
#include "features/sync/data/sqlite_sync_customer_snapshots.h"
#include "features/sync/data/sqlite_sync_dashboard.h"
#include "features/sync/data/sqlite_sync_device.h"
#include "features/sync/data/sqlite_sync_history.h"
#include "features/sync/data/sqlite_sync_inbound_store.h"
#include "features/sync/data/sqlite_sync_journal.h"
#include "features/sync/data/sqlite_sync_terminal_setup.h"
#include "features/sync/data/sqlite_sync_upload_queue.h"
#include "features/sync/data/sync_runtime_config.h"

namespace valtora {

class SqliteSyncStorage {
public:
    using UuidSource = SqliteSyncUploadQueue::UuidSource;

    SqliteSyncStorage(sqlite::Connection& connection, SyncRuntimeConfig config);
    // The clock gives "now" for every time the parts write; the UUID source makes the keys of tag
    // commands.
    SqliteSyncStorage(sqlite::Connection& connection, SyncRuntimeConfig config, const Clock& clock, UuidSource newUuid);
    SqliteSyncStorage(const SqliteSyncStorage&) = delete;
    SqliteSyncStorage& operator=(const SqliteSyncStorage&) = delete;

    SqliteSyncDevice& device() { return device_; }
    SqliteSyncJournal& journal() { return journal_; }
    SqliteSyncUploadQueue& uploadQueue() { return uploadQueue_; }
    SqliteSyncInboundStore& inbound() { return inbound_; }
    SqliteSyncCustomerSnapshots& customers() { return customers_; }
    SqliteSyncTerminalSetup& terminalSetup() { return terminalSetup_; }
    SqliteSyncDashboard& dashboard() { return dashboard_; }
    SqliteSyncHistory& history() { return history_; }

private:
    SqliteSyncDevice device_;
    SqliteSyncJournal journal_;
    SqliteSyncUploadQueue uploadQueue_;
    SqliteSyncInboundStore inbound_;
    SqliteSyncCustomerSnapshots customers_;
    SqliteSyncTerminalSetup terminalSetup_;
    SqliteSyncDashboard dashboard_;
    SqliteSyncHistory history_;
};

} // namespace valtora
