/*
 * Lays a scrim with a navigation pane over a host widget. Opening fits the drawer to the host,
 * shows it, puts it above its siblings and takes the focus, while a filter on the host refits it
 * at every resize. The host must not be null, since the constructor installs that filter on it.
 */
#include "features/dashboard/view/navigation_drawer.h"

#include "features/dashboard/view/navigation_pane.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace valtora {

namespace {
constexpr int paneMargin = 12;
constexpr double scrimOpacity = 0.38;
} // namespace

NavigationDrawer::NavigationDrawer(const QList<DashboardSection>& sections, QWidget* host)
    : QWidget(host), pane_(new NavigationPane(sections, this))
{
    setObjectName(QStringLiteral("app_navigation_drawer"));
    pane_->setObjectName(QStringLiteral("drawer_navigation_pane"));
    pane_->setExpanded(true);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    host->installEventFilter(this);
}

void NavigationDrawer::open()
{
    place();
    show();
    raise();
    // Escape reaches keyPressEvent only while the focus is on the drawer or on a child that passes
    // the key up.
    setFocus(Qt::PopupFocusReason);
}

void NavigationDrawer::close()
{
    hide();
}

void NavigationDrawer::place()
{
    if (!parentWidget()) return;
    setGeometry(parentWidget()->rect());
    // The pane is 248 - 2 * 12 = 224 px wide and so ends at x = 236.
    pane_->setGeometry(paneMargin, paneMargin, drawerWidth - 2 * paneMargin, height() - 2 * paneMargin);
}

bool NavigationDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void NavigationDrawer::paintEvent(QPaintEvent* /*event*/)
{
    // The scrim dims the whole dashboard; the drawer's own strip has no background of its own.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * scrimOpacity)));
}

void NavigationDrawer::mousePressEvent(QMouseEvent* event)
{
    // The margin around the pane counts as scrim: a press at x = 240 closes the drawer.
    if (!pane_->geometry().contains(event->position().toPoint())) close();
    // An accepted press does not travel on to the host.
    event->accept();
}

void NavigationDrawer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace valtora
