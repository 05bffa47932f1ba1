#pragma once

// Whether the ERP is reachable and has recently synchronised with this terminal, as the online
// workflows (customer creation, debtor payments and returns, lay-bys) ask before they call it.
// The wiring passes ApiExternalSyncStatus (sync/data), which asks the ERP's readiness.

#include "features/sync/domain/sync_enums.h"

#include <QCoro/QCoroTask>

namespace valtora {

class ExternalSyncStatusPort {
public:
    virtual ~ExternalSyncStatusPort() = default;

    // online or offline; never notConfigured (the screens' value before their first answer).
    virtual QCoro::Task<ExternalSyncState> currentState() = 0;
};

} // namespace valtora
