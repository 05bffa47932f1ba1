#include "features/sync/application/sync_terminal_setup_download.h"

#include "features/sync/application/sync_engine.h"
#include "features/sync/application/sync_run_support.h"
#include "features/sync/domain/sync_errors.h"

#include <QPointer>

namespace valtora {

QCoro::Task<> SyncTerminalSetupDownload::download(std::string deviceId)
{
    const std::string device = trimmedSyncText(deviceId);
    if (device.empty()) throw SyncArgumentError("deviceId: A device identity is required.");
    QPointer<SyncEngine> engine(&engine_);
    const auto rows = co_await engine_.gateway().terminalBootstrap(device);
    SyncEngine::ensureAlive(engine);
    engine_.stores().terminalSetup.applyTerminalBootstrap(device, rows);
}

} // namespace valtora
