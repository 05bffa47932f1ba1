/*
 * Paints a gradient-filled rounded square with a storefront glyph in its middle, taking every size
 * from the compact flag given at construction.
 */
#include "ui/widgets/company_mark.h"

#include "ui/glyphs/glyph.h"
#include "ui/theme/company_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace valtora {

CompanyMark::CompanyMark(bool compact, QWidget* parent) : QWidget(parent), compact_(compact)
{
    // The flag has no setter, so the size is fixed once here.
    setFixedSize(side(), side());
}

void CompanyMark::paintEvent(QPaintEvent* /*event*/)
{
    const CompanyThemeTokens& tokens = CompanyThemeX::companyTheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, side());
    gradient.setColorAt(0, tokens.gold);
    gradient.setColorAt(1, tokens.bronze);
    QPainterPath square;
    const qreal corner = compact_ ? 12 : 15;
    square.addRoundedRect(QRectF(0, 0, side(), side()), corner, corner);
    painter.fillPath(square, gradient);
    // Equal space on each side of the glyph: (42 - 24) / 2 = 9 when compact, otherwise (52 - 28) /
    // 2 = 12.
    const qreal inset = (side() - glyphSize()) / 2.0;
    paintGlyph(painter, QRectF(inset, inset, glyphSize(), glyphSize()), Glyph::storefront, tokens.surface);
}

} // namespace valtora
