#include "features/sync/application/sync_upload_run.h"

#include "core/support/logging.h"
#include "features/sync/application/sync_event_loop_turn.h"
#include "features/sync/application/sync_upload_claim_ahead.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace valtora {

namespace {

std::vector<std::int64_t> idsOf(const std::vector<SyncQueueItem>& items)
{
    std::vector<std::int64_t> ids;
    ids.reserve(items.size());
    for (const auto& item : items)
        ids.push_back(item.id);
    return ids;
}

// The batch that goes out next. Chosen while the batch before it travels, it comes with its
// request body and its claim made then.
struct NextBatch {
    std::vector<SyncQueueItem> items;
    std::optional<SyncPreparedBody> body;
    std::optional<SyncClaimAhead> claimedAhead;
};

// One upload phase. Each step is a plain call that ends in a value, what it throws turned into a
// failure where it is caught; the loop reads the steps in the order they happen:
//
//   select the first batch; then, for as long as a batch travels or one is due:
//     await the answer to the batch on its way
//     claim and send the next one, when that answer is all SYNCED and nothing has failed
//     acknowledge the answer (or record the batch FAILED) while the next one travels
//     put back a batch claimed ahead that did not go out
//     select the batch after the one now on its way
//     claim that one ahead, then announce the batch on its way
//
// The answer's acknowledgements, the next selection and the claim made ahead each start on a turn
// of the event loop of their own, so the till waits behind one of them at most (each takes about
// what a change page takes; the selection and the claim together took as long as the longest
// pages). Should the till write between the selection and the claim, the claim made ahead is
// refused and the batch is claimed, every item checked again, when it goes. The announcement (a
// journal row, which the claim's check counts out) follows the claim: what the till does on
// hearing that a batch went out comes after the batch behind it was claimed, and a write of the
// till's then is caught by that check.
//
// So the ERP posts a batch while the terminal records the last, and the next batch goes out as
// soon as the answer before it is in. The journal shows what it would show if each batch waited
// for the last: a batch goes out only once the previous one's answer is in and all SYNCED, and
// its "Uploading" row follows the previous one's "acknowledged" row.
class UploadRun {
public:
    UploadRun(SyncUploadQueue& queue, SyncJournal& journal, const SyncUploadTransport& transport,
              SyncDeviceIdentity identity, std::string runId, int batchSize, SyncUploadProgress onUploading)
        : queue_(queue), journal_(journal), transport_(transport), identity_(std::move(identity)),
          runId_(std::move(runId)), batchSize_(batchSize), onUploading_(std::move(onUploading))
    {
    }

    QCoro::Task<SyncUploadResult> uploadAll()
    {
        NextBatch next = select();
        std::optional<SyncUploadExchange> travelling;
        while (travelling || !next.items.empty()) {
            std::optional<SyncBatchAcknowledged> answer;
            if (travelling) {
                answer = receive(co_await travelling->outcome(), *travelling);
                if (!answer) travelling.reset();
            }

            // The batch chosen while this one travelled goes out before this one is recorded.
            std::optional<SyncUploadExchange> following;
            if (!failure_ && (!answer || answer->allSynced()) && !next.items.empty()) {
                following = claimAndSend(next);
                if (following) co_await following->written();
            }
            if (travelling) {
                co_await nextEventLoopTurn();
                acknowledge(*travelling, *answer);
            }
            travelling.reset();
            putBack(next);

            if (!following) {
                if (failure_ || (answer && !answer->allSynced())) break;
                // Nothing went out (nothing was due while the last batch travelled, or the claim
                // found every item stale): what is due now, with nothing on its way.
                co_await nextEventLoopTurn();
                next = select();
                continue;
            }
            // The batch after the one now on its way is chosen and claimed while it travels.
            co_await nextEventLoopTurn();
            next = failure_ ? NextBatch{} : select();
            if (!next.items.empty()) {
                co_await nextEventLoopTurn();
                claimAhead(next);
            }
            announce(*following);
            travelling = std::move(following);
        }
        if (failure_) failure_->raise();
        co_return result_;
    }

private:
    // ---- The steps ----

