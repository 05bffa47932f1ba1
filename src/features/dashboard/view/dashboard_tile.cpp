/*
 * Paints a quick-action button in three columns: a glyph tile on the left, up to two lines of
 * label in the middle and an arrow on the right. The hover, focus and pressed states are read
 * afresh on each paint and folded into one flag that picks the highlighted colours. The label is
 * broken by twoLines at the width the other two columns leave.
 */
#include "features/dashboard/view/dashboard_tile.h"

#include "features/dashboard/view/dashboard_colours.h"
#include "ui/theme/company_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace valtora {

namespace {

constexpr int padding = 14;
constexpr int glyphTile = 44;
constexpr int glyphSize = 24;
constexpr int arrowSize = 20;
constexpr int radius = 18;

// The label broken into at most two lines, the second cut with an ellipsis when it overflows.
QStringList twoLines(const QString& text, const QFont& font, int width)
{
    QStringList lines;
    if (width <= 0) return lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // Only the first line's break comes from the layout. The second line takes all the text
        // that remains, so that elidedText can shorten it with a visible ellipsis; a second layout
        // line would end at its own break and drop the rest without a sign.
        if (lines.size() == 1) {
            const QFontMetrics metrics(font);
            lines.append(metrics.elidedText(text.mid(consumed), Qt::ElideRight, width));
            consumed = static_cast<int>(text.size());
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        // The layout counts the space at the break as part of the first line, so the remainder
        // starts at a word.
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return lines;
}

} // namespace

DashboardTile::DashboardTile(Glyph glyph, const QString& label, QWidget* parent)
    : DashboardHoverButton(parent), glyph_(glyph)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(currentCompanyTheme().font(CompanyTextStyle::titleMedium));
}

QSize DashboardTile::sizeHint() const
{
    return {260, tileHeight};
}

QSize DashboardTile::minimumSizeHint() const
{
    // 44 for the glyph tile, 20 for the arrow, 56 of padding and 40 for text make a least width of
    // 160.
    return {glyphTile + arrowSize + 4 * padding + 40, tileHeight};
}

void DashboardTile::paintEvent(QPaintEvent* /*event*/)
{
    const CompanyTheme& theme = currentCompanyTheme();
    const CompanyThemeTokens& tokens = theme.tokens;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const bool lit = isHovered() || hasKeyboardFocus() || isDown();
    // The 1 px outline is centred on its path, so half a pixel of inset keeps it inside the
    // widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    painter.fillPath(shape, lit ? withAlpha(tokens.gold, 0.14) : withAlpha(tokens.surface, 0.72));
    painter.setPen(QPen(lit ? withAlpha(tokens.gold, 0.9) : tokens.outline, 1));
    painter.drawPath(shape);

    const QRectF tile(padding, (height() - glyphTile) / 2.0, glyphTile, glyphTile);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, 12, 12);
    painter.fillPath(tileShape, withAlpha(tokens.gold, lit ? 0.34 : 0.18));
    paintGlyph(painter,
               tile.adjusted((glyphTile - glyphSize) / 2.0, (glyphTile - glyphSize) / 2.0,
                             -(glyphTile - glyphSize) / 2.0, -(glyphTile - glyphSize) / 2.0),
               glyph_, tokens.bronze);

    const QRectF arrow(width() - padding - arrowSize, (height() - arrowSize) / 2.0, arrowSize, arrowSize);
    paintGlyph(painter, arrow, Glyph::arrowForwardRounded, lit ? tokens.espresso : withAlpha(tokens.mutedText, 0.7));

    const int textLeft = padding + glyphTile + 14;
    // At the hinted width of 260 the arrow starts at 226, which leaves 226 - 12 - 72 = 142 px for
    // the label. With no room left, twoLines returns an empty list and no text is drawn.
    const int textWidth = qRound(arrow.left()) - 12 - textLeft;
    const QStringList lines = twoLines(text(), font(), textWidth);
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    // Centres the lines really used: at a line height of 20, one line starts at 28 and two start
    // at 18.
    int y = (height() - lineHeight * static_cast<int>(lines.size())) / 2;
    painter.setFont(font());
    painter.setPen(theme.ink);
    for (const QString& line : lines) {
        painter.drawText(QRect(textLeft, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace valtora
