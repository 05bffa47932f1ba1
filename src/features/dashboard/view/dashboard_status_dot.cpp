/*
 * Paints a filled circle that touches the widget's edges; the fixed square size keeps it round,
 * and mouse events pass through to whatever widget lies beneath it.
 */
#include "features/dashboard/view/dashboard_status_dot.h"

#include <QPainter>

namespace valtora {

DashboardStatusDot::DashboardStatusDot(const QColor& colour, int diameter, QWidget* parent)
    : QWidget(parent), colour_(colour)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DashboardStatusDot::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace valtora
