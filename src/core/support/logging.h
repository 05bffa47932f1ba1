#pragma once

// Logging categories of the terminal. Failures are logged at critical level with the error and
// where it came from; tokens, keys, passwords and supervisor codes are never logged.

#include <QLoggingCategory>

namespace valtora::logging {

Q_DECLARE_LOGGING_CATEGORY(app)          // "valtora_pos"
Q_DECLARE_LOGGING_CATEGORY(localAccess)  // "valtora_pos.local_access"
Q_DECLARE_LOGGING_CATEGORY(localSales)   // "valtora_pos.local_sales"
Q_DECLARE_LOGGING_CATEGORY(returns)      // "valtora_pos.returns"
Q_DECLARE_LOGGING_CATEGORY(syncUpload)   // "valtora_pos.sync.upload"
Q_DECLARE_LOGGING_CATEGORY(sync)         // "valtora_pos.sync"
Q_DECLARE_LOGGING_CATEGORY(database)     // "valtora_pos.database"
Q_DECLARE_LOGGING_CATEGORY(api)          // "valtora_pos.api"

} // namespace valtora::logging
