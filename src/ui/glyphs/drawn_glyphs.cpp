/*
 * Builds the drawn glyphs as paths ready for filling and hands out pointers into a table of them.
 * The builders lay out centre lines and closed shapes, turn the lines into outlines, and combine
 * the parts by union, subtraction or odd-even overlap. Shared pieces such as the ring, padlock,
 * person and round cloud keep related glyphs alike. The first call to pathOf builds the whole
 * table, and the pointers stay valid for as long as that static table lives. Colour and scaling
 * are left to the caller.
 */
#include "ui/glyphs/drawn_glyphs.h"

#include <QPainterPath>

#include <cmath>
#include <iterator>
#include <numbers>

namespace valtora::drawn_glyphs {

namespace {

// A glyph's centre line turned into an outline `width` wide with round caps and joins.
QPainterPath strokedGlyphPath(const QPainterPath& centreLine, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Stroking leaves overlapping outlines at joins and crossings; simplifying merges them, so the
    // result combines cleanly with other shapes.
    return stroker.createStroke(centreLine).simplified();
}

QPainterPath storefront()
{
    QPainterPath path;
    // Awning with a scalloped edge.
    path.moveTo(4.5, 3.5);
    path.lineTo(19.5, 3.5);
    path.lineTo(21.5, 9.5);
    path.lineTo(2.5, 9.5);
    path.closeSubpath();
    // The spacing of 4.75 is twice the radius, so the scallops touch without overlapping and span
    // the awning's lower edge from 2.5 to 21.5.
    for (const double x : {4.875, 9.625, 14.375, 19.125})
        path.addEllipse(QPointF(x, 9.5), 2.375, 2.375);
    // Shop front with a door.
    QPainterPath front;
    front.addRect(QRectF(4, 12.5, 16, 8.5));
    QPainterPath inner;
    inner.addRect(QRectF(6, 14.5, 12, 6.5));
    QPainterPath door;
    door.addRect(QRectF(10, 15, 4, 6));
    // Subtract first, then add the door, since the door lies inside the area cut away.
    return path.united(front.subtracted(inner).united(door));
}

QPainterPath storage()
{
    QPainterPath path;
    // The odd-even rule turns the square inside each bar into a hole.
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
    for (const double y : {5.5, 11.0, 16.5})
        path.addRoundedRect(QRectF(3, y, 18, 2), 1, 1);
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
    // Sweeps counter-clockwise from 35 to 320 degrees. The arrow points clockwise, so its head
    // belongs at the start of the sweep.
    arc.arcTo(circle, startDegrees, 285);
    QPainterPath path = strokedGlyphPath(arc, 2.2);

    const double a = startDegrees * std::numbers::pi / 180;
    // The sine is subtracted because angles grow counter-clockwise while screen y grows downwards:
    // at 35 degrees the tip is near (17.7, 8.0).
    const QPointF tip(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
    const QPointF along(std::sin(a), std::cos(a));    // clockwise tangent, screen coordinates
    const QPointF outward(std::cos(a), -std::sin(a)); // away from the centre
    QPainterPath head;
    // The head's point lies 3.6 beyond the end of the arc and its base 1.2 behind it, which covers
    // the stroke's round cap of radius 1.1.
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

// A circular band made of two circles under the odd-even rule. A shape added later inside the hole
// is enclosed three times, so it is filled again; info and error rely on this for their marks.
// Radii 9.5 and 7.7 give a band 1.8 wide, the width of many of the strokes here.
QPainterPath ring(const QPointF& centre, double outer, double inner)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(centre, outer, outer);
    path.addEllipse(centre, inner, inner);
    return path;
}

QPainterPath accountTree()
{
    QPainterPath boxes;
    boxes.addRoundedRect(QRectF(2.5, 3, 7, 5), 1, 1);
    boxes.addRoundedRect(QRectF(14.5, 3, 7, 5), 1, 1);
    boxes.addRoundedRect(QRectF(14.5, 16, 7, 5), 1, 1);
    QPainterPath links;
    links.moveTo(9.5, 5.5);
    links.lineTo(14.5, 5.5);
    // The branch leaves the middle of the upper link at x = 12 and drops to 18.5, the mid-height
    // of the lower box (16 + 2.5).
    links.moveTo(12, 5.5);
    links.lineTo(12, 18.5);
    links.lineTo(14.5, 18.5);
    return boxes.united(strokedGlyphPath(links, 1.8));
}

QPainterPath pointOfSale()
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(3.5, 10, 17, 11), 1.5, 1.5);
    outline.addRoundedRect(QRectF(6, 2.5, 12, 5.5), 1, 1);
    QPainterPath path = strokedGlyphPath(outline, 1.8);
    // Keys start at x = 6.5, 10.5 and 14.5 and end by 17, inside the stroked case, whose inner
    // edges are at 4.4 and 19.6. They touch neither the case nor each other.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            path.addRect(QRectF(6.5 + column * 4, 12.5 + row * 3, 2.5, 1.8));
    }
    path.addRect(QRectF(6.5, 18.2, 11, 1.3));
    return path.simplified();
}

