#pragma once

// The durable upload queue as the upload phase of a run uses it: build and repair it, choose the
// due commands, claim them for sending, and settle them with the ERP's answer or a failure. Every
// call is one step that leaves the queue consistent on its own, so a run that stops between two
// calls is picked up by the next reconcile (stale claims are recovered, and a command goes again
// under the same idempotency key).

#include "features/sync/domain/sync_acknowledgement.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_queue_item.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace valtora {

class SyncUploadQueue {
public:
    // What the queue keeps of a batch it claimed ahead of its turn, to check it and put it back.
    // Only the queue that made it reads it.
    class ClaimedAhead {
    public:
        virtual ~ClaimedAhead() = default;

    protected:
        ClaimedAhead() = default;
        ClaimedAhead(const ClaimedAhead&) = default;
        ClaimedAhead& operator=(const ClaimedAhead&) = default;
    };

    virtual ~SyncUploadQueue() = default;

    // Keeps the identity as the current one and builds and repairs the queue: referential
    // integrity, stale claims, the table-direction policy, retirement of items that are no longer
    // current, and one command per pending aggregate.
    virtual void reconcilePendingRows(const SyncDeviceIdentity& identity) = 0;
    // The due items of the smallest open priority class, at most batchSize, by id.
    virtual std::vector<SyncQueueItem> dueQueueItems(int batchSize) = 0;
    // Claims the items that are still current together with the rows that need upload; answers
    // the claimed items in the given order. A row that changed under the claim throws
    // SyncStateError and claims nothing.
    virtual std::vector<SyncQueueItem> markQueueSyncing(std::vector<SyncQueueItem> items) = 0;
    // Claims the items the last selection just answered, all of them, as markQueueSyncing would,
    // while the batch before them is still on its way; none when that cannot be done safely now
    // (the batch is then claimed with markQueueSyncing when it goes).
    virtual std::unique_ptr<ClaimedAhead> claimBatchAhead(const std::vector<SyncQueueItem>& items) = 0;
    // Whether nothing has changed the database since the claim was made ahead.
    virtual bool isClaimedAheadUntouched(const ClaimedAhead& claim) = 0;
    // Puts a batch claimed ahead back as it was before the claim.
    virtual void releaseClaimedAhead(const ClaimedAhead& claim) = 0;
    // The batch's exchange failed: every item FAILED with its back-off, its claimed rows FAILED,
    // one FAILED journal entry per item.
    virtual void markOutboundFailure(const std::vector<SyncQueueItem>& items, const std::string& errorText,
                                     const std::string& runId) = 0;
    // Settles every acknowledged command of a batch at once; any error settles none of them.
    // `sentTexts`, when given, are the batch's upload items as they were sent
    // (SyncQueueItem::toUploadText) by idempotency key.
    virtual void applyAcknowledgements(const std::vector<SyncAcknowledgement>& acknowledgements,
                                       const std::string& runId,
                                       const std::unordered_map<std::string, std::string>* sentTexts = nullptr) = 0;

protected:
    SyncUploadQueue() = default;
    SyncUploadQueue(const SyncUploadQueue&) = default;
    SyncUploadQueue& operator=(const SyncUploadQueue&) = default;
};

} // namespace valtora
