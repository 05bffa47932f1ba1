#include "features/sync/application/sync_upload_run.h"

#include "core/support/logging.h"
#include "features/sync/domain/sync_errors.h"

#include <QCoro/QCoroSignal>
#include <QMetaObject>
#include <QObject>
#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

namespace valtora {

namespace {

const std::string incompleteAcknowledgement = "The synchronization API returned an incomplete batch acknowledgement.";

} // namespace

std::string syncFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        // SyncApiException::what() is already its text form, with the HTTP status when known.
        return e.what();
    } catch (...) {
        return "Unknown synchronization failure.";
    }
}

void checkBatchAcknowledgements(const std::vector<SyncQueueItem>& batch,
                                const std::vector<SyncAcknowledgement>& acknowledgements)
{
    if (acknowledgements.size() != batch.size()) throw SyncStateError(incompleteAcknowledgement);
    std::set<std::string> expected;
    for (const auto& item : batch)
        expected.insert(item.idempotencyKey);
    std::set<std::string> seen;
    for (const auto& acknowledgement : acknowledgements) {
        if (!expected.contains(acknowledgement.idempotencyKey)) throw SyncStateError(incompleteAcknowledgement);
        if (!seen.insert(acknowledgement.idempotencyKey).second) throw SyncStateError(incompleteAcknowledgement);
    }
}

QCoro::Task<SyncUploadResult> runUploadPhase(SqliteSyncUploadQueue& queue, SyncJournal& journal, const HttpSyncApi& api,
                                             SyncDeviceIdentity identity, std::string runId, int batchSize,
                                             SyncUploadProgress onUploading)
{
    queue.reconcilePendingRows(identity);
    co_return co_await uploadDueBatches(queue, journal, api, std::move(identity), std::move(runId), batchSize,
                                        std::move(onUploading));
}

namespace {

// Goes off once a batch's request has been written, or once its answer is in, whichever comes
// first. The waiting loop resumes from the event loop, never inside the network stack's signal.
class RequestWritten final : public QObject {
    Q_OBJECT

public:
    bool hasFired() const noexcept { return fired_; }