QPainterPath shield()
{
    QPainterPath path;
    path.moveTo(12, 2.5);
    path.lineTo(20, 5.5);
    path.lineTo(20, 11);
    path.cubicTo(20, 16, 16.5, 20, 12, 21.5);
    // Mirrors the previous curve about x = 12 (16.5 becomes 7.5, 20 becomes 4), so a change to one
    // side needs the same change to the other.
    path.cubicTo(7.5, 20, 4, 16, 4, 11);
    path.lineTo(4, 5.5);
    path.closeSubpath();
    return path;
}

QPainterPath verifiedUser()
{
    QPainterPath tick;
    tick.moveTo(8.3, 12);
    tick.lineTo(11, 14.7);
    tick.lineTo(15.8, 9.5);
    return strokedGlyphPath(shield(), 1.8).united(strokedGlyphPath(tick, 1.9));
}

// An arc with an arrowhead at the far end of its sweep, unlike refresh, which has it at the start.
// The span must be positive, because the head's tangent assumes counter-clockwise travel. A start
// of 20 and a span of 140 end at 160 degrees, with the arc's end near (5.0, 9.4).
QPainterPath arcArrow(double startDegrees, double spanDegrees)
{
    const QPointF centre(12, 12);
    const double radius = 7.5;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(circle, startDegrees);
    arc.arcTo(circle, startDegrees, spanDegrees);
    QPainterPath path = strokedGlyphPath(arc, 2);

    const double end = (startDegrees + spanDegrees) * std::numbers::pi / 180;
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    // Tangent in the direction of travel (counter-clockwise in degrees, screen y downwards).
    const QPointF along(-std::sin(end), -std::cos(end));
    const QPointF outward(std::cos(end), -std::sin(end));
    QPainterPath head;
    head.moveTo(tip + along * 3.2);
    head.lineTo(tip - along * 1.0 + outward * 3.2);
    head.lineTo(tip - along * 1.0 - outward * 3.2);
    head.closeSubpath();
    return path.united(head);
}

QPainterPath sync()
{
    // The second arrow is the first turned by half a circle. The arcs cover 20 to 160 and 200 to
    // 340 degrees, leaving two gaps of 40 degrees for the heads to reach into.
    return arcArrow(20, 140).united(arcArrow(200, 140));
}

QPainterPath info()
{
    QPainterPath path = ring(QPointF(12, 12), 9.5, 7.7);
    path.addEllipse(QPointF(12, 7.8), 1.25, 1.25);
    path.addRoundedRect(QRectF(11, 10.5, 2, 6.8), 1, 1);
    return path.simplified();
}

