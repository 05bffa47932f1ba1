#pragma once

// The terminal-setup catalogue the access flow downloads before any terminal is registered: read
// through the gateway for the device id and applied in one transaction. It takes no part in the
// engine's one-run-at-a-time rule.

#include "features/sync/application/sync_run_slot.h"

#include <QCoro/QCoroTask>

#include <string>

namespace valtora {

class SyncGateway;
class SyncTerminalSetup;

class SyncTerminalSetupDownload {
public:
    // Borrows the gateway and the store, which outlive the engine the unit belongs to.
    SyncTerminalSetupDownload(const SyncGateway& gateway, SyncTerminalSetup& store, SyncEngineLife life)
        : gateway_(gateway), store_(store), life_(life)
    {
    }

    // The catalogue for the device id (trimmed). A blank id: SyncArgumentError "deviceId: A
    // device identity is required.".
    QCoro::Task<> download(std::string deviceId);

private:
    const SyncGateway& gateway_;
    SyncTerminalSetup& store_;
    const SyncEngineLife life_;
};

} // namespace valtora