    // The due batch; none once the selection fails.
    NextBatch select()
    {
        auto selected = attemptValue([this] { return queue_.dueQueueItems(batchSize_); });
        if (const auto* failure = failureOf(selected)) {
            fail(*failure);
            return {};
        }
        return NextBatch{std::get<std::vector<SyncQueueItem>>(std::move(selected)), std::nullopt, std::nullopt};
    }

    // The due batch chosen while another travels gets its request body made and its claim taken
    // now, so that it can go out the moment the answer before it is in. A claim that fails keeps
    // the batch from going out; a body that cannot be made now is made again when it goes.
    void claimAhead(NextBatch& next)
    {
        next.body = prepareBody(next.items);
        auto claimed = SyncClaimAhead::claim(queue_, next.items);
        if (const auto* failure = failureOf(claimed)) {
            fail(*failure);
        } else {
            next.claimedAhead = std::get<std::optional<SyncClaimAhead>>(std::move(claimed));
        }
    }

    std::optional<SyncPreparedBody> prepareBody(const std::vector<SyncQueueItem>& items) const
    {
        auto prepared = attemptValue([&] {
            auto itemTexts = toUploadTexts(items);
            auto body = transport_.uploadRequestBody(identity_, itemTexts);
            return SyncPreparedBody{std::move(body), std::move(itemTexts)};
        });
        if (failureOf(prepared)) return std::nullopt;
        return std::get<SyncPreparedBody>(std::move(prepared));
    }

    // The batch's items as claimed for sending now. A claim made ahead serves when nothing was
    // written since; otherwise (the till editing a sale may have made an item stale) it is put
    // back and the items are claimed afresh, which checks every one of them again.
    SyncStepOutcome<std::vector<SyncQueueItem>> claim(NextBatch& next)
    {
        if (next.claimedAhead && next.claimedAhead->isHeld()) {
            const auto untouched = next.claimedAhead->isUntouched();
            if (const auto* failure = failureOf(untouched)) return *failure;
            if (std::get<bool>(untouched)) {
                next.claimedAhead->use();
                return std::move(next.items);
            }
            if (auto failure = next.claimedAhead->release()) return std::move(*failure);
        }
        return attemptValue([&] { return queue_.markQueueSyncing(std::move(next.items)); });
    }

    // Claims the batch and sends it; none when the claim fails or finds nothing left to send.
    std::optional<SyncUploadExchange> claimAndSend(NextBatch& next)
    {
        const auto chosen = idsOf(next.items);
        auto claimed = claim(next);
        if (const auto* failure = failureOf(claimed)) {
            fail(*failure);
            return std::nullopt;
        }
        auto items = std::get<std::vector<SyncQueueItem>>(std::move(claimed));
        if (items.empty()) return std::nullopt;
        // The body made ahead is the claimed batch's only when the claim took all of it.
        std::optional<SyncPreparedBody> body;
        if (idsOf(items) == chosen) body = std::move(next.body);
        return SyncUploadExchange(transport_, identity_, std::move(items), std::move(body));
    }

    // The "Uploading" row of a batch that has gone out.
    void announce(const SyncUploadExchange& exchange)
    {
        const auto size = exchange.items().size();
        ++result_.batches;
        if (auto failure = attemptStep([&] {
                if (onUploading_) onUploading_(result_.uploaded, static_cast<int>(size));
                journal_.recordRun(SyncDirection::outbound, "Uploading " + std::to_string(size) + " queued operations.",
                                   runId_, SyncLogStatus::started);
            })) {
            fail(std::move(*failure));
        }
    }

    // The answer to a batch, or none once the exchange failed (and the batch is recorded FAILED).
    std::optional<SyncBatchAcknowledged> receive(SyncExchangeOutcome outcome, const SyncUploadExchange& exchange)
    {
        if (auto* failure = std::get_if<SyncStepFailure>(&outcome)) {
            recordFailed(exchange, *failure);
            fail(std::move(*failure));
            return std::nullopt;
        }
        return std::get<SyncBatchAcknowledged>(std::move(outcome));
    }

