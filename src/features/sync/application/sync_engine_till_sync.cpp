/*
 * Forwards the till's synchronisation calls to the engine. The setup and selected-terminal
 * downloads pass on plain ids, while the other operations first turn the terminal into a device
 * identity through the registry. Results and exceptions of the engine reach the caller through the
 * awaited task.
 */
#include "features/sync/application/sync_engine_till_sync.h"

#include "features/sync/application/sync_engine.h"
#include "features/sync/domain/sync_device_registry.h"
#include "features/sync/domain/sync_errors.h"

#include <utility>

namespace valtora {

SyncEngineTillSync::SyncEngineTillSync(SyncEngine& engine, std::shared_ptr<SyncDeviceRegistry> device)
    : engine_(&engine), device_(std::move(device))
{
}

// The shared pointer is built with an empty owner and the registry's address, so it counts no
// references and never deletes the registry. Both constructors therefore fill the same member, and
// the other methods need not know which one was used.
SyncEngineTillSync::SyncEngineTillSync(SyncEngine& engine, SyncDeviceRegistry& device)
    : SyncEngineTillSync(engine, std::shared_ptr<SyncDeviceRegistry>(std::shared_ptr<void>(), &device))
{
}

SyncEngine& SyncEngineTillSync::engine() const
{
    // A QPointer turns null once its QObject is destroyed, so this test also catches an engine
    // that went away after construction.
    if (!engine_) throw SyncStateError("The synchronisation engine is closed.");
    return *engine_;
}

SyncDeviceIdentity SyncEngineTillSync::identityOf(SyncTerminal terminal) const
{
    return device_->prepareIdentity(terminal.branchId, terminal.terminalId);
}

// Each operation is a coroutine of its own, so that a closed engine or an identity that cannot be
// prepared fails the awaited task, as the engine's own refusals do.

QCoro::Task<> SyncEngineTillSync::downloadTerminalSetup(std::string deviceId)
{
    co_await engine().bootstrapTerminalSetup(std::move(deviceId));
}

QCoro::Task<> SyncEngineTillSync::downloadSelectedTerminal(SyncTerminal terminal)
{
    co_await engine().synchronizeSelectedTerminal(terminal.branchId, terminal.terminalId);
}

QCoro::Task<> SyncEngineTillSync::afterUpload(SyncTerminal terminal, std::function<QCoro::Task<>()> action)
{
    // Fetched in a statement of its own before identityOf runs, so a closed engine is reported
    // without preparing an identity. The other operations that need an identity keep this order.
    SyncEngine& sync = engine();
    co_await sync.afterSynchronized(identityOf(terminal), std::move(action));
}

QCoro::Task<> SyncEngineTillSync::refreshCustomer(SyncTerminal terminal, std::int64_t customerId)
{
    SyncEngine& sync = engine();
    co_await sync.refreshCustomer(identityOf(terminal), customerId);
}

QCoro::Task<std::vector<ServerChange>> SyncEngineTillSync::searchCustomers(SyncTerminal terminal, std::string query)
{
    SyncEngine& sync = engine();
    co_return co_await sync.searchCustomers(identityOf(terminal), std::move(query));
}

QCoro::Task<> SyncEngineTillSync::refreshDebtorInvoices(SyncTerminal terminal, SyncDebtorRefresh refresh)
{
    SyncEngine& sync = engine();
    // The lists and the callback are moved out of this coroutine's own copy of the request, so the
    // caller's object is not touched.
    co_await sync.refreshAfterDebtorPayment(identityOf(terminal),
                                          std::move(refresh.invoiceNumbers), std::move(refresh.customerIds),
                                          std::move(refresh.afterRefresh), refresh.refreshTerminalSnapshot);
}

QCoro::Task<> SyncEngineTillSync::refreshRfidTags(SyncTerminal terminal)
{
    SyncEngine& sync = engine();
    co_await sync.refreshRfidTags(identityOf(terminal));
}

} // namespace valtora
