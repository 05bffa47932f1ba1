#pragma once

// Who the terminal is towards the ERP: the installation's device id, the registered branch and
// the branch_terminal row id (not the terminal number). It scopes the queue, journal and cursors.

#include <cstdint>
#include <string>
#include <string_view>

namespace valtora {

struct SyncDeviceIdentity {
    std::string deviceId;
    std::int64_t branchId = 0;
    std::int64_t terminalId = 0;

    friend bool operator==(const SyncDeviceIdentity&, const SyncDeviceIdentity&) = default;
};

// What the terminal says about itself at device registration and in device_info.
inline constexpr std::string_view syncDevicePlatform = "linux";
inline constexpr std::string_view syncApplicationVersion = "1.0.0";
inline constexpr int syncDatabaseVersion = 1;

inline std::string syncDeviceName(std::int64_t terminalId)
{
    return "Valtora POS terminal " + std::to_string(terminalId);
}

} // namespace valtora
