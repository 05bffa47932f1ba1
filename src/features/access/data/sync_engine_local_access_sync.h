#pragma once

#include "features/access/domain/local_access_sync.h"

namespace valtora {

class SyncEngine;

// The access flow's two downloads through the application's one synchronisation engine, which
// serialises them with every other synchronisation.
class SyncEngineLocalAccessSync final : public LocalAccessSync {
public:
    // Borrows the engine, which outlives this adapter.
    explicit SyncEngineLocalAccessSync(SyncEngine& engine) : engine_(engine) {}

    QCoro::Task<void> bootstrapTerminalSetup(QString deviceId) override;
    QCoro::Task<void> synchronizeSelectedTerminal(qint64 branchId, qint64 terminalId) override;

private:
    SyncEngine& engine_;
};

} // namespace valtora
