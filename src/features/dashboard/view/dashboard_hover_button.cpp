/*
 * Tracks pointer and keyboard focus in two flags that subclasses can paint from; each handler sets
 * its flag, schedules a repaint and hands the event on to QAbstractButton.
 */
#include "features/dashboard/view/dashboard_hover_button.h"

#include <QEnterEvent>
#include <QFocusEvent>

namespace valtora {

DashboardHoverButton::DashboardHoverButton(QWidget* parent) : QAbstractButton(parent) {}

void DashboardHoverButton::focusInEvent(QFocusEvent* event)
{
    // Tab and Shift+Tab count as keyboard; focus given by a click or from code with another reason
    // leaves the flag false.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void DashboardHoverButton::focusOutEvent(QFocusEvent* event)
{
    keyboardFocus_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void DashboardHoverButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DashboardHoverButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace valtora
