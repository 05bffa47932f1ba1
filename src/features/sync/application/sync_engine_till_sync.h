#pragma once

// The till's synchronisation port on the one engine: each call turns the terminal into its
// synchronisation identity (the device registry's prepareIdentity with the branch id and the
// branch_terminal row id) and hands it to the engine's operation of that name. The engine is held
// as a QPointer and the registry shared, so the port may outlive the engine: an engine gone
// meanwhile fails a call with SyncStateError "The synchronisation engine is closed." before the
// identity is touched.

#include "features/sync/domain/till_sync.h"

#include "features/sync/domain/sync_device_identity.h"

#include <QPointer>

#include <memory>

namespace valtora {

class SyncDeviceRegistry;
class SyncEngine;

class SyncEngineTillSync final : public TillSync {
public:
    SyncEngineTillSync(SyncEngine& engine, std::shared_ptr<SyncDeviceRegistry> device);
    // Borrows the registry, which must outlive the port.
    SyncEngineTillSync(SyncEngine& engine, SyncDeviceRegistry& device);

    QCoro::Task<> downloadTerminalSetup(std::string deviceId) override;
    QCoro::Task<> downloadSelectedTerminal(SyncTerminal terminal) override;
    QCoro::Task<> afterUpload(SyncTerminal terminal, std::function<QCoro::Task<>()> action) override;
    QCoro::Task<> refreshCustomer(SyncTerminal terminal, std::int64_t customerId) override;
    QCoro::Task<std::vector<ServerChange>> searchCustomers(SyncTerminal terminal, std::string query) override;
    QCoro::Task<> refreshDebtorInvoices(SyncTerminal terminal, SyncDebtorRefresh refresh) override;
    QCoro::Task<> refreshRfidTags(SyncTerminal terminal) override;

private:
    // The engine, or SyncStateError when it is gone.
    SyncEngine& engine() const;
    SyncDeviceIdentity identityOf(SyncTerminal terminal) const;

    QPointer<SyncEngine> engine_;
    std::shared_ptr<SyncDeviceRegistry> device_;
};

} // namespace valtora
