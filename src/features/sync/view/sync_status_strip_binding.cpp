#include "features/sync/view/sync_status_strip_binding.h"

#include "features/sync/application/sync_controller.h"
#include "features/sync/view/sync_status_strip.h"

namespace valtora {

void bindSyncStatusStrip(SyncStatusStrip& strip, SyncController& controller)
{
    strip.setState(controller.state());
    QObject::connect(&controller, &SyncController::stateChanged, &strip, &SyncStatusStrip::setState);
    QObject::connect(&strip, &SyncStatusStrip::runNowRequested, &controller, [target = &controller] {
        // Not awaited: the run reports only through stateChanged, never fails, and is dropped by
        // the controller while another run holds the engine. A task let go of before it ends
        // finishes on its own.
        target->synchronize(SyncRunMode::normal);
    });
}

} // namespace valtora