QPainterPath personShape(double dx, double scale)
{
    QPainterPath head;
    head.addEllipse(QPointF(dx + 12 * scale, 7.5 * scale + (1 - scale) * 6), 3.8 * scale, 3.8 * scale);
    QPainterPath body;
    const double top = 13.8 * scale + (1 - scale) * 6;
    body.moveTo(dx + 4 * scale, 20.5);
    body.cubicTo(dx + 4 * scale, top + 1, dx + 8 * scale, top, dx + 12 * scale, top);
    body.cubicTo(dx + 16 * scale, top, dx + 20 * scale, top + 1, dx + 20 * scale, 20.5);
    body.closeSubpath();
    return head.united(body);
}

QPainterPath person()
{
    return personShape(0, 1);
}

// Sizes the shackle from the body's width, so one drawing serves both the large and the small
// lock; stroke width, corner radius and keyhole stay fixed.
QPainterPath padlock(const QRectF& body)
{
    QPainterPath shackle;
    const double w = body.width() * 0.56;
    const double left = body.center().x() - w / 2;
    shackle.moveTo(left, body.top());
    shackle.lineTo(left, body.top() - w * 0.35);
    // The half circle runs clockwise over the top from the left leg to the right. Its centre lies
    // 0.85w - 0.5w = 0.35w above the body, exactly where the left leg ends; changing one factor
    // alone would put a kink in the shackle.
    shackle.arcTo(QRectF(left, body.top() - w * 0.85, w, w), 180, -180);
    shackle.lineTo(left + w, body.top());
    QPainterPath path = strokedGlyphPath(shackle, 1.8);
    QPainterPath box;
    box.addRoundedRect(body, 1.6, 1.6);
    QPainterPath hole;
    hole.addEllipse(QPointF(body.center().x(), body.center().y()), 1.5, 1.5);
    // The keyhole is cut from the box before the shackle joins it.
    return path.united(box.subtracted(hole));
}

QPainterPath lock()
{
    return padlock(QRectF(5, 10, 14, 11));
}

QPainterPath lockPerson()
{
    QPainterPath path = personShape(-3.5, 0.8);
    // Clears a corner of the figure for the padlock. The cut starts at x = 11 and the lock's body
    // at 13, so a gap of 2 separates them.
    path = path.subtracted([] {
        QPainterPath cut;
        cut.addRoundedRect(QRectF(11, 11, 12, 11), 2, 2);
        return cut;
    }());
    return path.united(padlock(QRectF(13, 14.5, 9, 7)));
}

QPainterPath eye()
{
    QPainterPath outline;
    outline.moveTo(2, 12);
    outline.cubicTo(5, 6.5, 9, 5, 12, 5);
    // The control points beside (12, 5) and (12, 19) are level with them, so each lid passes its
    // middle without a kink.
    outline.cubicTo(15, 5, 19, 6.5, 22, 12);
    outline.cubicTo(19, 17.5, 15, 19, 12, 19);
    outline.cubicTo(9, 19, 5, 17.5, 2, 12);
    outline.closeSubpath();
    QPainterPath path = strokedGlyphPath(outline, 1.8);
    path.addEllipse(QPointF(12, 12), 3.2, 3.2);
    return path.simplified();
}

// The glyph crossed out from the upper left to the lower right, with a gap cut round the slash.
QPainterPath struckThrough(const QPainterPath& glyph)
{
    QPainterPath slash;
    slash.moveTo(3.5, 3.5);
    slash.lineTo(20.5, 20.5);
    // The wide band is removed before the narrow slash is added, or it would erase the slash too.
    // The gap on each side is (4.2 - 1.8) / 2 = 1.2.
    return glyph.subtracted(strokedGlyphPath(slash, 4.2)).united(strokedGlyphPath(slash, 1.8));
}

QPainterPath visibilityOff()
{
    return struckThrough(eye());
}

QPainterPath login()
{
    QPainterPath door;
    // The door frame of logout mirrored about x = 12, while the arrow still points right, now into
    // the frame.
    door.moveTo(13, 4);
    door.lineTo(19, 4);
    door.lineTo(19, 20);
    door.lineTo(13, 20);
    QPainterPath arrow;
    arrow.moveTo(4, 12);
    arrow.lineTo(14, 12);
    arrow.moveTo(10, 8);
    arrow.lineTo(14, 12);
    arrow.lineTo(10, 16);
    return strokedGlyphPath(door, 2).united(strokedGlyphPath(arrow, 2));
}

