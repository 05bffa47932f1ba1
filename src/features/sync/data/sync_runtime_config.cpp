/*
 * Turns the ERP address compiled into the program into checked settings, leaving the address empty
 * when none is given.
 */
#include "features/sync/data/sync_runtime_config.h"

namespace valtora {

SyncRuntimeConfig SyncRuntimeConfig::fromEnvironment()
{
    return fromValues(QStringLiteral(VALTORA_ERP_API_BASE_URL));
}

SyncRuntimeConfig SyncRuntimeConfig::fromValues(const QString& baseAddress)
{
    SyncRuntimeConfig config;
    const QString text = baseAddress.trimmed();
    if (text.isEmpty()) return config;
    const QUrl url(text, QUrl::StrictMode);
    // Text such as "host/path" parses as a relative URL, with neither scheme nor host, and is
    // refused here.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        throw SyncConfigurationException("ERP_API_BASE_URL must be an absolute http or https URL.");
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        throw SyncConfigurationException("ERP_API_BASE_URL must use http or https.");
    }
    // Set only after each check has passed.
    config.baseUri = url;
    return config;
}

} // namespace valtora
