#pragma once

// History downloads on the operational database: the payout and transfer history of the
// terminal's branch and the invoice history of selected invoices, cached as SYNCED rows. A row is
// matched only against the rows a page names (by GUID or natural key), never by the ERP's id;
// rows with work in hand and newer local copies are skipped, and nothing lands outside the
// terminal's branch. The invoice history also gives local lay-bys the number the ERP posted them
// under, and takes debtor receipt mirror rows over as the ERP's own payment rows.

#include "core/database/sqlite.h"
#include "features/sync/data/sqlite_sync_inbound_store.h"
#include "features/sync/data/sqlite_sync_journal.h"
#include "features/sync/data/sync_clock_text.h"
#include "features/sync/domain/sync_history_store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace valtora {

class SqliteSyncHistory final : public SyncHistoryStore {
public:
    SqliteSyncHistory(sqlite::Connection& connection, SqliteSyncJournal& journal, SqliteSyncInboundStore& inbound,
                      const Clock& clock);

    void applyBranchHistoryPage(const std::string& table, const SyncChangePage& page,
                                const SyncDeviceIdentity& identity,
                                const std::optional<std::string>& runId = std::nullopt) override;
    void applyInvoiceHistorySnapshot(const SyncInvoiceHistory& changes, const std::set<std::string>& invoiceNumbers,
                                     const SyncDeviceIdentity& identity, const std::string& runId) override;
    std::set<std::string> pendingLaybyInvoiceRenames(const SyncDeviceIdentity& identity) override;

    // Whether the row's branch_id (lenient) is the branch or, for ibt_header, its branch_to is.
    static bool branchHistoryInScope(const std::string& table, const sqlite::Row& row, std::int64_t branchId);
    // Whether a local invoice_payment row (all columns) is a debtor receipt mirror row standing
    // for the ERP's payment row of the payload.
    // With toTheCent the amounts need only agree to within a cent once rounded to cents: the ERP
    // may round an allocation the other way in its last cent.
    static bool matchesDebtorReceiptMirror(const sqlite::Row& local, const nlohmann::ordered_json& payload,
                                           bool toTheCent = false);
    // The JSON object of a jparams value; an empty object when it is none or malformed.
    static nlohmann::ordered_json debtorReceiptMetadata(const sqlite::Value& value);

    // Tests only: called inside the invoice history's transaction after each lay-by rename.
    void setAfterRename(std::function<void()> hook) { afterRename_ = std::move(hook); }

private:
    struct Page;
    void applyBranchChange(Page& page, const ServerChange& change, const std::set<std::string>& protectedNumbers);
    void applyInvoiceHistoryPage(const std::string& table, const std::vector<ServerChange>& changes,
                                 const SyncDeviceIdentity& identity, const std::string& runId);
    // The mirror rows of the page's invoices that no ERP row took over, once the ERP's rows of
    // their payment cover what the receipt allocated to the invoice: they would count the payment
    // a second time beside the ERP's rows.
    void removeCoveredMirrors(const std::set<std::string>& invoiceNumbers);
    void renameLayby(const ServerChange& change, const SyncInvoiceHistory& changes, const SyncDeviceIdentity& identity);

    sqlite::Connection& connection_;
    SqliteSyncJournal& journal_;
    SqliteSyncInboundStore& inbound_;
    SyncClockText clockText_;
    std::function<void()> afterRename_;
};

} // namespace valtora
