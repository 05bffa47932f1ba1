/*
 * Builds each glyph as one path on a 24-unit grid, keeps the paths in a table, and fills them
 * scaled into a target rectangle. Direct painting and icon painting meet in paintGlyphPath. An
 * icon holds an engine with a drawing function and a colour, not pixels, so it is drawn again for
 * each size. Tinting works the other way round: it takes finished pixels and replaces their
 * colour.
 */
#include "ui/glyphs/company_glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>
#include <utility>

namespace valtora {

namespace {

QPainterPath storefront()
{
    QPainterPath path;
    // Awning with a scalloped edge.
    path.moveTo(4.5, 3.5);
    path.lineTo(19.5, 3.5);
    path.lineTo(21.5, 9.5);
    path.lineTo(2.5, 9.5);
    path.closeSubpath();
    // The circles touch end to end along the awning's lower edge: 4.875 - 2.375 = 2.5 on the left,
    // 19.125 + 2.375 = 21.5 on the right.
    for (const double x : {4.875, 9.625, 14.375, 19.125}) path.addEllipse(QPointF(x, 9.5), 2.375, 2.375);
    // Shop front with a door.
    QPainterPath front;
    front.addRect(QRectF(4, 12.5, 16, 8.5));
    QPainterPath inner;
    inner.addRect(QRectF(6, 14.5, 12, 6.5));
    QPainterPath door;
    door.addRect(QRectF(10, 15, 4, 6));
    // The door is added after the subtraction, which would otherwise remove it. The cut leaves a
    // frame 2 units wide at the sides and top, open at the bottom.
    return path.united(front.subtracted(inner).united(door));
}

QPainterPath storage()
{
    QPainterPath path;
    // Under this rule the small square inside each bar counts as a hole.
    path.setFillRule(Qt::OddEvenFill);
    for (const double y : {3.5, 10.0, 16.5}) {
        path.addRoundedRect(QRectF(2.5, y, 19, 4.5), 1.2, 1.2);
        path.addRect(QRectF(4.75, y + 1.5, 1.5, 1.5));
    }
    return path;
}

QPainterPath menu()
{
    QPainterPath path;
    for (const double y : {5.5, 11.0, 16.5}) path.addRoundedRect(QRectF(3, y, 18, 2), 1, 1);
    return path;
}

QPainterPath refresh()
{
    // A clockwise arrow round a circle, open at the upper right.
    const QPointF centre(12, 12);
    const double radius = 7;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const double startDegrees = 35;
    QPainterPath arc;
    arc.arcMoveTo(circle, startDegrees);
    // Angles run counter-clockwise, so the sweep goes from 35 to 320 degrees and leaves a gap of
    // 75. The head sits at the start of the sweep because the arrow points clockwise.
    arc.arcTo(circle, startDegrees, 285);
    QPainterPath path = strokedGlyphPath(arc, 2.2);

    const double a = startDegrees * std::numbers::pi / 180;
    const QPointF tip(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
    const QPointF along(std::sin(a), std::cos(a));    // clockwise tangent, screen coordinates
    const QPointF outward(std::cos(a), -std::sin(a)); // away from the centre
    QPainterPath head;
    head.moveTo(tip + along * 3.6);
    head.lineTo(tip - along * 1.2 + outward * 3.4);
    head.lineTo(tip - along * 1.2 - outward * 3.4);
    head.closeSubpath();
    return path.united(head);
}

QPainterPath logout()
{
    QPainterPath door;
    door.moveTo(11, 4);
    door.lineTo(5, 4);
    door.lineTo(5, 20);
    door.lineTo(11, 20);
    QPainterPath arrow;
    arrow.moveTo(10, 12);
    arrow.lineTo(20, 12);
    arrow.moveTo(16, 8);
    arrow.lineTo(20, 12);
    arrow.lineTo(16, 16);
    return strokedGlyphPath(door, 2).united(strokedGlyphPath(arrow, 2));
}

const QPainterPath& pathOf(CompanyGlyph glyph)
{
    // The order must match CompanyGlyph, whose value is the index.
    static const QPainterPath paths[] = {storefront(), storage(), refresh(), menu(), logout()};
    return paths[static_cast<int>(glyph)];
}

class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(GlyphPainter draw, const QColor& colour) : draw_(std::move(draw)), colour_(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State /*state*/) override
    {
        QColor colour = colour_;
        // Scales the colour's own alpha, so a half-transparent colour drops to 0.19.
        if (mode == QIcon::Disabled) colour.setAlphaF(colour.alphaF() * 0.38);
        draw_(*painter, rect, colour);
    }

    // QIcon asks for the pixmap in device pixels and sets its pixel ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined until filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(draw_, colour_); }

private:
    GlyphPainter draw_;
    QColor colour_;
};

} // namespace

QIcon paintedGlyphIcon(GlyphPainter paint, const QColor& colour)
{
    // The icon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(std::move(paint), colour));
}

void paintGlyphPath(QPainter& painter, const QRectF& target, const QPainterPath& path, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    // Width and height scale separately, so a target that is not square stretches the glyph.
    painter.scale(target.width() / 24.0, target.height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
    painter.restore();
}

QPainterPath strokedGlyphPath(const QPainterPath& centreLine, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(centreLine).simplified();
}

void paintCompanyGlyph(QPainter& painter, const QRectF& target, CompanyGlyph glyph, const QColor& colour)
{
    paintGlyphPath(painter, target, pathOf(glyph), colour);
}

QIcon companyGlyphIcon(CompanyGlyph glyph, const QColor& colour)
{
    return paintedGlyphIcon(
        [glyph](QPainter& painter, const QRectF& target, const QColor& shade) {
            paintCompanyGlyph(painter, target, glyph, shade);
        },
        colour);
}

QPixmap tintedIconPixmap(const QIcon& icon, int size, const QColor& colour, qreal devicePixelRatio)
{
    // Rounded up to whole pixels: size 15 at ratio 1.25 is 18.75, so 19.
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap = icon.pixmap(QSize(pixels, pixels));
    if (pixmap.isNull()) return pixmap;
    // An icon may return a pixmap of another size than the one asked for.
    pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    {
        // The inner scope ends the painter before the pixmap is changed and returned.
        QPainter painter(&pixmap);
        // Keeps the alpha already in the pixmap and takes only the colour from the fill.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace valtora
