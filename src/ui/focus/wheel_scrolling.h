#pragma once

// The mouse wheel scrolls the page. A drop-down or spin box changes its value under the wheel only
// once it has the keyboard focus (a click or Tab gives it); otherwise the wheel passes it by to the
// scroll area around it, and the wheel alone never gives it the focus.

class QApplication;

namespace valtora {

// Applies the rule to every drop-down and spin box of the application. Installing twice changes
// nothing.
void installWheelScrolling(QApplication& application);

} // namespace valtora
