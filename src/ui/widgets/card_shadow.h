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
// from it at the cost of nine image draws.
class Tiles {
public:
    // A widget at least this wide and this high is drawn from the tiles.
    static QSize smallestSize();

    // The shadow of a widget of `size`, drawn from the tiles when it is at least the smallest size
    // (the caller blurs smaller ones whole).
    void paint(QPainter& painter, QSize size, qreal devicePixelRatio, const QColor& colour);

private:
    const QImage& tiles(qreal devicePixelRatio, const QColor& colour);

    QImage tiles_;
    QColor colour_;
};

} // namespace valtora::card_shadow
