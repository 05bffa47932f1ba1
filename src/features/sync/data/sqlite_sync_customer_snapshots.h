#pragma once

// Customer snapshots. Customers are not downloaded table-wise: the terminal replaces single rows by
// the ERP's snapshot, and only when it holds no work on them that the ERP has not confirmed. The one
// kind of local work a snapshot may replace is the reservation a debtor sale puts on the customer's
// row, once the ERP has acknowledged that sale and every other debtor invoice of the customer.

#include "core/database/sqlite.h"
#include "features/sync/data/sqlite_sync_device.h"
#include "features/sync/data/sqlite_sync_inbound_store.h"
#include "features/sync/data/sync_customer_invoice_acknowledgement.h"
#include "features/sync/domain/sync_customer_snapshots.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

namespace valtora {

class SqliteSyncCustomerSnapshots final : public SyncCustomerSnapshots {
public:
    SqliteSyncCustomerSnapshots(sqlite::Connection& connection, const SqliteSyncDevice& device,
                                SqliteSyncInboundStore& inbound);

    void applyCustomerSnapshot(const std::vector<ServerChange>& rows, const SyncDeviceIdentity& identity) override;
    std::vector<std::int64_t> pendingCustomerRefreshes(const SyncDeviceIdentity& identity) override;
    // A debtor invoice of the customer whose header, a line or a tender is not SYNCED.
    bool hasUnsettledDebtorInvoices(std::int64_t customerId);
    // Whether a local customer row (all columns) that holds the reservation of a debtor sale may be
    // replaced by the ERP's snapshot: the sale and every other debtor invoice of the customer are
    // confirmed, and the ERP confirmed the sale after the row was last synchronised.
    bool canReplaceSettledDebtorReservation(const sqlite::Row& localCustomer, const SyncDeviceIdentity& identity);
    // The POST_INVOICE commands of customer sales this terminal had acknowledged SYNCED, by journal
    // order; pendingOnly keeps those whose customer has had no snapshot since.
    std::vector<SyncCustomerInvoiceAcknowledgement> customerInvoiceAcknowledgements(const SyncDeviceIdentity& identity,
                                                                                    bool pendingOnly = false);
    // A journal or row time as a UTC instant: ISO-8601 with or without zone, or the database clock
    // text; a text without zone is UTC. None for null or unreadable text.
    static std::optional<QDateTime> utcSyncTimestamp(const sqlite::Value& value);

private:
    sqlite::Connection& connection_;
    const SqliteSyncDevice& device_;
    SqliteSyncInboundStore& inbound_;
};

} // namespace valtora
