#pragma once

// The upload phase of a synchronisation run: the queue is reconciled, then the due commands go
// to the ERP batch after batch (smallest open priority class first) until nothing is due or a
// batch comes back with an acknowledgement other than SYNCED.
//
// Crash and loss safety come from the queue: every step is its own transaction and nothing is
// awaited inside one, so a run that stops anywhere (a crash, a lost answer, a failure) leaves
// claims that the next reconcile recovers, and the commands are sent again under the same
// idempotency keys.

#include "features/sync/data/http_sync_api.h"
#include "features/sync/data/sqlite_sync_upload_queue.h"
#include "features/sync/domain/sync_acknowledgement.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_journal.h"
#include "features/sync/domain/sync_queue_item.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace valtora {

struct SyncUploadResult {
    // Commands acknowledged SYNCED.
    int uploaded = 0;
    // Commands acknowledged CONFLICT.
    int conflicts = 0;
    // Batches sent.
    int batches = 0;
};

// Called before each claimed batch is sent: the SYNCED count so far and the batch's size.
using SyncUploadProgress = std::function<void(int uploaded, int batchSize)>;

inline constexpr int syncUploadBatchSize = 100;

// The text a failure is journalled and shown with: a SyncApiException's text form ("Synchronization
// API returned HTTP <status>: <message>" when a status is known), any other exception's message.
std::string syncFailureText(const std::exception_ptr& failure);

// The acknowledgements answer the batch one to one: as many as items, no key twice, every key
// one of the batch's. Otherwise SyncStateError "The synchronization API returned an incomplete
// batch acknowledgement.".
void checkBatchAcknowledgements(const std::vector<SyncQueueItem>& batch,
                                const std::vector<SyncAcknowledgement>& acknowledgements);

// Uploads due batches as described above, journalling each batch (STARTED, then SUCCESS or
// FAILED) under the run id; the queue must have been reconciled for the identity first. A failed
// exchange (transport, answer, acknowledgement mismatch, applying the acknowledgements) marks the
// claimed batch FAILED with its back-off, is journalled with the failure's text and rethrown;
// failures of selecting or claiming are rethrown without a journal entry. A batch is claimed and
// sent as soon as the previous one's answer is in and all SYNCED, and the previous one is then
// recorded while it travels; should that recording fail, the batch on its way is still seen
// through to its answer (recorded, or FAILED) before the failure is rethrown. The queue, the journal
// and the API must outlive the task.
QCoro::Task<SyncUploadResult> uploadDueBatches(SqliteSyncUploadQueue& queue, SyncJournal& journal,
                                               const HttpSyncApi& api, SyncDeviceIdentity identity, std::string runId,
                                               int batchSize = syncUploadBatchSize,
                                               SyncUploadProgress onUploading = {});

// Reconciles the queue (failures rethrown without a journal entry), then uploadDueBatches.
QCoro::Task<SyncUploadResult> runUploadPhase(SqliteSyncUploadQueue& queue, SyncJournal& journal, const HttpSyncApi& api,
                                             SyncDeviceIdentity identity, std::string runId,
                                             int batchSize = syncUploadBatchSize, SyncUploadProgress onUploading = {});

} // namespace valtora
