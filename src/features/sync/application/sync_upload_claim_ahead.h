#pragma once

// The batch after the one on its way, claimed while that one travels, so that it can go out the
// moment the answer before it is in and all SYNCED. A claim made ahead that does not go out (the
// answer before it was not all SYNCED, or the run failed) is put back as it was; should putting it
// back fail, its rows stay claimed until a later reconcile finds the claim stale.

#include "features/sync/domain/sync_queue_item.h"
#include "features/sync/domain/sync_step_failure.h"
#include "features/sync/domain/sync_upload_queue.h"

#include <memory>
#include <optional>
#include <vector>

namespace valtora {

class SyncClaimAhead {
public:
    // Claims the items the queue's selection has just answered. None when the queue cannot claim
    // them safely now: the batch is then claimed when it goes.
    static SyncStepOutcome<std::optional<SyncClaimAhead>> claim(SyncUploadQueue& queue,
                                                                const std::vector<SyncQueueItem>& items);

    // Whether the claim still stands as it was made: nothing has been written since that might
    // have made an item stale (the till editing a sale).
    SyncStepOutcome<bool> isUntouched() const;
    // The batch goes out under the claim: there is nothing left to put back.
    void use() { claim_.reset(); }
    // The batch does not go out under the claim: its items and rows go back as they were. Tried
    // once: should it fail, they stay claimed until a later reconcile finds the claim stale.
    std::optional<SyncStepFailure> release();
    bool isHeld() const { return claim_ != nullptr; }

private:
    SyncClaimAhead(SyncUploadQueue& queue, std::unique_ptr<SyncUploadQueue::ClaimedAhead> claim)
        : queue_(&queue), claim_(std::move(claim))
    {
    }

    SyncUploadQueue* queue_;
    std::unique_ptr<SyncUploadQueue::ClaimedAhead> claim_;
};

} // namespace valtora