    // Settles the batch's commands with the ERP's answer. Should that fail, the batch is recorded
    // FAILED instead and goes again under the same keys, answered from the ERP's ledger.
    void acknowledge(const SyncUploadExchange& exchange, const SyncBatchAcknowledged& answer)
    {
        if (auto failure = attemptStep([&] {
                queue_.applyAcknowledgements(answer.acknowledgements, runId_, &exchange.sentTexts());
            })) {
            recordFailed(exchange, *failure);
            fail(std::move(*failure));
            return;
        }
        for (const auto& acknowledgement : answer.acknowledgements) {
            if (acknowledgement.status == SyncAcknowledgementStatus::synced) ++result_.uploaded;
            if (acknowledgement.status == SyncAcknowledgementStatus::conflict) ++result_.conflicts;
        }
        if (auto failure = attemptStep([&] {
                journal_.recordRun(SyncDirection::outbound,
                                   std::to_string(answer.acknowledgements.size()) + " operations acknowledged.",
                                   runId_, SyncLogStatus::success);
            })) {
            fail(std::move(*failure));
        }
    }

    // The batch stays for a later run: FAILED with its back-off, sent again under the same keys, so
    // a batch the ERP did commit is answered from its ledger, never committed twice. Should even
    // that fail, the batch stays claimed until the next reconcile recovers it.
    void recordFailed(const SyncUploadExchange& exchange, const SyncStepFailure& failure)
    {
        if (auto unrecorded = attemptStep([&] {
                queue_.markOutboundFailure(exchange.items(), failure.text, runId_);
                journal_.recordRun(SyncDirection::outbound, failure.text, runId_, SyncLogStatus::failed);
            })) {
            qCWarning(logging::syncUpload) << "a failed batch stays claimed:" << unrecorded->text.c_str();
        }
    }

    // A batch claimed ahead that does not go out goes back as it was. Should that fail, it stays
    // claimed until a later reconcile finds the claim stale.
    void putBack(NextBatch& next)
    {
        if (!next.claimedAhead) return;
        if (auto failure = next.claimedAhead->release()) {
            qCWarning(logging::syncUpload) << "a batch claimed ahead stays claimed:" << failure->text.c_str();
            fail(std::move(*failure));
        }
    }

    // The run fails with the first failure; later ones are only logged.
    void fail(SyncStepFailure failure)
    {
        if (failure_) {
            qCWarning(logging::syncUpload) << "while the upload was failing:" << failure.text.c_str();
            return;
        }
        failure_ = std::move(failure);
    }

    SyncUploadQueue& queue_;
    SyncJournal& journal_;
    const SyncUploadTransport& transport_;
    const SyncDeviceIdentity identity_;
    const std::string runId_;
    const int batchSize_;
    const SyncUploadProgress onUploading_;
    SyncUploadResult result_;
    std::optional<SyncStepFailure> failure_;
};

} // namespace

QCoro::Task<SyncUploadResult> uploadDueBatches(SyncUploadQueue& queue, SyncJournal& journal,
                                               const SyncUploadTransport& transport, SyncDeviceIdentity identity,
                                               std::string runId, int batchSize, SyncUploadProgress onUploading)
{
    UploadRun run(queue, journal, transport, std::move(identity), std::move(runId), batchSize,
                  std::move(onUploading));
    co_return co_await run.uploadAll();
}

QCoro::Task<SyncUploadResult> runUploadPhase(SyncUploadQueue& queue, SyncJournal& journal,
                                             const SyncUploadTransport& transport, SyncDeviceIdentity identity,
                                             std::string runId, int batchSize, SyncUploadProgress onUploading)
{
    queue.reconcilePendingRows(identity);
    co_return co_await uploadDueBatches(queue, journal, transport, std::move(identity), std::move(runId), batchSize,
                                        std::move(onUploading));
}

} // namespace valtora
