/*
 * Draws a glyph from its vector path when it has one and from the icon fonts otherwise. The icon
 * engine repeats that drawing at whatever size QIcon asks for, so an icon stores a glyph and a
 * colour rather than pixels. Icons of other origin are recoloured through their alpha channel
 * instead.
 */
#include "ui/glyphs/glyph.h"

#include "ui/glyphs/drawn_glyphs.h"
#include "ui/glyphs/font_glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace valtora {

namespace {

class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(Glyph glyph, const QColor& colour) : glyph_(glyph), colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State /*state*/) override
    {
        QColor colour = colour_;
        // Multiplied, not set, so a translucent colour fades in proportion: alpha 0.5 becomes
        // 0.19.
        if (mode == QIcon::Disabled) colour.setAlphaF(colour.alphaF() * 0.38);
        paintGlyph(*painter, rect, glyph_, colour);
    }

    // QIcon asks for the pixmap in device pixels and sets its pixel ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap holds undefined pixels, and the glyph covers just part of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(glyph_, colour_); }

private:
    Glyph glyph_;
    QColor colour_;
};

void paintPath(QPainter& painter, const QRectF& target, const QPainterPath& path, const QColor& colour)
{
    // The path keeps its proportions: a square as large as the smaller side, centred.
    const double side = std::min(target.width(), target.height());
    // A 48 x 24 target at the origin gives a 24 px square at x = 12, y = 0.
    const QRectF square(target.center().x() - side / 2, target.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    painter.scale(square.width() / 24.0, square.height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

bool registerGlyphFonts()
{
    return glyph_fonts::registerFonts();
}

void paintGlyph(QPainter& painter, const QRectF& target, Glyph glyph, const QColor& colour)
{
    if (const QPainterPath* path = drawn_glyphs::pathOf(glyph)) {
        paintPath(painter, target, *path, colour);
    } else {
        glyph_fonts::paint(painter, target, glyph, colour);
    }
}

QIcon glyphIcon(Glyph glyph, const QColor& colour)
{
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(glyph, colour));
}

QPixmap tintedIconPixmap(const QIcon& icon, int size, const QColor& colour, qreal devicePixelRatio)
{
    // Rounded up to whole device pixels: 15 at ratio 1.5 is 22.5, so 23.
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap = icon.pixmap(QSize(pixels, pixels));
    if (pixmap.isNull()) return pixmap;
    // The icon may answer with another size than the one asked for.
    pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    {
        QPainter painter(&pixmap);
        // SourceIn keeps the icon's alpha and replaces its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace valtora