    void fire()
    {
        if (fired_) return;
        fired_ = true;
        QMetaObject::invokeMethod(this, &RequestWritten::fired, Qt::QueuedConnection);
    }

signals:
    void fired();

private:
    bool fired_ = false;
};

// A claimed batch on its way to the ERP.
struct SentBatch {
    std::vector<SyncQueueItem> items;
    std::shared_ptr<RequestWritten> written;
    QCoro::Task<std::vector<SyncAcknowledgement>> answer;
    // Its "Uploading" journal row is written.
    bool announced = false;
    // The items as they were sent, by idempotency key, when the body was made ahead from them.
    std::unordered_map<std::string, std::string> sentTexts;
};

QCoro::Task<std::vector<SyncAcknowledgement>> awaitAnswer(QCoro::Task<std::vector<SyncAcknowledgement>> answer,
                                                          std::shared_ptr<RequestWritten> written)
{
    // An answer that comes before the request was seen written (a failure, a test transport)
    // lets the waiting loop go on all the same.
    const auto answered = qScopeGuard([written] { written->fire(); });
    co_return co_await std::move(answer);
}

QCoro::Task<std::vector<SyncAcknowledgement>> failedAnswer(std::exception_ptr failure)
{
    if (failure) std::rethrow_exception(failure);
    co_return {};
}

// A batch chosen ahead while the batch before it travelled, with its items written out and its
// request body made from them, and claimed when that could be done then.
struct ChosenBatch {
    std::vector<SyncQueueItem> items;
    std::optional<QByteArray> body;
    std::vector<std::string> itemTexts;
    std::optional<SqliteSyncUploadQueue::ClaimedAhead> claim;
    // Why the claim failed then: the batch is not sent, as if its claim had failed when it was due.
    std::exception_ptr claimFailure;
};

std::unordered_map<std::string, std::string> textsByKey(const std::vector<SyncQueueItem>& items,
                                                        std::vector<std::string> itemTexts)
{
    std::unordered_map<std::string, std::string> texts;
    for (std::size_t i = 0; i < items.size() && i < itemTexts.size(); ++i)
        texts.emplace(items[i].idempotencyKey, std::move(itemTexts[i]));
    return texts;
}

std::vector<std::int64_t> idsOf(const std::vector<SyncQueueItem>& items)
{
    std::vector<std::int64_t> ids;
    ids.reserve(items.size());
    for (const auto& item : items)
        ids.push_back(item.id);
    return ids;
}

// Never throws: a request that cannot even be made answers with its failure when awaited, so the
// claimed batch is recorded FAILED like any other failed exchange. `body` is the batch's request
// body when it was made ahead.
SentBatch send(const HttpSyncApi& api, const SyncDeviceIdentity& identity, std::vector<SyncQueueItem> items,
               std::optional<QByteArray> body)
{
    auto written = std::make_shared<RequestWritten>();
    QCoro::Task<std::vector<SyncAcknowledgement>> answer;
    try {
        auto onWritten = [signal = std::weak_ptr<RequestWritten>(written)] {
            if (const auto alive = signal.lock()) alive->fire();
        };
        answer = body ? api.uploadPrepared(std::move(*body), std::move(onWritten))
                      : api.upload(identity, items, std::move(onWritten));
    } catch (...) {
        answer = failedAnswer(std::current_exception());
    }
    auto watched = awaitAnswer(std::move(answer), written);
    return SentBatch{std::move(items), std::move(written), std::move(watched), false, {}};
}

QCoro::Task<> untilWritten(std::shared_ptr<RequestWritten> written)
{
    if (!written->hasFired()) co_await qCoro(written.get(), &RequestWritten::fired);
}

bool allSynced(const std::vector<SyncAcknowledgement>& acknowledgements)
{
    return std::all_of(acknowledgements.begin(), acknowledgements.end(),
                       [](const SyncAcknowledgement& a) { return a.status == SyncAcknowledgementStatus::synced; });
}

void announce(SyncJournal& journal, SentBatch& batch, const std::string& runId, SyncUploadResult& result,
              const SyncUploadProgress& onUploading)
{
    if (batch.announced) return;
    batch.announced = true;
    if (onUploading) onUploading(result.uploaded, static_cast<int>(batch.items.size()));
    journal.recordRun(SyncDirection::outbound,
                      "Uploading " + std::to_string(batch.items.size()) + " queued operations.", runId,
                      SyncLogStatus::started);
    ++result.batches;
}

// The batch stays for a later run: FAILED with its back-off, sent again under the same keys, so
// a batch the ERP did commit is answered from its ledger, never committed twice.
void recordFailure(SqliteSyncUploadQueue& queue, SyncJournal& journal, const std::vector<SyncQueueItem>& items,
                   const std::exception_ptr& failure, const std::string& runId)
{
    const std::string text = syncFailureText(failure);
    queue.markOutboundFailure(items, text, runId);
    journal.recordRun(SyncDirection::outbound, text, runId, SyncLogStatus::failed);
}

void recordAcknowledged(SyncJournal& journal, const std::vector<SyncAcknowledgement>& acknowledgements,
                        const std::string& runId, SyncUploadResult& result)
{
    journal.recordRun(SyncDirection::outbound, std::to_string(acknowledgements.size()) + " operations acknowledged.",
                      runId, SyncLogStatus::success);
    for (const auto& acknowledgement : acknowledgements) {
        if (acknowledgement.status == SyncAcknowledgementStatus::synced) ++result.uploaded;
        if (acknowledgement.status == SyncAcknowledgementStatus::conflict) ++result.conflicts;
    }
}

// A batch claimed ahead that does not go out after all. Should putting it back fail while the run
// fails for another reason, it stays claimed until a later reconcile finds the claim stale.
void releaseQuietly(SqliteSyncUploadQueue& queue, const std::optional<SqliteSyncUploadQueue::ClaimedAhead>& claim)
{
    if (!claim) return;
    try {
        queue.releaseClaimAhead(*claim);
    } catch (const std::exception& e) {
        qCWarning(logging::syncUpload) << "a batch claimed ahead stays claimed:" << e.what();
    }
}

// A batch that went out while the run was failing for another reason: its answer is awaited and
// recorded as usual, and its own failure, if any, is recorded and dropped (the run fails with
// the first).
QCoro::Task<> settle(SqliteSyncUploadQueue& queue, SyncJournal& journal, SentBatch batch, std::string runId,
                     SyncUploadResult* result, SyncUploadProgress onUploading)
{
    std::exception_ptr failure;
    try {
        announce(journal, batch, runId, *result, onUploading);
        const auto acknowledgements = co_await batch.answer;
        checkBatchAcknowledgements(batch.items, acknowledgements);
        queue.applyAcknowledgements(acknowledgements, runId, &batch.sentTexts);
        recordAcknowledged(journal, acknowledgements, runId, *result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            recordFailure(queue, journal, batch.items, failure, runId);
        } catch (...) {
            // Left claimed: the next reconcile recovers it.
        }
    }
}

} // namespace

