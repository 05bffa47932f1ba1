#pragma once

// Customer rows replaced one by one by the ERP's snapshot, and the customers whose debtor sales the
// ERP has confirmed since their last snapshot.

#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_device_identity.h"

#include <cstdint>
#include <vector>

namespace valtora {

class SyncCustomerSnapshots {
public:
    virtual ~SyncCustomerSnapshots() = default;

    // Replaces the local customer rows by the ERP's rows, unless a local row holds work the ERP
    // has not confirmed; SyncStateError otherwise, and nothing is written.
    virtual void applyCustomerSnapshot(const std::vector<ServerChange>& rows, const SyncDeviceIdentity& identity) = 0;
    // Customers of debtor sales the ERP acknowledged since their last snapshot, first-seen order.
    virtual std::vector<std::int64_t> pendingCustomerRefreshes(const SyncDeviceIdentity& identity) = 0;

protected:
    SyncCustomerSnapshots() = default;
    SyncCustomerSnapshots(const SyncCustomerSnapshots&) = default;
    SyncCustomerSnapshots& operator=(const SyncCustomerSnapshots&) = default;
};

} // namespace valtora
