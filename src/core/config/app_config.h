#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace valtora {

// The config row as read: the device's ERP identity, its tenant database and, once the terminal
// is registered, its branch and terminal number. The refresh token is a credential: never log it.
struct AppConfig {
    std::int64_t companyId = 0;
    QString refreshToken;
    QString deviceId;
    QString dbName;
    QString dbHost;
    std::int64_t dbPort = 0;
    std::optional<std::int64_t> branchId;
    std::optional<std::int64_t> terminalNo;

    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

} // namespace valtora
