#pragma once

// The ERP's upload endpoint as the upload phase of a run uses it: a batch of commands goes out
// in one request and comes back as one acknowledgement per command.

#include "features/sync/domain/sync_acknowledgement.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_queue_item.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace valtora {

class SyncUploadTransport {
public:
    virtual ~SyncUploadTransport() = default;

    // Sends the items in batch order; the acknowledgements in answer order. `written` is called
    // once the request is on its way. The request body is made before the call returns, so the
    // items need not outlive it.
    virtual QCoro::Task<std::vector<SyncAcknowledgement>> upload(const SyncDeviceIdentity& identity,
                                                                 const std::vector<SyncQueueItem>& items,
                                                                 std::function<void()> written = {}) const = 0;
    // The two halves of upload: the request body of a batch from its items already written out
    // (SyncQueueItem::toUploadText, in batch order), and the request that sends it.
    virtual QByteArray uploadRequestBody(const SyncDeviceIdentity& identity,
                                         const std::vector<std::string>& itemTexts) const = 0;
    virtual QCoro::Task<std::vector<SyncAcknowledgement>> uploadPrepared(QByteArray body,
                                                                         std::function<void()> written = {}) const = 0;

protected:
    SyncUploadTransport() = default;
    SyncUploadTransport(const SyncUploadTransport&) = default;
    SyncUploadTransport& operator=(const SyncUploadTransport&) = default;
};

} // namespace valtora
