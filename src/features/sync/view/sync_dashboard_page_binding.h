#pragma once

// Puts the synchronisation page on the controller: the page shows every state the controller
// emits, and its buttons start the controller's runs. Kept apart from the page so that the page
// itself needs no engine, store or controller (and is tested without them).

namespace valtora {

class SyncController;
class SyncDashboardPage;

// A page on the controller, showing its current state at once. The page must not outlive the
// controller's wiring; the actions do nothing once the controller is gone.
SyncDashboardPage* createSyncDashboardPage(SyncController& controller);

} // namespace valtora
