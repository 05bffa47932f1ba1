#pragma once

// The few glyphs the frame views and start-up pages draw themselves, as resolution-independent
// vector icons in one colour (disabled icons fade to 38%).

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

#include <functional>

class QPainter;
class QPainterPath;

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

// The drawing every glyph set of the views shares (the access screens' and the dashboard's too), so
// that their icons behave alike.

// Draws one glyph of a set into `target` in `colour`.
using GlyphPainter = std::function<void(QPainter& painter, const QRectF& target, const QColor& colour)>;

// An icon that `paint` draws afresh at every size asked of it, in `colour` (disabled icons fade to 38%).
QIcon paintedGlyphIcon(GlyphPainter paint, const QColor& colour);

// Fills `path`, designed on a 24 x 24 grid, scaled into `target`.
void paintGlyphPath(QPainter& painter, const QRectF& target, const QPainterPath& path, const QColor& colour);

// A glyph's centre line turned into an outline `width` wide with round caps and joins.
QPainterPath strokedGlyphPath(const QPainterPath& centreLine, double width);

// Any icon redrawn in one colour (its alpha kept), for glyph tiles that colour the caller's icon.
QPixmap tintedIconPixmap(const QIcon& icon, int size, const QColor& colour, qreal devicePixelRatio);

} // namespace valtora
