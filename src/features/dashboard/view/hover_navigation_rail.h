#pragma once

#include "features/dashboard/view/dashboard_section.h"

#include <QList>
#include <QWidget>

class QPropertyAnimation;

namespace valtora {

class NavigationPane;

// The navigation of the wide dashboard ("app_navigation_rail"): 76 px wide, growing to 248 px over
// 260 ms while the pointer is over it and shrinking back when it leaves. Its pane is expanded while
// the pointer is over the rail, or while the keyboard's focus is on one of its entries (so that
// a cashier moving through it with Tab reads the labels); labels appear once the growing rail has
// room for them.
//
// The rail is not in a layout: its owner keeps a 76 px slot for it and places it there, and while
// it grows it lies over the page beside it, so the page does not reflow under the pointer.
class HoverNavigationRail : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int railWidth READ railWidth WRITE setRailWidth)

public:
    static constexpr int collapsedWidth = 76;
    static constexpr int expandedWidth = 248;
    static constexpr int animationMs = 260;

    explicit HoverNavigationRail(const QList<DashboardSection>& sections, QWidget* parent = nullptr);

    NavigationPane* pane() const { return pane_; }
    int railWidth() const { return width(); }
    void setRailWidth(int width);
    bool isHovered() const { return hovered_; }
    bool hasKeyboardFocusInside() const { return focused_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void animateTo(int width);
    void followFocus(QWidget* now);
    void refreshExpansion();

    NavigationPane* pane_;
    QPropertyAnimation* animation_;
    bool hovered_ = false;
    bool focused_ = false;
};

} // namespace valtora