// One batch is on its way while the previous one's acknowledgements are applied and the next one
// is chosen and claimed, so the ERP posts a batch while the terminal records the last, and the
// next batch goes out as soon as the answer is in. The journal shows what it shows when each
// batch waits for the last: a batch goes out only once the previous one's answer is in and all
// SYNCED, and its "Uploading" row is written after the previous one's "acknowledged" row. A batch
// claimed ahead that does not go out (the answer before it was not all SYNCED, or failed) is put
// back as it was; one that anything else written meanwhile may have made stale is put back and
// claimed afresh.
QCoro::Task<SyncUploadResult> uploadDueBatches(SqliteSyncUploadQueue& queue, SyncJournal& journal,
                                               const HttpSyncApi& api, SyncDeviceIdentity identity, std::string runId,
                                               int batchSize, SyncUploadProgress onUploading)
{
    SyncUploadResult result;
    std::optional<SentBatch> current;
    ChosenBatch next{queue.dueQueueItems(batchSize), std::nullopt, {}, std::nullopt, {}};

    for (;;) {
        std::vector<SyncAcknowledgement> acknowledgements;
        if (current) {
            std::exception_ptr failure;
            try {
                acknowledgements = co_await current->answer;
                checkBatchAcknowledgements(current->items, acknowledgements);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                recordFailure(queue, journal, current->items, failure, runId);
                releaseQuietly(queue, next.claim);
                std::rethrow_exception(failure);
            }
        }
        const bool goOn = !current || allSynced(acknowledgements);

        // The batch chosen while this one travelled goes out before this one is recorded.
        std::optional<SentBatch> following;
        std::exception_ptr claimFailure;
        // Claimed ahead, and not going out.
        std::optional<SqliteSyncUploadQueue::ClaimedAhead> unsent;
        if (goOn && !next.items.empty()) {
            try {
                if (next.claimFailure) std::rethrow_exception(next.claimFailure);
                // Anything written since the claim (the till editing a sale) may have made an item
                // stale: the batch goes back and is claimed afresh, which checks every item again.
                if (next.claim && !queue.isUnchangedSince(*next.claim)) {
                    queue.releaseClaimAhead(*next.claim);
                    next.claim.reset();
                }
                const auto chosen = idsOf(next.items);
                std::vector<SyncQueueItem> claimed;
                if (next.claim) {
                    claimed = std::move(next.items);
                    next.claim.reset();
                } else {
                    claimed = queue.markQueueSyncing(std::move(next.items));
                }
                // The body made ahead is the claimed batch's only when the claim took all of it.
                if (idsOf(claimed) != chosen) next.body.reset();
                if (!claimed.empty()) {
                    std::unordered_map<std::string, std::string> sentTexts;
                    if (next.body) sentTexts = textsByKey(claimed, std::move(next.itemTexts));
                    following = send(api, identity, std::move(claimed), std::move(next.body));
                    following->sentTexts = std::move(sentTexts);
                }
            } catch (...) {
                claimFailure = std::current_exception();
                // Not sent: a batch still claimed ahead goes back.
                releaseQuietly(queue, next.claim);
            }
            next = {};
            if (following) co_await untilWritten(following->written);
        } else {
            unsent = std::move(next.claim);
            next = {};
        }

        if (current) {
            std::exception_ptr failure;
            try {
                queue.applyAcknowledgements(acknowledgements, runId, &current->sentTexts);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                recordFailure(queue, journal, current->items, failure, runId);
                releaseQuietly(queue, unsent);
                if (following) co_await settle(queue, journal, std::move(*following), runId, &result, onUploading);
                std::rethrow_exception(failure);
            }
            recordAcknowledged(journal, acknowledgements, runId, result);
            current.reset();
            if (!goOn) {
                if (unsent) queue.releaseClaimAhead(*unsent);
                break;
            }
        }
        if (claimFailure) std::rethrow_exception(claimFailure);

        // The batch after the one now on its way is chosen while it travels.
        std::exception_ptr selectionFailure;
        try {
            if (following) announce(journal, *following, runId, result, onUploading);
            next = {queue.dueQueueItems(batchSize), std::nullopt, {}, std::nullopt, {}};
        } catch (...) {
            selectionFailure = std::current_exception();
        }
        if (following && !next.items.empty() && !selectionFailure) {
            try {
                auto itemTexts = toUploadTexts(next.items);
                next.body = api.uploadRequestBody(identity, itemTexts);
                next.itemTexts = std::move(itemTexts);
            } catch (...) {
                // Made again when the batch is sent, and failed there.
            }
            // Claimed now, it can go out the moment the answer before it is in.
            try {
                next.claim = queue.claimAhead(next.items);
            } catch (...) {
                next.claimFailure = std::current_exception();
            }
        }
        if (selectionFailure) {
            if (following) co_await settle(queue, journal, std::move(*following), runId, &result, onUploading);
            std::rethrow_exception(selectionFailure);
        }
        if (!following && next.items.empty()) break;
        current = std::move(following);
    }
    co_return result;
}

} // namespace valtora

#include "sync_upload_run.moc"
