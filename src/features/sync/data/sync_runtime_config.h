#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <stdexcept>

namespace valtora {

class SyncConfigurationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fixed settings of synchronisation, derived once at start-up from the build-time ERP address.
struct SyncRuntimeConfig {
    bool enabled = true;
    QUrl baseUri;
    std::chrono::seconds syncInterval{60};
    int pageSize = 100;
    bool recoveryMode = false;

    // The build-time ERP_API_BASE_URL, checked by fromValues.
    static SyncRuntimeConfig fromEnvironment();
    // An empty or blank address gives an empty baseUri; anything else must be an absolute http(s)
    // URL with a host, or SyncConfigurationException is thrown.
    static SyncRuntimeConfig fromValues(const QString& baseAddress);

    bool operator==(const SyncRuntimeConfig&) const = default;
};

} // namespace valtora
