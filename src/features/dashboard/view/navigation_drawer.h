#pragma once

#include "features/dashboard/view/dashboard_section.h"

#include <QList>
#include <QWidget>

namespace valtora {

class NavigationPane;

// The navigation of the compact dashboard ("app_navigation_drawer"): laid over the whole dashboard,
// a dimmed scrim and, along the left edge, a transparent strip 248 px wide holding an always
// expanded navigation pane. A tap on the scrim or Escape closes it.
class NavigationDrawer : public QWidget {
    Q_OBJECT

public:
    static constexpr int drawerWidth = 248;

    // Covers `host` while open; hidden until opened.
    NavigationDrawer(const QList<DashboardSection>& sections, QWidget* host);

    NavigationPane* pane() const { return pane_; }
    bool isOpen() const { return isVisible(); }

public slots:
    void open();
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    NavigationPane* pane_;
};

} // namespace valtora
