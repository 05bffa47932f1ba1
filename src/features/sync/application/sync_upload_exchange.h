#pragma once

// One claimed batch on its way to the ERP, from the request to the checked answer. Nothing here
// throws: a request that cannot be made, a lost answer and an answer that does not match the batch
// all end in the failed outcome, so that the claimed batch is recorded FAILED like any other
// failed exchange.

#include "features/sync/domain/sync_acknowledgement.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_queue_item.h"
#include "features/sync/domain/sync_step_failure.h"
#include "features/sync/domain/sync_upload_transport.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace valtora {

// The acknowledgements answer the batch one to one: as many as items, no key twice, every key
// one of the batch's. Otherwise SyncStateError "The synchronization API returned an incomplete
// batch acknowledgement.".
void checkBatchAcknowledgements(const std::vector<SyncQueueItem>& batch,
                                const std::vector<SyncAcknowledgement>& acknowledgements);

// The ERP answered the batch, one acknowledgement per item.
struct SyncBatchAcknowledged {
    std::vector<SyncAcknowledgement> acknowledgements;

    // Every command SYNCED: the run goes on with the next batch.
    bool allSynced() const;
};

using SyncExchangeOutcome = std::variant<SyncBatchAcknowledged, SyncStepFailure>;

// A batch's request body made before it was due, from its items written out in batch order.
struct SyncPreparedBody {
    QByteArray body;
    std::vector<std::string> itemTexts;
};

class SyncUploadExchange {
public:
    // Sends the claimed items, with the body made ahead when it was made from exactly these items.
    SyncUploadExchange(const SyncUploadTransport& transport, const SyncDeviceIdentity& identity,
                       std::vector<SyncQueueItem> items, std::optional<SyncPreparedBody> prepared);
    SyncUploadExchange(SyncUploadExchange&&) noexcept;
    SyncUploadExchange& operator=(SyncUploadExchange&&) noexcept;
    ~SyncUploadExchange();

    const std::vector<SyncQueueItem>& items() const { return items_; }
    // The items as they were sent, by idempotency key, when the body was made ahead from them.
    const std::unordered_map<std::string, std::string>& sentTexts() const { return sentTexts_; }

    // Resumes once the request has been written, or once its answer is in, whichever comes first;
    // always from the event loop, never inside the network stack's signal.
    QCoro::Task<> written();
    // The answer, checked against the batch. Awaited once.
    QCoro::Task<SyncExchangeOutcome> outcome();

private:
    class WrittenSignal;

    std::vector<SyncQueueItem> items_;
    std::unordered_map<std::string, std::string> sentTexts_;
    std::shared_ptr<WrittenSignal> written_;
    QCoro::Task<std::vector<SyncAcknowledgement>> answer_;
};

} // namespace valtora
