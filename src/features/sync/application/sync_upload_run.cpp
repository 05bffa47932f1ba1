#include "features/sync/application/sync_upload_run.h"

#include "features/sync/domain/sync_errors.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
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

QCoro::Task<SyncUploadResult> runUploadPhase(SqliteSyncStore& store, const HttpSyncApi& api,
                                             SyncDeviceIdentity identity, std::string runId, int batchSize,
                                             SyncUploadProgress onUploading)
{
    store.reconcilePendingRows(identity);
    co_return co_await uploadDueBatches(store, api, std::move(identity), std::move(runId), batchSize,
                                        std::move(onUploading));
}

QCoro::Task<SyncUploadResult> uploadDueBatches(SqliteSyncStore& store, const HttpSyncApi& api,
                                               SyncDeviceIdentity identity, std::string runId, int batchSize,
                                               SyncUploadProgress onUploading)
{
    SyncUploadResult result;

    for (;;) {
        const auto due = store.dueQueueItems(batchSize);
        if (due.empty()) break;
        const auto claimed = store.markQueueSyncing(due);
        if (claimed.empty()) continue;

        if (onUploading) onUploading(result.uploaded, static_cast<int>(claimed.size()));
        store.recordRun(SyncDirection::outbound, "Uploading " + std::to_string(claimed.size()) + " queued operations.",
                        runId, SyncLogStatus::started);
        ++result.batches;

        std::exception_ptr failure;
        std::vector<SyncAcknowledgement> acknowledgements;
        try {
            acknowledgements = co_await api.upload(identity, claimed);
            checkBatchAcknowledgements(claimed, acknowledgements);
            store.applyAcknowledgements(acknowledgements, runId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The batch stays for a later run: FAILED with its back-off, sent again under the same
            // keys, so a batch the ERP did commit is answered from its ledger, never committed twice.
            const std::string text = syncFailureText(failure);
            store.markOutboundFailure(claimed, text, runId);
            store.recordRun(SyncDirection::outbound, text, runId, SyncLogStatus::failed);
            std::rethrow_exception(failure);
        }

        store.recordRun(SyncDirection::outbound, std::to_string(acknowledgements.size()) + " operations acknowledged.",
                        runId, SyncLogStatus::success);
        bool allSynced = true;
        for (const auto& acknowledgement : acknowledgements) {
            if (acknowledgement.status == SyncAcknowledgementStatus::synced)
                ++result.uploaded;
            else
                allSynced = false;
            if (acknowledgement.status == SyncAcknowledgementStatus::conflict) ++result.conflicts;
        }
        if (!allSynced) break;
    }
    co_return result;
}

} // namespace valtora
