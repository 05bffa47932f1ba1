#pragma once

// The history downloads of the engine: the payouts and transfers of the branch, and the ERP's
// history of given invoices, with the refresh after a debtor payment or return that ends in it.
// Histories keep no checkpoint: every table of the mode is read from cursor "0". None of their
// journal entries counts as a successful synchronisation. The engine forwards its history
// operations here; the download runs inside the slot of whoever calls it, the refresh takes the
// engine's slot (waiting for it).

#include "features/sync/application/sync_run_slot.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_enums.h"
#include "features/sync/domain/sync_run.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace valtora {

class SyncCustomerDownload;
class SyncGateway;
class SyncHistoryStore;
class SyncJournal;

// The stores a history download writes: the journal of its steps and the history tables.
struct SyncHistoryStores {
    SyncJournal& journal;
    SyncHistoryStore& history;
};

class SyncHistoryDownload {
public:
    // Borrows the gateway and the stores, which outlive the engine, and the engine's slot and its
    // customer unit; the unit goes with the engine.
    SyncHistoryDownload(const SyncGateway& gateway, SyncHistoryStores stores, SyncCustomerDownload& customers,
                        SyncRunSlot& slot, SyncEngineLife life)
        : gateway_(gateway), stores_(stores), customers_(customers), slot_(slot), life_(life)
    {
    }

    // Every table of the history mode from cursor "0". Payout and transfer pages are applied page
    // by page; the invoice history (which needs invoice numbers, at most 50) is kept and applied at
    // the end in one transaction. A cursor that does not move on as it must fails the download.
    // Answers uploaded 0, the rows received, conflicts 0. No invoice numbers for the invoice
    // history: SyncArgumentError "At least one invoice number is required."; a mode that is no
    // history: SyncArgumentError "mode: A history mode is required.".
    QCoro::Task<SyncRunResult> download(SyncDeviceIdentity identity, SyncRunMode mode,
                                        std::vector<std::string> invoiceNumbers = {},
                                        SyncProgressCallback onProgress = {});

    // After a debtor payment or return: waits, then inside the slot a full upload with a download
    // of branch_terminal only (from "BOOTSTRAP" with the invoice counter check when
    // refreshTerminalSnapshot), the snapshot of each customer in the given order, the ERP's
    // history of the invoices (trimmed, de-duplicated, 50 at a time), then afterRefresh. Before
    // waiting it refuses an empty set of numbers, a blank number or a customer id below 1 with
    // SyncArgumentError naming invoiceNumbers.
    QCoro::Task<> refreshAfterDebtorPayment(SyncDeviceIdentity identity, std::vector<std::string> invoiceNumbers,
                                            std::vector<std::int64_t> customerIds,
                                            std::function<QCoro::Task<>()> afterRefresh, bool refreshTerminalSnapshot);

private:
    QCoro::Task<> refreshInSlot(SyncDeviceIdentity identity, std::vector<std::string> invoiceNumbers,
                                std::vector<std::int64_t> customerIds, std::function<QCoro::Task<>()> afterRefresh,
                                bool refreshTerminalSnapshot);

    const SyncGateway& gateway_;
    const SyncHistoryStores stores_;
    SyncCustomerDownload& customers_;
    SyncRunSlot& slot_;
    const SyncEngineLife life_;
};

} // namespace valtora
