/*
 * Lowers the connection's synchronous level to NORMAL for the object's lifetime and puts the
 * former level back on destruction if it was changed.
 */
#include "features/sync/data/sync_deferred_durability.h"

#include "core/support/logging.h"

#include <exception>
#include <string>

namespace valtora {

SyncDeferredDurability::SyncDeferredDurability(sqlite::Connection& connection) : connection_(connection)
{
    if (connection_.inTransaction()) return;
    const auto level = connection_.query("PRAGMA synchronous").front().at(0).toInt64();
    // Above 1 (NORMAL) are FULL, 2, and EXTRA, 3; otherwise previous_ stays empty and the
    // destructor does nothing.
    if (level && *level > 1) {
        connection_.exec("PRAGMA synchronous = NORMAL");
        previous_ = level;
    }
}

SyncDeferredDurability::~SyncDeferredDurability()
{
    if (!previous_) return;
    try {
        connection_.exec("PRAGMA synchronous = " + std::to_string(*previous_));
    } catch (const std::exception& e) {
        qCWarning(logging::sync) << "The database's durability setting could not be restored:" << e.what();
    }
}

} // namespace valtora
