#include "bench_scan_keys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

namespace valtora::bench {

double scanToLinePainted(QWidget& window, int linesBefore, const QString& code)
{
    // Through the window, as a keyboard-wedge scanner types: each key reaches whatever has the focus.
    QWindow* target = window.windowHandle();
    QElapsedTimer timer;
    timer.start();
    for (const QChar character : code)
        QTest::keyClick(target, character.toLatin1());
    QTest::keyClick(target, Qt::Key_Return);
    const QString line = QStringLiteral("sales_cart_line_") + QString::number(linesBefore);
    // The cart is rebuilt on each change; the replaced lines wait hidden for their deletion.
    const auto visibleLine = [&window, &line]() -> QWidget* {
        for (QWidget* widget : window.findChildren<QWidget*>(line))
            if (widget->isVisible()) return widget;
        return nullptr;
    };
    QWidget* shown = nullptr;
    while (!(shown = visibleLine())) {
        if (timer.elapsed() > 10000) throw std::runtime_error("the scanned line did not appear");
        QCoreApplication::processEvents();
    }
    shown->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    // Outside a running event loop, deleted widgets wait for this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

} // namespace valtora::bench
