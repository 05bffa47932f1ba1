#pragma once

// Puts a status strip on the synchronisation controller: the strip shows every state the
// controller emits and its run button starts a normal run. Kept apart from the strip so that the
// strip itself needs no engine, store or controller (and is tested without them).

namespace valtora {

class SyncController;
class SyncStatusStrip;

// Shows the controller's current state at once, then each new one. The connections end with
// either object, so the two may be destroyed in any order.
void bindSyncStatusStrip(SyncStatusStrip& strip, SyncController& controller);

} // namespace valtora
