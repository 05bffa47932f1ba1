#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

namespace valtora {

// The page a slip document was laid out for, in millimetres: the paper of the roll and the margins
// that the layout keeps clear. A printer is asked for exactly this paper, so that a roll printer
// cuts the slip where the document ends.
struct PageFormat {
    qreal widthMm = 0;
    qreal heightMm = 0;
    qreal leftMarginMm = 0;
    qreal topMarginMm = 0;
    qreal rightMarginMm = 0;
    qreal bottomMarginMm = 0;

    // Points per millimetre (72 points to the inch).
    static constexpr qreal pointsPerMillimetre = 72.0 / 25.4;

    static PageFormat millimetres(qreal width, qreal height, qreal leftMargin = 0)
    {
        return PageFormat{width, height, leftMargin, 0, 0, 0};
    }

    // A slip on a roll: the same margin on both sides, so that right-aligned amounts stop short of
    // the edge the printer cannot reach, as the captions do of the other edge.
    static PageFormat roll(qreal width, qreal height, qreal sideMargin)
    {
        return PageFormat{width, height, sideMargin, 0, sideMargin, 0};
    }

    QSizeF sizePoints() const { return {widthMm * pointsPerMillimetre, heightMm * pointsPerMillimetre}; }
    QMarginsF marginsPoints() const
    {
        return QMarginsF(leftMarginMm, topMarginMm, rightMarginMm, bottomMarginMm) * pointsPerMillimetre;
    }

    // A custom page size of exactly these millimetres (never snapped to a standard size).
    QPageSize pageSize() const;
    QPageLayout pageLayout() const;

    friend bool operator==(const PageFormat&, const PageFormat&) = default;
};

} // namespace valtora
