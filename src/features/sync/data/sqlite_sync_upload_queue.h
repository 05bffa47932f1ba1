#pragma once

// The durable upload queue of procedure commands in the operational database: reconciled from
// the pending rows, the due commands selected by priority class, claimed (the batch after the one
// on its way ahead of time), released, failed and acknowledged.
//
// The queue is synchronous and borrows the one operational connection. Every multi-row change is
// one BEGIN IMMEDIATE transaction with nothing awaited inside; every step is a separate call that
// leaves the database consistent, so a run that stops between two calls (a crash, a lost answer)
// is picked up by the next run: the reconcile recovers stale claims and retires what changed,
// and a command is resent under the same idempotency key for as long as its rows keep their
// versions.

#include "core/database/sqlite.h"
#include "features/sync/data/sqlite_sync_device.h"
#include "features/sync/data/sqlite_sync_journal.h"
#include "features/sync/data/sync_acknowledgement_writer.h"
#include "features/sync/data/sync_aggregate_reader.h"
#include "features/sync/data/sync_clock_text.h"
#include "features/sync/data/sync_listed_rows.h"
#include "features/sync/data/sync_payload_builder.h"
#include "features/sync/data/sync_queue_memory.h"
#include "features/sync/data/sync_queue_reconciler.h"
#include "features/sync/data/sync_schema.h"
#include "features/sync/data/sync_table_catalog.h"
#include "features/sync/domain/sync_acknowledgement.h"
#include "features/sync/domain/sync_queue_hold.h"
#include "features/sync/domain/sync_queue_item.h"
#include "features/sync/domain/sync_upload_queue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace valtora {

class SqliteSyncUploadQueue final : public SyncUploadQueue {
public:
    using UuidSource = SyncQueueReconciler::UuidSource;

    // The clock gives "now" for every time the queue writes; the UUID source makes the keys of tag
    // commands (a new UUID per call when none is given).
    SqliteSyncUploadQueue(sqlite::Connection& connection, SqliteSyncDevice& device, SqliteSyncJournal& journal,
                          const Clock& clock, UuidSource newUuid = {});
    SqliteSyncUploadQueue(const SqliteSyncUploadQueue&) = delete;
    SqliteSyncUploadQueue& operator=(const SqliteSyncUploadQueue&) = delete;

    // Keeps the identity as the device's current one (even when the transaction then fails) and
    // builds and repairs the queue in one transaction (see SyncQueueReconciler).
    void reconcilePendingRows(const SyncDeviceIdentity& identity) override;
    // The due items of the smallest open priority class, at most batchSize, by id.
    std::vector<SyncQueueItem> dueQueueItems(int batchSize) override;
    // Claims the items that are still current together with the rows that need upload; answers
    // the claimed items in the given order. A row that changed under the claim throws
    // SyncStateError "The aggregate changed while it was being claimed." and claims nothing.
    std::vector<SyncQueueItem> markQueueSyncing(std::vector<SyncQueueItem> items) override;

    using DatabaseState = SyncQueueMemory::DatabaseState;
    // A batch claimed ahead, while the batch before it is still on its way: what its items' queue
    // rows and claimed source rows held before, so that it can be put back.
    struct ClaimAheadRecord final : ClaimedAhead {
        struct PriorRow {
            std::string table;
            std::int64_t rowid = 0;
            sqlite::Value version;
            // Status, last attempt, attempt count and error, in the table's own columns.
            sqlite::Value status, lastAttempt, attempts, error;
        };
        std::vector<PriorRow> queueRows;
        std::vector<PriorRow> sourceRows;
        // The database as the claim left it.
        DatabaseState claimedAt;
    };
    // Claims the items the last selection just answered, all of them, as markQueueSyncing would,
    // when nothing has changed the database since and no two items share a source row; otherwise
    // claims nothing and answers nothing (the batch is claimed with markQueueSyncing when it goes).
    std::unique_ptr<ClaimedAhead> claimBatchAhead(const std::vector<SyncQueueItem>& items) override;
    // Whether nothing has changed the database since the claim was made.
    bool isClaimedAheadUntouched(const ClaimedAhead& claim) override;
    // Puts a batch claimed ahead back as it was before the claim: every item and row it still
    // holds claimed at the claimed version. A row the till changed meanwhile is left as it is.
    void releaseClaimedAhead(const ClaimedAhead& claim) override;
    // The batch's exchange failed (see SyncAcknowledgementWriter::markOutboundFailure).
    void markOutboundFailure(const std::vector<SyncQueueItem>& items, const std::string& errorText,
                             const std::string& runId) override;
    // Settles every acknowledged command of a batch in one transaction (see
    // SyncAcknowledgementWriter); any error rolls the whole batch back. `sentTexts`, when given,
    // are the batch's upload items as they were sent (SyncQueueItem::toUploadText) by idempotency
    // key: the journal records them as they stand when they hold no credential.
    void applyAcknowledgements(const std::vector<SyncAcknowledgement>& acknowledgements, const std::string& runId,
                               const std::unordered_map<std::string, std::string>* sentTexts = nullptr) override;
    // The open items (FAILED, SYNCING, CONFLICT) of the current identity that keep larger
    // priority classes from being sent, with the classes they hold back.
    std::vector<SyncQueueHold> queueHolds();

    // ---- Building blocks, open for tests ----
    nlohmann::ordered_json procedurePayload(const SyncProcedureConfig& procedure, const sqlite::Row& root);
    bool setMemberStatus(const SyncSourceMember& member, SyncAcknowledgementStatus status,
                         const std::optional<std::string>& error = std::nullopt,
                         std::optional<std::int64_t> serverVersion = std::nullopt);

private:
    void claimCheckedItems(const std::vector<SyncQueueItem>& items, const std::string& now,
                           ClaimAheadRecord* prior = nullptr);
    std::map<std::int64_t, sqlite::Row> queueRowsById(const std::vector<std::int64_t>& ids);
    // The due rows' ids, unordered (the selection sorts them itself).
    std::vector<std::int64_t> dueQueueIds(const SyncDeviceIdentity& identity);
    std::vector<std::int64_t> dueQueueIdsBySql(const SyncDeviceIdentity& identity);
    std::unordered_map<std::string, std::string>
    selectedRequestTexts(const std::vector<SyncAcknowledgement>& acknowledgements,
                         const std::unordered_map<std::string, std::string>* sentTexts) const;
    // The record of a claim this queue made ahead; SyncStateError for any other.
    static const ClaimAheadRecord& ownRecord(const ClaimedAhead& claim);

    sqlite::Connection& connection_;
    SqliteSyncDevice& device_;
    SyncClockText clockText_;
    // Column facts, read afresh at the start of every step.
    SyncTableCatalog catalog_;
    SyncAggregateReader aggregates_;
    SyncPayloadBuilder payloads_;
    SyncSchema schema_;
    SyncListedRows listedRows_;
    SyncQueueReconciler reconciler_;
    SyncAcknowledgementWriter acknowledgements_;
    // What the steps learned of the database while it stays as they last saw it.
    SyncQueueMemory memory_;
};

} // namespace valtora
