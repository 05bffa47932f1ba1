#pragma once

// The upload phase of a synchronisation run: the queue is reconciled, then the due commands go
// to the ERP batch after batch (smallest open priority class first) until nothing is due or a
// batch comes back with an acknowledgement other than SYNCED.
//
// Crash and loss safety come from the queue: every step is its own transaction and nothing is
// awaited inside one, so a run that stops anywhere (a crash, a lost answer, a failure) leaves
// claims that the next reconcile recovers, and the commands are sent again under the same
// idempotency keys.

#include "features/sync/application/sync_upload_exchange.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_journal.h"
#include "features/sync/domain/sync_step_failure.h"
#include "features/sync/domain/sync_upload_queue.h"
#include "features/sync/domain/sync_upload_transport.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

namespace valtora {

struct SyncUploadResult {
    // Commands acknowledged SYNCED.
    int uploaded = 0;
    // Commands acknowledged CONFLICT.
    int conflicts = 0;
    // Batches sent.
    int batches = 0;
};

// Called as each claimed batch goes out: the SYNCED count so far and the batch's size.
using SyncUploadProgress = std::function<void(int uploaded, int batchSize)>;

inline constexpr int syncUploadBatchSize = 100;

// Uploads due batches as described above, journalling each batch (STARTED, then SUCCESS or
// FAILED) under the run id; the queue must have been reconciled for the identity first. A failed
// exchange (transport, answer, acknowledgement mismatch, applying the acknowledgements) marks the
// claimed batch FAILED with its back-off and is journalled with the failure's text; failures of
// selecting or claiming have no journal entry. Once anything fails, nothing more goes out: the
// batch on its way is seen through to its answer (recorded, or FAILED), a batch claimed ahead is
// put back, and the run fails with the first failure. The queue, the journal and the transport
// must outlive the task.
QCoro::Task<SyncUploadResult> uploadDueBatches(SyncUploadQueue& queue, SyncJournal& journal,
                                               const SyncUploadTransport& transport, SyncDeviceIdentity identity,
                                               std::string runId, int batchSize = syncUploadBatchSize,
                                               SyncUploadProgress onUploading = {});

// Reconciles the queue (failures rethrown without a journal entry), then uploadDueBatches.
QCoro::Task<SyncUploadResult> runUploadPhase(SyncUploadQueue& queue, SyncJournal& journal,
                                             const SyncUploadTransport& transport, SyncDeviceIdentity identity,
                                             std::string runId, int batchSize = syncUploadBatchSize,
                                             SyncUploadProgress onUploading = {});

} // namespace valtora
