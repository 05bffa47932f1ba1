/*
 * Reduces one readiness request to online or offline. The answer's two flags decide it, and a
 * failed request or an answer that can't be read is logged and counts as offline.
 */
#include "features/sync/data/api_external_sync_status.h"

#include "core/support/logging.h"
#include "features/sync/domain/sync_api_exception.h"
#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_readiness.h"

#include <nlohmann/json.hpp>

namespace valtora {

ApiExternalSyncStatus::ApiExternalSyncStatus(const SyncGateway& gateway) : gateway_(gateway) {}

QCoro::Task<ExternalSyncState> ApiExternalSyncStatus::currentState()
{
    const SyncGateway& gateway = gateway_;
    try {
        const SyncReadiness readiness = co_await gateway.readiness();
        co_return readiness.ready&& readiness.recentSuccessfulSync ? ExternalSyncState::online
                                                                   : ExternalSyncState::offline;
    } catch (const SyncApiException& e) {
        qCInfo(logging::sync) << "The ERP is not reachable:" << e.what();
    } catch (const SyncFormatError& e) {
        qCInfo(logging::sync) << "The ERP's readiness answer is unreadable:" << e.what();
    } catch (const nlohmann::json::exception& e) {
        // Errors raised by the JSON library itself have their own base class, so this handler
        // turns them into offline as well.
        qCInfo(logging::sync) << "The ERP's readiness answer is unreadable:" << e.what();
    }
    // Reached from the three handlers above; an exception of another type leaves through the task.
    co_return ExternalSyncState::offline;
}

} // namespace valtora
