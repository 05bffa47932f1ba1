/*
 * Checks the device id, fetches its setup rows through the gateway and hands them to the store,
 * provided the engine is still there.
 */
#include "features/sync/application/sync_terminal_setup_download.h"

#include "features/sync/application/sync_run_support.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_gateway.h"
#include "features/sync/domain/sync_terminal_setup.h"

namespace valtora {

QCoro::Task<> SyncTerminalSetupDownload::download(std::string deviceId)
{
    const std::string device = trimmedSyncText(deviceId);
    if (device.empty()) throw SyncArgumentError("deviceId: A device identity is required.");
    // A copy in the coroutine's frame: after the await, life_ may have gone with the unit.
    const SyncEngineLife life = life_;
    const auto rows = co_await gateway_.terminalBootstrap(device);
    life.ensure();
    store_.applyTerminalBootstrap(device, rows);
}

} // namespace valtora
