/*
 * Defines the logging categories; the dotted names let one Qt filter rule such as
 * "valtora_pos.sync*" cover both sync and syncUpload.
 */
#include "core/support/logging.h"

namespace valtora::logging {

Q_LOGGING_CATEGORY(app, "valtora_pos")
Q_LOGGING_CATEGORY(localAccess, "valtora_pos.local_access")
Q_LOGGING_CATEGORY(localSales, "valtora_pos.local_sales")
Q_LOGGING_CATEGORY(returns, "valtora_pos.returns")
Q_LOGGING_CATEGORY(syncUpload, "valtora_pos.sync.upload")
Q_LOGGING_CATEGORY(sync, "valtora_pos.sync")
Q_LOGGING_CATEGORY(database, "valtora_pos.database")
Q_LOGGING_CATEGORY(api, "valtora_pos.api")

} // namespace valtora::logging
