/*
 * Paints an ivory ground with a radial glow and lays one child over the whole of it. The glow's
 * centre and radius come from the rectangle passed to paintBackground(), so a different rectangle
 * gives a differently placed glow.
 */
#include "ui/widgets/company_page_surface.h"

#include "ui/theme/company_theme.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace valtora {

CompanyPageSurface::CompanyPageSurface(QWidget* child, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this))
{
    // A desktop window has no unsafe insets; the margins stay empty.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (child != nullptr) setChild(child);
}

void CompanyPageSurface::setChild(QWidget* child)
{
    if (child == child_) return;
    // The guarded pointer is null if the child was already destroyed elsewhere, so it is not
    // deleted twice.
    if (child_) delete child_;
    child_ = child;
    if (child != nullptr) layout_->addWidget(child);
}

void CompanyPageSurface::paintBackground(QPainter& painter, const QRectF& surface)
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme();
    painter.fillRect(surface, tokens.ivory);

    const double reach = std::hypot(surface.width(), surface.height());
    // For 1000 x 800 the centre is (40, -64); below a height of 600 the 48 px minimum takes over.
    const QPointF centre(surface.left() + surface.width() * 0.04, surface.top() - std::max(48.0, surface.height() * 0.08));
    QRadialGradient glow(centre, reach * 0.95);
    QColor gold = tokens.gold;
    gold.setAlphaF(0.45);
    QColor ivory = tokens.ivory;
    QColor bronze = tokens.bronze;
    bronze.setAlphaF(0.12);
    glow.setColorAt(0.0, gold);
    glow.setColorAt(0.55, ivory);
    glow.setColorAt(1.0, bronze);
    painter.fillRect(surface, glow);
}

void CompanyPageSurface::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    paintBackground(painter, rect());
}

} // namespace valtora
