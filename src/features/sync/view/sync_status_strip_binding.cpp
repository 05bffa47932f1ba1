#include "features/sync/view/sync_status_strip_binding.h"

#include "core/support/logging.h"
#include "features/sync/application/sync_controller.h"
#include "features/sync/view/sync_status_strip.h"
#include "ui/tasks/guarded_action.h"

namespace valtora {

void bindSyncStatusStrip(SyncStatusStrip& strip, SyncController& controller)
{
    strip.setState(controller.state());
    QObject::connect(&controller, &SyncController::stateChanged, &strip, &SyncStatusStrip::setState);
    QObject::connect(&strip, &SyncStatusStrip::runNowRequested, &controller, [target = &controller] {
        // Not awaited: the run reports through stateChanged and is dropped by the controller while
        // another run holds the engine. It finishes on its own; the guard only logs what its own
        // reporting did not catch.
        runGuardedAction(target, target->synchronize(SyncRunMode::normal), logging::sync);
    });
}

} // namespace valtora
