#pragma once

#include "features/sync/domain/external_sync_status.h"
#include "features/sync/domain/sync_gateway.h"

namespace valtora {

// Asks the ERP's synchronisation readiness anew on every call: online only when the answer's
// ready and recentSuccessfulSync are both the JSON value true. Network and ERP problems (error
// answers, no answer, unreadable answers) answer offline; programming errors pass to the caller.
// Keeps no state and takes no part in the engine's one-run-at-a-time rule. The API client must
// outlive it.
class ApiExternalSyncStatus : public ExternalSyncStatusPort {
public:
    explicit ApiExternalSyncStatus(const SyncGateway& gateway);

    QCoro::Task<ExternalSyncState> currentState() override;

private:
    const SyncGateway& gateway_;
};

} // namespace valtora
