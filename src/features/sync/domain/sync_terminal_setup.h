#pragma once

// The catalogue a terminal registers from (companies, branches, currencies, branch terminals),
// written before the terminal has an identity to synchronise with.

#include "features/sync/domain/sync_change_page.h"

#include <string>
#include <vector>

namespace valtora {

class SyncTerminalSetup {
public:
    virtual ~SyncTerminalSetup() = default;

    // The catalogue's rows, all in one transaction or nothing.
    virtual void applyTerminalBootstrap(const std::string& deviceId, const std::vector<ServerChange>& changes) = 0;

protected:
    SyncTerminalSetup() = default;
    SyncTerminalSetup(const SyncTerminalSetup&) = default;
    SyncTerminalSetup& operator=(const SyncTerminalSetup&) = default;
};

} // namespace valtora