QPainterPath error()
{
    // The parts of info in reverse order: the bar ends at 13.6 and the dot below it begins at
    // 15.15.
    QPainterPath path = ring(QPointF(12, 12), 9.5, 7.7);
    path.addRoundedRect(QRectF(11, 6.8, 2, 6.8), 1, 1);
    path.addEllipse(QPointF(12, 16.4), 1.25, 1.25);
    return path.simplified();
}

QPainterPath cloudOff()
{
    QPainterPath cloud;
    cloud.moveTo(7, 18.5);
    cloud.cubicTo(4, 18.5, 2.5, 16.5, 2.5, 14.5);
    cloud.cubicTo(2.5, 12.3, 4.2, 10.7, 6.3, 10.6);
    cloud.cubicTo(7, 7.5, 9.4, 5.5, 12.4, 5.5);
    cloud.cubicTo(15.8, 5.5, 18.2, 8, 18.6, 11);
    cloud.cubicTo(20.3, 11.3, 21.5, 12.8, 21.5, 14.7);
    cloud.cubicTo(21.5, 16.8, 19.8, 18.5, 17.7, 18.5);
    // Closing the path draws the cloud's flat base from x = 17.7 back to 7.
    cloud.closeSubpath();
    return struckThrough(strokedGlyphPath(cloud, 1.8));
}

// The status strip's cloud: a rounded base under two puffs, as one outline.
QPainterPath roundCloud()
{
    QPainterPath base;
    base.addRoundedRect(QRectF(2.5, 11.5, 19, 8), 4, 4);
    QPainterPath left;
    left.addEllipse(QPointF(8.5, 12), 4.2, 4.2);
    QPainterPath right;
    right.addEllipse(QPointF(14.5, 10.5), 5.5, 5.5);
    // The three shapes are merged before stroking; stroked one by one, their edges would show
    // inside the cloud.
    return strokedGlyphPath(base.united(left).united(right).simplified(), 1.8);
}

QPainterPath cloudDone()
{
    QPainterPath tick;
    tick.moveTo(8.8, 14.6);
    tick.lineTo(11.2, 17);
    tick.lineTo(15.6, 12.4);
    return roundCloud().united(strokedGlyphPath(tick, 2));
}

QPainterPath cloudQueued()
{
    QPainterPath path = roundCloud();
    // Centres 3.5 apart with a radius of 1.25 leave a gap of 1 between the dots.
    for (const double x : {8.5, 12.0, 15.5})
        path.addEllipse(QPointF(x, 15), 1.25, 1.25);
    return path.simplified();
}

QPainterPath cloudCrossed()
{
    QPainterPath slash;
    slash.moveTo(4, 4);
    slash.lineTo(20, 20);
    // The same gap and slash widths as struckThrough, on a slash half a unit shorter at each end
    // in both directions.
    return roundCloud().subtracted(strokedGlyphPath(slash, 4.2)).united(strokedGlyphPath(slash, 1.8));
}

// A filled disc with the exclamation mark cut out of it.
QPainterPath errorFilled()
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 9.5, 9.5);
    QPainterPath bar;
    bar.moveTo(12, 7.2);
    bar.lineTo(12, 13);
    QPainterPath mark = strokedGlyphPath(bar, 2.4);
    mark.addEllipse(QPointF(12, 16.6), 1.4, 1.4);
    // The mark is a real hole, so whatever lies behind the glyph shows through it.
    return disc.subtracted(mark.simplified());
}

QPainterPath checkCircle()
{
    QPainterPath tick;
    tick.moveTo(8, 12.5);
    tick.lineTo(10.8, 15.2);
    tick.lineTo(16.2, 9.4);
    // The band is 10 - 8 = 2 wide, matching the tick's stroke.
    return ring(QPointF(12, 12), 10, 8).united(strokedGlyphPath(tick, 2));
}

