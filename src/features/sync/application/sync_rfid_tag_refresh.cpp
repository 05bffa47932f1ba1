#include "features/sync/application/sync_rfid_tag_refresh.h"

#include "features/sync/application/sync_engine.h"

#include <set>
#include <string>
#include <utility>

namespace valtora {

QCoro::Task<> SyncRfidTagRefresh::refresh(SyncDeviceIdentity identity)
{
    SyncEngine& engine = engine_;
    co_await engine.runExclusive(SyncEngine::SlotPolicy::wait, [&engine, identity]() -> QCoro::Task<SyncRunResult> {
        SyncEngine::RunOptions options;
        options.downloadTables = std::set<std::string>{"rfid_tag"};
        options.refreshInvoiceCustomers = false;
        return engine.run(identity, std::move(options));
    });
}

} // namespace valtora
