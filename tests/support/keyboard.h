#pragma once

// Keys as a person types them: through the window, so that each one reaches whatever has the focus
// (not a widget the test picked), as on a real keyboard.

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace valtora::test {

inline QWindow* windowOf(QWidget& widget)
{
    QWidget* top = widget.window();
    if (top->windowHandle() == nullptr) qFatal("the widget's window has not been shown");
    return top->windowHandle();
}

inline void press(QWidget& anyWidgetOfTheWindow, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(windowOf(anyWidgetOfTheWindow), key, modifiers);
}

inline void type(QWidget& anyWidgetOfTheWindow, const QString& text)
{
    for (const QChar character : text)
        QTest::keyClick(windowOf(anyWidgetOfTheWindow), character.toLatin1());
}

} // namespace valtora::test
