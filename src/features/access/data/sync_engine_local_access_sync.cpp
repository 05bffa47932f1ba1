/*
 * Forwards each download to the engine and awaits it, so an exception raised there reaches the
 * caller.
 */
#include "features/access/data/sync_engine_local_access_sync.h"

#include "features/sync/application/sync_engine.h"

namespace valtora {

QCoro::Task<void> SyncEngineLocalAccessSync::bootstrapTerminalSetup(QString deviceId)
{
    // The temporary UTF-8 string lives until the await finishes, even across a suspension.
    co_await engine_.bootstrapTerminalSetup(deviceId.toStdString());
}

QCoro::Task<void> SyncEngineLocalAccessSync::synchronizeSelectedTerminal(qint64 branchId, qint64 terminalId)
{
    co_await engine_.synchronizeSelectedTerminal(branchId, terminalId);
}

} // namespace valtora
