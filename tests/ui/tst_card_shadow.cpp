#include "ui/widgets/card_shadow.h"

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

} // namespace

class TstCardShadow : public QObject {
    Q_OBJECT

private slots:
    // Drawn from the tiles, the shadow of a card of any size at least the smallest is the shadow
    // blurred whole, pixel for pixel.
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
};

QTEST_MAIN(TstCardShadow)
#include "tst_card_shadow.moc"
