/*
 * Wraps the queue's claim made ahead in a handle that is held until it is used or released, with
 * whatever the queue throws returned as a failure value.
 */
#include "features/sync/application/sync_upload_claim_ahead.h"

#include <utility>

namespace valtora {

SyncStepOutcome<std::optional<SyncClaimAhead>> SyncClaimAhead::claim(SyncUploadQueue& queue,
                                                                     const std::vector<SyncQueueItem>& items)
{
    auto made = attemptValue([&] { return queue.claimBatchAhead(items); });
    if (const auto* failure = failureOf(made)) return *failure;
    auto handle = std::get<std::unique_ptr<SyncUploadQueue::ClaimedAhead>>(std::move(made));
    // A null handle is the queue declining, not a failure.
    if (!handle) return std::optional<SyncClaimAhead>();
    return std::optional<SyncClaimAhead>(SyncClaimAhead(queue, std::move(handle)));
}

SyncStepOutcome<bool> SyncClaimAhead::isUntouched() const
{
    if (!claim_) return false;
    return attemptValue([this] { return queue_->isClaimedAheadUntouched(*claim_); });
}

std::optional<SyncStepFailure> SyncClaimAhead::release()
{
    if (!claim_) return std::nullopt;
    // Emptied before the queue is called, so a release that throws still leaves nothing held and a
    // second call does nothing.
    const auto claim = std::move(claim_);
    return attemptStep([&] { queue_->releaseClaimedAhead(*claim); });
}

} // namespace valtora
