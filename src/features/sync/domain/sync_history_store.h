#pragma once

// Where history downloads land: the payout and transfer history of the branch, page by page, and
// the invoice history of selected invoices, all of one download at once, with the renames of
// lay-bys the ERP posted under a number of its own. History rows are cached SYNCED; a row with
// work in hand, or a newer local copy, is never overwritten.

#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_device_identity.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace valtora {

// The invoice history rows of one download, kept under the table they were fetched for.
using SyncInvoiceHistory = std::map<std::string, std::vector<ServerChange>>;

class SyncHistoryStore {
public:
    virtual ~SyncHistoryStore() = default;

    // One page of pay_out, ibt_header or ibt_detail history in its own transaction.
    virtual void applyBranchHistoryPage(const std::string& table, const SyncChangePage& page,
                                        const SyncDeviceIdentity& identity,
                                        const std::optional<std::string>& runId = std::nullopt) = 0;
    // The invoice history of one download (invoice_header, invoice_detail and invoice_payment),
    // the lay-by renames included, in one transaction.
    virtual void applyInvoiceHistorySnapshot(const SyncInvoiceHistory& changes,
                                             const std::set<std::string>& invoiceNumbers,
                                             const SyncDeviceIdentity& identity, const std::string& runId) = 0;
    // The ERP numbers of acknowledged lay-bys that still carry their local number.
    virtual std::set<std::string> pendingLaybyInvoiceRenames(const SyncDeviceIdentity& identity) = 0;

protected:
    SyncHistoryStore() = default;
    SyncHistoryStore(const SyncHistoryStore&) = default;
    SyncHistoryStore& operator=(const SyncHistoryStore&) = default;
};

} // namespace valtora
