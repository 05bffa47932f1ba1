#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QSize>

class QPainter;

namespace valtora::card_shadow {

// The soft shadow of a glass card, drawn in a gutter round the card inside its widget: the card's
// rounded body, moved down a little, blurred and laid in translucent espresso.
inline constexpr int blur = 16; // how far the shadow fades out
inline constexpr int offsetY = 10;
inline constexpr qreal opacity = 0.16;
inline constexpr int radius = 28;

// The space round the card that holds its shadow.
QMargins gutter();

// The whole shadow of a card widget of `size` (logical pixels), blurred in one piece: its cost
// grows with the widget's area.
QImage blurred(QSize size, qreal devicePixelRatio, const QColor& colour);

// The shadow as nine pieces: the corners of a small card and the one-pixel middle row and column
// between them, which a wider or taller card only repeats. Blurred once; any size is then drawn
// from it at the cost of nine image draws. Along a side shorter than the smallest size (a bar's
// height, say) the pieces are blurred at the card's own length and drawn as they are, so they are
// blurred again only when that length changes.
class Tiles {
public:
    // Along each side at least this long, the tiles' middle row or column is repeated.
    static QSize smallestSize();

    // The shadow of a widget of `size`.
    void paint(QPainter& painter, QSize size, qreal devicePixelRatio, const QColor& colour);

private:
    const QImage& tiles(QSize size, qreal devicePixelRatio, const QColor& colour);

    QImage tiles_;
    QSize size_; // the logical size the tiles were blurred at
    QColor colour_;
};

} // namespace valtora::card_shadow
