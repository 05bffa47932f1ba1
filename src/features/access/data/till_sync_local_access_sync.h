#pragma once

#include "features/access/domain/local_access_sync.h"

namespace valtora {

class TillSync;

// The access flow's two downloads through the till's synchronisation port, which serialises them
// with every other synchronisation.
class TillSyncLocalAccessSync final : public LocalAccessSync {
public:
    // Borrows the port, which outlives this adapter.
    explicit TillSyncLocalAccessSync(TillSync& sync) : sync_(sync) {}

    QCoro::Task<void> bootstrapTerminalSetup(QString deviceId) override;
    QCoro::Task<void> synchronizeSelectedTerminal(qint64 branchId, qint64 terminalId) override;

private:
    TillSync& sync_;
};

} // namespace valtora
