#pragma once

// The real upload queue with one step made to fail: every call goes through to the queue, except
// the chosen call of the chosen step, which throws before it reaches the queue (as a step whose
// transaction fails leaves nothing behind). An observer may watch the steps as they are entered.

#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_upload_queue.h"

#include <QMetaType>

#include <functional>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace valtora::test {

class FaultyUploadQueue final : public SyncUploadQueue {
public:
    enum class Step {
        none,
        select,
        claim,
        claimAhead,
        checkClaimAhead,
        releaseClaimAhead,
        markFailed,
        acknowledge,
    };

    // The text the failing call throws (SyncStateError).
    static std::string failureText(Step step)
    {
        switch (step) {
        case Step::none:
            break;
        case Step::select:
            return "The due commands could not be read.";
        case Step::claim:
            return "The batch could not be claimed.";
        case Step::claimAhead:
            return "The next batch could not be claimed ahead.";
        case Step::checkClaimAhead:
            return "The batch claimed ahead could not be checked.";
        case Step::releaseClaimAhead:
            return "The batch claimed ahead could not be put back.";
        case Step::markFailed:
            return "The failed batch could not be recorded.";
        case Step::acknowledge:
            return "The acknowledgements could not be applied.";
        }
        return {};
    }

    // `occurrence` counts the step's calls from 1.
    FaultyUploadQueue(SyncUploadQueue& queue, Step failing, int occurrence)
        : queue_(queue), failing_(failing), occurrence_(occurrence)
    {
    }

    // Told of each call as it is entered (the step and its call, counted from 1), before it reaches
    // the queue or fails.
    void watch(std::function<void(Step, int)> observer) { observer_ = std::move(observer); }

    // How often the step was called, the failing call included.
    int calls(Step step) const
    {
        const auto found = calls_.find(step);
        return found == calls_.end() ? 0 : found->second;
    }

    void reconcilePendingRows(const SyncDeviceIdentity& identity) override { queue_.reconcilePendingRows(identity); }
    std::vector<SyncQueueItem> dueQueueItems(int batchSize) override
    {
        enter(Step::select);
        return queue_.dueQueueItems(batchSize);
    }
    std::vector<SyncQueueItem> markQueueSyncing(std::vector<SyncQueueItem> items) override
    {
        enter(Step::claim);
        return queue_.markQueueSyncing(std::move(items));
    }
    std::unique_ptr<ClaimedAhead> claimBatchAhead(const std::vector<SyncQueueItem>& items) override
    {
        enter(Step::claimAhead);
        return queue_.claimBatchAhead(items);
    }
    bool isClaimedAheadUntouched(const ClaimedAhead& claim) override
    {
        enter(Step::checkClaimAhead);
        return queue_.isClaimedAheadUntouched(claim);
    }
    void releaseClaimedAhead(const ClaimedAhead& claim) override
    {
        enter(Step::releaseClaimAhead);
        queue_.releaseClaimedAhead(claim);
    }
    void markOutboundFailure(const std::vector<SyncQueueItem>& items, const std::string& errorText,
                             const std::string& runId) override
    {
        enter(Step::markFailed);
        queue_.markOutboundFailure(items, errorText, runId);
    }
    void applyAcknowledgements(const std::vector<SyncAcknowledgement>& acknowledgements, const std::string& runId,
                               const std::unordered_map<std::string, std::string>* sentTexts = nullptr) override
    {
        enter(Step::acknowledge);
        queue_.applyAcknowledgements(acknowledgements, runId, sentTexts);
    }

private:
    void enter(Step step)
    {
        const int call = ++calls_[step];
        if (observer_) observer_(step, call);
        if (step == failing_ && call == occurrence_) throw SyncStateError(failureText(step));
    }

    SyncUploadQueue& queue_;
    Step failing_;
    int occurrence_;
    std::map<Step, int> calls_;
    std::function<void(Step, int)> observer_;
};

} // namespace valtora::test

Q_DECLARE_METATYPE(valtora::test::FaultyUploadQueue::Step)
