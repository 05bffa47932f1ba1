#pragma once

// Whether the ERP is reachable and has recently synchronised with this terminal, as the online
// workflows (customer creation, debtor payments and returns, lay-bys) ask before they call it.

#include "features/sync/domain/sync_gateway.h"
#include "features/sync/domain/sync_enums.h"

#include <QCoro/QCoroTask>

namespace valtora {

class ExternalSyncStatusPort {
public:
    virtual ~ExternalSyncStatusPort() = default;

    // online or offline; never notConfigured (the screens' value before their first answer).
    virtual QCoro::Task<ExternalSyncState> currentState() = 0;
};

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
