/*
 * Widens and narrows a navigation pane by animating its own width. Pointer and focus changes each
 * set one flag and then call refreshExpansion, which switches the pane's mode and starts the
 * animation only when the combined state changes. The layout stretches the pane to every animated
 * width.
 */
#include "features/dashboard/view/hover_navigation_rail.h"

#include "features/dashboard/view/navigation_pane.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace valtora {

HoverNavigationRail::HoverNavigationRail(const QList<DashboardSection>& sections, QWidget* parent)
    : QWidget(parent), pane_(new NavigationPane(sections, this)),
      animation_(new QPropertyAnimation(this, QByteArrayLiteral("railWidth"), this))
{
    setObjectName(QStringLiteral("app_navigation_rail"));
    pane_->setObjectName(QStringLiteral("rail_navigation_pane"));
    resize(collapsedWidth, height());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pane_);
    animation_->setDuration(animationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) { followFocus(now); });
}

void HoverNavigationRail::followFocus(QWidget* now)
{
    // isAncestorOf does not count the rail itself, and a null widget, as when the application
    // loses the focus, counts as outside.
    const bool inside = now != nullptr && isAncestorOf(now);
    if (inside == focused_) return;
    focused_ = inside;
    refreshExpansion();
}

void HoverNavigationRail::refreshExpansion()
{
    const bool expanded = hovered_ || focused_;
    // When the pointer leaves while the focus is still inside, or the reverse, the state stays the
    // same and no animation restarts.
    if (expanded == pane_->isExpanded()) return;
    pane_->setExpanded(expanded);
    animateTo(expanded ? expandedWidth : collapsedWidth);
}

void HoverNavigationRail::setRailWidth(int width)
{
    resize(width, height());
}

void HoverNavigationRail::animateTo(int target)
{
    animation_->stop();
    // Starting from the present width lets a reversal halfway, say at 150 px, turn back without a
    // jump.
    animation_->setStartValue(width());
    animation_->setEndValue(target);
    animation_->start();
}

void HoverNavigationRail::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    refreshExpansion();
    QWidget::enterEvent(event);
}

void HoverNavigationRail::leaveEvent(QEvent* event)
{
    hovered_ = false;
    refreshExpansion();
    QWidget::leaveEvent(event);
}

} // namespace valtora
