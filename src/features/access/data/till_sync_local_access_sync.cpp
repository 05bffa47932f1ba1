/*
 * Completes each download only when the port's own task does, passing its exceptions on.
 */
#include "features/access/data/till_sync_local_access_sync.h"

#include "features/sync/domain/till_sync.h"

namespace valtora {

QCoro::Task<void> TillSyncLocalAccessSync::bootstrapTerminalSetup(QString deviceId)
{
    co_await sync_.downloadTerminalSetup(deviceId.toStdString());
}

QCoro::Task<void> TillSyncLocalAccessSync::synchronizeSelectedTerminal(qint64 branchId, qint64 terminalId)
{
    // Branch first, then terminal: both are qint64, so swapped values would still compile.
    co_await sync_.downloadSelectedTerminal(SyncTerminal{branchId, terminalId});
}

} // namespace valtora
