#pragma once

// The callbacks through which the wiring lets workflows reach the ERP by way of the one
// synchronisation engine. Each turns the terminal into its synchronisation identity first
// (SqliteSyncStorage's prepareIdentity with the terminal's branch id and row id). They take the
// engine as a QPointer: an engine gone meanwhile fails the call with SyncStateError "The
// synchronisation engine is closed.", as the engine's own operations do.

#include "features/sync/application/sync_engine.h"
#include "features/sync/data/sqlite_sync_storage.h"
#include "features/sync/domain/sync_errors.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

namespace valtora {

// The customer refresh: SyncEngine::refreshCustomer for the terminal and the customer id (uploads
// first, then replaces the customer's row by the ERP's snapshot).
using CustomerRefresh = std::function<QCoro::Task<>(TerminalRegistration terminal, qint64 customerId)>;
CustomerRefresh makeCustomerRefresh(std::shared_ptr<SqliteSyncStorage> store, SyncEngine& engine);

// The lay-by refresh: SyncEngine::refreshAfterDebtorPayment for the terminal and the one lay-by
// invoice number (uploads first, then brings the lay-by's history and balance back).
using LaybyRefresh = std::function<QCoro::Task<>(TerminalRegistration terminal, QString invoiceNo)>;
LaybyRefresh makeLaybyRefresh(std::shared_ptr<SqliteSyncStorage> store, SyncEngine& engine);

// The upload-first runner: waits for any running synchronisation, then, holding the engine, uploads
// the terminal's pending local work (downloads nothing) and runs the action; answers the action's
// result, and fails with the upload's or the action's failure. The action is awaited only after
// the upload succeeded.
template <typename Result>
QCoro::Task<Result> runAfterUpload(std::shared_ptr<SqliteSyncStorage> store, QPointer<SyncEngine> engine,
                                   TerminalRegistration terminal, std::function<QCoro::Task<Result>()> action)
{
    if (!engine) throw SyncStateError("The synchronisation engine is closed.");
    const SyncDeviceIdentity identity = store->device().prepareIdentity(terminal.branchId, terminal.id);
    co_return co_await engine->afterSynchronized(identity, std::move(action));
}

} // namespace valtora
