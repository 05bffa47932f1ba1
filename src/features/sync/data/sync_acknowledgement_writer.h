#pragma once

// What the ERP's answer to a batch does to the queue and the source rows: SYNCED closes an item
// and its claimed rows (the root takes the ERP's version, terminal counters are raised, never
// lowered, a confirmed return settles its stock and tag rows); CONFLICT is final; FAILED, and a
// return the ERP did not post under the terminal's numbers, is retried after 60 seconds. A batch
// whose exchange failed is FAILED with a back-off. Every item gets its OUTBOUND journal entry.
// Runs inside the upload queue's transactions.

#include "core/database/sqlite.h"
#include "features/sync/data/sqlite_sync_device.h"
#include "features/sync/data/sqlite_sync_journal.h"
#include "features/sync/data/sync_aggregate_reader.h"
#include "features/sync/data/sync_clock_text.h"
#include "features/sync/data/sync_listed_rows.h"
#include "features/sync/domain/sync_acknowledgement.h"
#include "features/sync/domain/sync_queue_item.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace valtora {

class SyncAcknowledgementWriter {
public:
    // The item a selection read under the queue row's id, if the queue still holds it.
    using SelectedItem = std::function<const SyncQueueItem*(std::int64_t id)>;

    SyncAcknowledgementWriter(sqlite::Connection& connection, const SqliteSyncDevice& device,
                              SqliteSyncJournal& journal, SyncAggregateReader& aggregates, SyncListedRows& listedRows,
                              const Clock& clock);

    // Settles every acknowledged command of a batch. Keys without a queue row are ignored.
    // `requestTexts` are the journal's request texts of selected items, by idempotency key.
    void applyAcknowledgements(const std::vector<SyncAcknowledgement>& acknowledgements, const std::string& runId,
                               const std::unordered_map<std::string, std::string>& requestTexts,
                               const SelectedItem& selected);
    // The batch's exchange failed: every item FAILED with its back-off, its claimed rows FAILED,
    // one FAILED journal entry per item.
    void markOutboundFailure(const std::vector<SyncQueueItem>& items, const std::string& errorText,
                             const std::string& runId);
    // Sets a member row that is still claimed at the member's version; answers whether it did.
    bool setMemberStatus(const SyncSourceMember& member, SyncAcknowledgementStatus status,
                         const std::optional<std::string>& error = std::nullopt,
                         std::optional<std::int64_t> serverVersion = std::nullopt);

private:
    // Rows of SYNCED items waiting to be moved together, and the members they belong to.
    struct SyncedRows {
        std::map<std::string, std::vector<SyncListedRows::Row>> tables;
        std::set<std::pair<std::string, std::string>> members;
    };
    void markSynced(SyncedRows& synced);
    void applyAcknowledgement(const SyncAcknowledgement& acknowledgement, const std::string& runId,
                              std::vector<SyncQueueItem>& returns,
                              const std::unordered_map<std::string, std::string>& requestTexts,
                              const SelectedItem& selectedItem, SyncedRows& synced);
    void raiseTerminalCounters(const SyncQueueItem& item, const nlohmann::ordered_json& result);
    void settleReturnInventory(const SyncQueueItem& item);

    sqlite::Connection& connection_;
    const SqliteSyncDevice& device_;
    SqliteSyncJournal& journal_;
    SyncAggregateReader& aggregates_;
    SyncListedRows& listedRows_;
    SyncClockText clockText_;
};

} // namespace valtora