QPainterPath quantity()
{
    QPainterPath plus;
    plus.moveTo(12, 3.5);
    plus.lineTo(12, 12.5);
    plus.moveTo(7.5, 8);
    plus.lineTo(16.5, 8);
    QPainterPath minus;
    minus.moveTo(7.5, 18.5);
    minus.lineTo(16.5, 18.5);
    return strokedGlyphPath(plus, 2.2).united(strokedGlyphPath(minus, 2.2));
}

QPainterPath discount()
{
    // A price tag pointing left, its string hole at the point, and a percent sign on its face.
    QPainterPath tag;
    tag.moveTo(2, 12);
    tag.lineTo(7.5, 4.5);
    tag.lineTo(21.5, 4.5);
    tag.lineTo(21.5, 19.5);
    tag.lineTo(7.5, 19.5);
    tag.closeSubpath();
    QPainterPath path = strokedGlyphPath(tag, 1.8);
    path.addEllipse(QPointF(6.6, 12), 1.2, 1.2);
    QPainterPath slash;
    slash.moveTo(18.4, 8);
    slash.lineTo(11.4, 16);
    path = path.united(strokedGlyphPath(slash, 1.7));
    // The two dots of the percent sign lie opposite each other about the slash's midpoint (14.9,
    // 12); moving one means moving the other.
    path.addEllipse(QPointF(12, 9), 1.7, 1.7);
    path.addEllipse(QPointF(17.8, 15), 1.7, 1.7);
    return path.simplified();
}

QPainterPath undo()
{
    // An arrow back to the left, coming round from below: the change goes back the way it came.
    QPainterPath line;
    line.moveTo(5, 9.5);
    line.lineTo(14.5, 9.5);
    line.cubicTo(17.8, 9.5, 20, 11.7, 20, 14.75);
    line.cubicTo(20, 17.8, 17.8, 20, 14.5, 20);
    line.lineTo(9, 20);
    QPainterPath head;
    head.moveTo(9.2, 5.3);
    // The head's corner coincides with the start of the line, so the two strokes merge into one
    // arrow point.
    head.lineTo(5, 9.5);
    head.lineTo(9.2, 13.7);
    return strokedGlyphPath(line, 2).united(strokedGlyphPath(head, 2));
}

// A rounded triangle with an exclamation mark inside.
QPainterPath warning()
{
    QPainterPath triangle;
    triangle.moveTo(12, 3.5);
    triangle.lineTo(21.5, 20);
    triangle.lineTo(2.5, 20);
    triangle.closeSubpath();
    QPainterPath bar;
    bar.moveTo(12, 9.5);
    bar.lineTo(12, 13.8);
    QPainterPath path = strokedGlyphPath(triangle, 1.8).united(strokedGlyphPath(bar, 2));
    // The dot's top is at 15.7 and the bar's rounded end at 14.8, so the two stay apart.
    path.addEllipse(QPointF(12, 16.9), 1.2, 1.2);
    return path.simplified();
}

} // namespace

const QPainterPath* pathOf(Glyph glyph)
{
    // In the order of the drawn part of Glyph.
    static const QPainterPath paths[] = {storefront(),  storage(),     refresh(),      menu(), logout(),
                                         accountTree(), pointOfSale(), verifiedUser(), sync(), info(),
                                         person(),      lock(),        lockPerson(),   eye(),  visibilityOff(),
                                         login(),       error(),       cloudOff(),     cloudDone(),
                                         cloudQueued(), cloudCrossed(), errorFilled(), checkCircle(),
                                         quantity(),    discount(),    undo(),         warning()};
    const auto index = static_cast<std::size_t>(glyph);
    // The enumerator's value is the index, so the drawn glyphs must come first in Glyph, and a new
    // one must take the same position in both lists. With 27 entries, value 26 gives warning and
    // 27 gives null.
    return index < std::size(paths) ? &paths[index] : nullptr;
}

} // namespace valtora::drawn_glyphs
