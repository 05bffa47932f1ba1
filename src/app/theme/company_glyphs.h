#pragma once

// The few glyphs the frame views and start-up pages draw themselves, as resolution-independent
// vector icons in one colour (disabled icons fade to 38%).

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace valtora {

enum class CompanyGlyph {
    storefront, // the product mark
    storage,    // the local database
    refresh,    // retry
    menu,       // opening the navigation
    logout,     // signing out
};

// Paints a glyph, designed on a 24 x 24 grid, scaled into `target`.
void paintCompanyGlyph(QPainter& painter, const QRectF& target, CompanyGlyph glyph, const QColor& colour);

QIcon companyGlyphIcon(CompanyGlyph glyph, const QColor& colour);

// Any icon redrawn in one colour (its alpha kept), for glyph tiles that colour the caller's icon.
QPixmap tintedIconPixmap(const QIcon& icon, int size, const QColor& colour, qreal devicePixelRatio);

} // namespace valtora
