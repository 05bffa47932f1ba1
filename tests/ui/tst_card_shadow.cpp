#include "ui/widgets/card_shadow.h"
#include "ui/widgets/company_glass_card.h"

#include <QPainter>
#include <QtTest>

using namespace valtora;

namespace {

QImage drawnFromTiles(card_shadow::Tiles& tiles, QSize size, qreal devicePixelRatio, const QColor& colour)
{
    QImage image((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing); // as the card paints
    tiles.paint(painter, size, devicePixelRatio, colour);
    return image;
}

// The card drawn over an opaque page, either whole or only within `area` (as a repaint of that area).
QImage cardOnPage(CompanyGlassCard& card, const QRect& area = {})
{
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf3, 0xe9, 0xdc));
    // The area's top left lands at the target offset.
    const QRect drawn = area.isNull() ? card.rect() : area;
    card.render(&image, drawn.topLeft(), QRegion(drawn));
    return image;
}

} // namespace

class TstCardShadow : public QObject {
    Q_OBJECT

private slots:
    // Drawn from the tiles, the shadow of a card of any size is the shadow blurred whole, pixel for
    // pixel.
    void tilesDrawTheWholeShadow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("devicePixelRatio");
        const QSize smallest = card_shadow::Tiles::smallestSize();
        QTest::newRow("smallest") << smallest << 1.0;
        QTest::newRow("one wider and taller") << smallest + QSize(1, 1) << 1.0;
        QTest::newRow("tall cart") << QSize(620, 2400) << 1.0;
        QTest::newRow("wide bar") << QSize(1200, 160) << 1.0;
        QTest::newRow("tall cart, high density") << QSize(620, 1400) << 2.0;
        QTest::newRow("bar lower than the tiles") << QSize(1218, 116) << 1.0;
        QTest::newRow("column narrower than the tiles") << QSize(120, 900) << 1.0;
        QTest::newRow("smaller both ways") << QSize(100, 80) << 1.0;
        QTest::newRow("low bar, high density") << QSize(700, 100) << 2.0;
    }

    void tilesDrawTheWholeShadow()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, devicePixelRatio);
        const QColor colour(0x3b, 0x2a, 0x20);
        card_shadow::Tiles tiles;
        const QImage whole = card_shadow::blurred(size, devicePixelRatio, colour);
        const QImage drawn = drawnFromTiles(tiles, size, devicePixelRatio, colour);
        QCOMPARE(drawn.size(), whole.size());
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                if (drawn.pixel(x, y) != whole.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
            }
        }
    }

    // One bar's tiles follow its changes of width and of height.
    void tilesFollowTheSize()
    {
        card_shadow::Tiles tiles;
        const QColor colour(0x3b, 0x2a, 0x20);
        for (const QSize size : {QSize(1218, 116), QSize(1232, 116), QSize(1232, 171), QSize(90, 171), QSize(1218, 116)})
            QCOMPARE(drawnFromTiles(tiles, size, 1.0, colour), card_shadow::blurred(size, 1.0, colour));
    }

    // The tiles follow a change of colour rather than keep the first one.
    void tilesFollowTheColour()
    {
        card_shadow::Tiles tiles;
        const QSize size(400, 600);
        const QColor first(0x3b, 0x2a, 0x20);
        const QColor second(0x10, 0x20, 0x80);
        QCOMPARE(drawnFromTiles(tiles, size, 1.0, first), card_shadow::blurred(size, 1.0, first));
        QCOMPARE(drawnFromTiles(tiles, size, 1.0, second), card_shadow::blurred(size, 1.0, second));
    }

    // A repaint of part of a card (a field's caret, its text) draws there what a whole paint draws,
    // in the flat middle and across the outline, the corners and the shadow alike.
    void partOfTheCardRepaintsAsTheWhole_data()
    {
        QTest::addColumn<QRect>("area"); // in the card's middle's terms: x, y from the card's top left
        QTest::newRow("caret in the middle") << QRect(60, 80, 10, 15);
        QTest::newRow("field across the middle") << QRect(24, 40, 540, 48);
        QTest::newRow("field up to the side edges") << QRect(2, 40, 596, 48);
        QTest::newRow("field over the outline") << QRect(0, 40, 600, 48);
        QTest::newRow("over the left edge") << QRect(-4, 60, 10, 15);
        QTest::newRow("over the top edge") << QRect(100, -3, 40, 10);
        QTest::newRow("in a corner") << QRect(3, 3, 20, 20);
        QTest::newRow("in the shadow below") << QRect(100, 302, 40, 10);
    }

    void partOfTheCardRepaintsAsTheWhole()
    {
        QFETCH(QRect, area);
        CompanyGlassCard card;
        const QMargins gutter = CompanyGlassCard::shadowGutter();
        card.resize(QSize(600, 300).grownBy(gutter));
        const QRect repainted = area.translated(card.cardRect().topLeft()).intersected(card.rect());
        const QImage whole = cardOnPage(card);
        const QImage part = cardOnPage(card, repainted);
        for (int y = repainted.top(); y <= repainted.bottom(); ++y) {
            for (int x = repainted.left(); x <= repainted.right(); ++x) {
                if (part.pixel(x, y) != whole.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
            }
        }
    }
};

QTEST_MAIN(TstCardShadow)
#include "tst_card_shadow.moc"
