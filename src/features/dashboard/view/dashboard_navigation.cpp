/*
 * Switches between a rail beside the page and a drawer over it, and forwards a choice made in
 * either as one sectionChosen signal. A fixed-width slot takes part in the page's layout while the
 * rail itself floats above it and copies its geometry. placeDrawerOver must run before layOut,
 * setSelected or closeDrawer, since these use the drawer.
 */
#include "features/dashboard/view/dashboard_navigation.h"

#include "features/dashboard/view/hover_navigation_rail.h"
#include "features/dashboard/view/navigation_drawer.h"
#include "features/dashboard/view/navigation_pane.h"

#include <QEvent>
#include <QWidget>

namespace valtora {

DashboardNavigation::DashboardNavigation(const QList<DashboardSection>& sections, QObject* parent)
    : QObject(parent), sections_(sections), railSlot_(new QWidget), rail_(new HoverNavigationRail(sections))
{
    railSlot_->setObjectName(QStringLiteral("app_navigation_rail_slot"));
    railSlot_->setFixedWidth(HoverNavigationRail::collapsedWidth);
    connect(rail_->pane(), &NavigationPane::sectionChosen, this, &DashboardNavigation::sectionChosen);
}

void DashboardNavigation::placeRailOver(QWidget* column)
{
    // The rail lies over the slot and, while it grows, over the page beside it.
    rail_->setParent(column);
    // The rail is in no layout, so the slot's moves and resizes are what position it.
    railSlot_->installEventFilter(this);
}

void DashboardNavigation::placeDrawerOver(QWidget* host)
{
    drawer_ = new NavigationDrawer(sections_, host);
    connect(drawer_->pane(), &NavigationPane::sectionChosen, this, &DashboardNavigation::sectionChosen);
}

void DashboardNavigation::layOut(int width)
{
    // 719 px is compact, 720 px is wide.
    compact_ = width < compactBelowWidth;
    updateLayoutMode();
}

void DashboardNavigation::fitWidth(int width)
{
    // Returns while the width stays on the same side of the threshold, so dragging the window edge
    // does not emit layoutModeChanged at every step.
    if ((width < compactBelowWidth) == compact_) return;
    layOut(width);
}

void DashboardNavigation::openDrawer()
{
    if (compact_) drawer_->open();
}

void DashboardNavigation::closeDrawer()
{
    if (drawer_->isOpen()) drawer_->close();
}

void DashboardNavigation::setSelected(DashboardSection section)
{
    // Both panes are kept in step, so the selection is right whichever one shows after a layout
    // change.
    rail_->pane()->setSelected(section);
    drawer_->pane()->setSelected(section);
}

void DashboardNavigation::updateLayoutMode()
{
    railSlot_->setVisible(!compact_);
    // Hiding the slot does not hide the rail, which is the column's child and not the slot's.
    rail_->setVisible(!compact_);
    if (!compact_ && drawer_->isOpen()) drawer_->close();
    emit layoutModeChanged();
}

void DashboardNavigation::placeRail()
{
    // The slot's coordinates can be used directly because slot and rail share the column as
    // parent. The width comes from the rail, which may be wider than its slot.
    rail_->setGeometry(railSlot_->x(), railSlot_->y(), rail_->railWidth(), railSlot_->height());
    rail_->raise();
}

bool DashboardNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == railSlot_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) placeRail();
    return QObject::eventFilter(watched, event);
}

} // namespace valtora
