#pragma once

// The customers the engine reads from the ERP: a customer's snapshot, which replaces its row, and
// the search, which stores nothing. Both read through the gateway after registering the terminal
// and checking the ERP's readiness, and accept only rows that are valid customers of what was
// asked. The engine forwards its customer operations here; the refresh and the search take the
// engine's run slot (waiting for it), the reads run inside the slot of whoever calls them.

#include "features/sync/application/sync_run_slot.h"
#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_device_identity.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

class SyncCustomerSnapshots;
class SyncGateway;

class SyncCustomerDownload {
public:
    // Borrows the gateway and the store, which outlive the engine, and the engine's slot; the unit
    // goes with the engine.
    SyncCustomerDownload(const SyncGateway& gateway, SyncCustomerSnapshots& store, SyncRunSlot& slot,
                         SyncEngineLife life)
        : gateway_(gateway), store_(store), slot_(slot), life_(life)
    {
    }

    // Registers, checks readiness and reads the customer by id or the customers matching the text
    // (exactly one of them), checking that the rows are valid customers of that scope: at most 50,
    // the one asked for by id, each with its id, GUID and number, none twice, and no deleted one
    // in a search.
    QCoro::Task<std::vector<ServerChange>> read(SyncDeviceIdentity identity, std::optional<std::int64_t> customerId,
                                                std::optional<std::string> query);

    // read by id, then applies the row as the customer's snapshot. A customer the ERP no longer
    // offers is applied as deleted and fails with "The customer is no longer available in the ERP.".
    QCoro::Task<> download(SyncDeviceIdentity identity, std::int64_t customerId);

    // Waits for the slot, uploads, then download. An id below 1: SyncArgumentError "A positive
    // customer identity is required." before waiting.
    QCoro::Task<> refresh(SyncDeviceIdentity identity, std::int64_t customerId);

    // Waits for the slot, then reads the customers matching the text. A text that trimmed holds not
    // 1 to 250 characters: SyncArgumentError "A customer search query is required." before waiting.
    QCoro::Task<std::vector<ServerChange>> search(SyncDeviceIdentity identity, std::string query);

private:
    QCoro::Task<> refreshInSlot(SyncDeviceIdentity identity, std::int64_t customerId);
    QCoro::Task<> searchInSlot(SyncDeviceIdentity identity, std::string query,
                               std::shared_ptr<std::vector<ServerChange>> found);

    const SyncGateway& gateway_;
    SyncCustomerSnapshots& store_;
    SyncRunSlot& slot_;
    const SyncEngineLife life_;
};

} // namespace valtora
