#pragma once

#include "features/dashboard/view/dashboard_section.h"

#include <QList>
#include <QObject>

class QWidget;

namespace valtora {

class HoverNavigationRail;
class NavigationDrawer;

// The dashboard's navigation layout: a hover rail lying over a 76 px slot beside the page when the
// dashboard is at least 720 px wide, a drawer over the whole dashboard below that.
//
// Its widgets join the dashboard's tree in steps, in the order the dashboard lays itself out: the
// slot goes into the row beside the page area, the rail over the column holding that row, the
// drawer over the dashboard once the rest is in place.
class DashboardNavigation : public QObject {
    Q_OBJECT

public:
    static constexpr int compactBelowWidth = 720;

    explicit DashboardNavigation(const QList<DashboardSection>& sections, QObject* parent = nullptr);

    void placeRailOver(QWidget* column);
    void placeDrawerOver(QWidget* host);

    // Chooses the layout for a dashboard `width` pixels wide: `layOut` always applies it, `fitWidth`
    // only when the width crosses the threshold.
    void layOut(int width);
    void fitWidth(int width);

    // Opens the drawer on the compact layout; the wide layout has none.
    void openDrawer();
    void closeDrawer();
    void setSelected(DashboardSection section);

    bool isCompact() const { return compact_; }
    QWidget* railSlot() const { return railSlot_; }
    HoverNavigationRail* rail() const { return rail_; }
    NavigationDrawer* drawer() const { return drawer_; }

signals:
    void sectionChosen(valtora::DashboardSection section);
    void layoutModeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateLayoutMode();
    void placeRail();

    QList<DashboardSection> sections_;
    bool compact_ = false;
    QWidget* railSlot_;
    HoverNavigationRail* rail_;
    NavigationDrawer* drawer_ = nullptr;
};

} // namespace valtora
