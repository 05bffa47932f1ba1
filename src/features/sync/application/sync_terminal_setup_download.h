#pragma once

// The terminal-setup catalogue the access flow downloads before any terminal is registered: read
// through the gateway for the device id and applied in one transaction. It takes no part in the
// engine's one-run-at-a-time rule.

#include <QCoro/QCoroTask>

#include <string>

namespace valtora {

class SyncEngine;

class SyncTerminalSetupDownload {
public:
    // The engine owns the unit; both go together.
    explicit SyncTerminalSetupDownload(SyncEngine& engine) : engine_(engine) {}

    // The catalogue for the device id (trimmed). A blank id: SyncArgumentError "deviceId: A
    // device identity is required.".
    QCoro::Task<> download(std::string deviceId);

private:
    SyncEngine& engine_;
};

} // namespace valtora
