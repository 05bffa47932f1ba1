#pragma once

// The dependency wiring: what the gate shows once the start-up attempt has succeeded. It will
// choose the implementation of every port over the gate's resources, build the workflows, the
// synchronisation engine and the two application-wide state holders, and show the access flow.
//
// Until the access flow exists, it shows a placeholder page in the company surface: "Terminal
// ready" and the terminal the configuration row names, if any. The access work replaces this
// factory's body; the gate's side of it stays as it is.

#include "app/operational_resources.h"

class QWidget;

namespace valtora {

// The wiring's view over the resources. It keeps what it uses alive but closes nothing: the gate
// owns and closes the resources.
QWidget* createLocalAccessProviders(const OperationalResources& resources, QWidget* parent = nullptr);

} // namespace valtora
