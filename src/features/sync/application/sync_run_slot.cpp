/*
 * Builds the options for narrowed runs and turns a vanished engine into an exception.
 */
#include "features/sync/application/sync_run_slot.h"

#include "features/sync/domain/sync_errors.h"

#include <utility>

namespace valtora {

SyncRunOptions SyncRunOptions::uploadOnly()
{
    SyncRunOptions options;
    // A set that is present but empty means no table; left unset, it would mean every table.
    options.downloadTables = std::set<std::string>{};
    options.refreshInvoiceCustomers = false;
    return options;
}

SyncRunOptions SyncRunOptions::downloadOnly(std::string table)
{
    SyncRunOptions options;
    options.downloadTables = std::set<std::string>{std::move(table)};
    options.refreshInvoiceCustomers = false;
    return options;
}

void SyncEngineLife::ensure() const
{
    // The QPointer turns null when the engine's QObject is destroyed.
    if (!alive()) throw SyncStateError("The synchronization engine has shut down.");
}

} // namespace valtora
