#pragma once

// A click as a person makes it: on a control they can see. A control that a page has just shown has
// no room until its layout runs, and a press on it then falls through to whatever holds it.

#include <QTest>
#include <QWidget>

namespace valtora::test {

// False when the control is still hidden or without room after the usual wait.
[[nodiscard]] inline bool click(QWidget* control, Qt::MouseButton button = Qt::LeftButton)
{
    if (control == nullptr) return false;
    if (!QTest::qWaitFor([control] { return control->isVisible() && !control->rect().isEmpty(); })) return false;
    QTest::mouseClick(control, button);
    return true;
}

} // namespace valtora::test
