#pragma once

// The money pages follow the synchronisation status the strip shows. A page asks the ERP's
// reachability when it starts; kept sections start with the dashboard, before its first run has
// ended, so what they were told then (often "offline") would otherwise stay while the strip turned
// online. Each time a run ends, the shared status port is asked again and the answer handed to the
// page's controller.

#include "features/dashboard/view/dashboard_services.h"
#include "features/sync/domain/sync_enums.h"

#include <functional>

class QObject;

namespace valtora {

class ExternalSyncStatusPort;
class SyncController;

// Each time a run of `sync` ends (its status becomes online, offline or failed), asks `status`
// and hands the answer to `apply` while `page` lives. The connection ends with either object.
void followSyncStatus(QObject& page, SyncController& sync, ExternalSyncStatusPort& status,
                      std::function<void(ExternalSyncState)> apply);

// `factory` with every page it makes following the synchronisation status through its
// controller's followSyncStatus.
template <typename Page>
DashboardPageFactory followingSyncStatus(DashboardPageFactory factory, std::function<SyncController&()> sync,
                                         std::function<ExternalSyncStatusPort&()> status)
{
    return [factory = std::move(factory), sync = std::move(sync),
            status = std::move(status)](const DashboardPageContext& context) -> QWidget* {
        QWidget* made = factory(context);
        if (auto* page = dynamic_cast<Page*>(made)) {
            followSyncStatus(*page, sync(), status(),
                             [page](ExternalSyncState state) { page->controller().followSyncStatus(state); });
        }
        return made;
    };
}

} // namespace valtora
