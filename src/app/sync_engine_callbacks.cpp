/*
 * Wraps two refresh operations of the synchronisation engine as callbacks that can be kept and
 * called later. Each callback copies its store share and engine pointer into a coroutine, which
 * checks the engine, prepares the terminal's identity and then awaits the engine.
 */
#include "app/sync_engine_callbacks.h"

namespace valtora {

namespace {

// The coroutine takes its state by value: the callback's closure only forwards to it.
QCoro::Task<> refreshCustomer(std::shared_ptr<SqliteSyncStorage> store, QPointer<SyncEngine> engine,
                              TerminalRegistration terminal, qint64 customerId)
{
    // The throw is kept in the task and reaches the caller when it is awaited. Nothing suspends
    // between this check and the engine call below.
    if (!engine) throw SyncStateError("The synchronisation engine is closed.");
    const SyncDeviceIdentity identity = store->device().prepareIdentity(terminal.branchId, terminal.id);
    co_await engine->refreshCustomer(identity, customerId);
}

QCoro::Task<> refreshLayby(std::shared_ptr<SqliteSyncStorage> store, QPointer<SyncEngine> engine,
                           TerminalRegistration terminal, QString invoiceNo)
{
    if (!engine) throw SyncStateError("The synchronisation engine is closed.");
    const SyncDeviceIdentity identity = store->device().prepareIdentity(terminal.branchId, terminal.id);
    // The engine takes a list of invoice numbers; this passes a list of one, converted to UTF-8.
    co_await engine->refreshAfterDebtorPayment(identity, {invoiceNo.toStdString()});
}

} // namespace

CustomerRefresh makeCustomerRefresh(std::shared_ptr<SqliteSyncStorage> store, SyncEngine& engine)
{
    // The closure shares ownership of the store but not of the engine: the QPointer turns null
    // once the engine is destroyed.
    return [store = std::move(store), engine = QPointer<SyncEngine>(&engine)](TerminalRegistration terminal,
                                                                              qint64 customerId) {
        return refreshCustomer(store, engine, terminal, customerId);
    };
}

LaybyRefresh makeLaybyRefresh(std::shared_ptr<SqliteSyncStorage> store, SyncEngine& engine)
{
    return [store = std::move(store), engine = QPointer<SyncEngine>(&engine)](TerminalRegistration terminal,
                                                                              QString invoiceNo) {
        return refreshLayby(store, engine, std::move(terminal), std::move(invoiceNo));
    };
}

} // namespace valtora
