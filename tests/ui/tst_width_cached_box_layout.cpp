/*
 * Checks that WidthCachedBoxLayout gives the same heights as a plain QBoxLayout holding the same
 * labels. Rows builds the two rows side by side, and compareAt asks both for their heights over a
 * run of widths. One test repeats and varies the widths to exercise remembered answers; the other
 * asks once, applies one change to both rows and compares again. Qt's layout supplies the expected
 * values, so no pixel heights are written down.
 */
#include "ui/widgets/width_cached_box_layout.h"

#include <QLabel>
#include <QtTest>

#include <memory>

using namespace valtora;

namespace {

// The same row twice: once in Qt's own box layout and once in the one that remembers widths.
struct Rows {
    // The widgets are declared before the layouts because members are initialised in declaration
    // order and the layouts take these pointers. Each widget owns its layout and the labels added
    // to it.
    std::unique_ptr<QWidget> plainRow = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> cachedRow = std::make_unique<QWidget>();
    QBoxLayout* plain = new QBoxLayout(QBoxLayout::LeftToRight, plainRow.get());
    QBoxLayout* cached = new WidthCachedBoxLayout(QBoxLayout::LeftToRight, cachedRow.get());
    QList<QLabel*> plainLabels;
    QList<QLabel*> cachedLabels;

    Rows()
    {
        const QString texts[] = {QStringLiteral("A description long enough to wrap over a few lines at narrow widths"),
                                 QStringLiteral("6001234567890"), QStringLiteral("Unit price: 1,234.50")};
        for (const QString& text : texts) {
            for (auto [layout, labels] : {std::pair{plain, &plainLabels}, std::pair{cached, &cachedLabels}}) {
                auto* label = new QLabel(text);
                // Word wrap makes a label's height depend on its width, which the
                // hasHeightForWidth check relies on.
                label->setWordWrap(true);
                layout->addWidget(label);
                labels->append(label);
            }
        }
    }

    // Both layouts' heights at `width`, and at the narrower widths a scroll area tries after it.
    void compareAt(int width) const
    {
        // Twenty widths, downwards: 300 covers 300 to 281.
        for (int w = width; w > width - 20; --w) {
            QCOMPARE(cached->heightForWidth(w), plain->heightForWidth(w));
            QCOMPARE(cached->minimumHeightForWidth(w), plain->minimumHeightForWidth(w));
            QCOMPARE(cached->totalHeightForWidth(w), plain->totalHeightForWidth(w));
        }
    }
};

} // namespace

class TstWidthCachedBoxLayout : public QObject {
    Q_OBJECT

private slots:
    // Asked again, and asked for more widths than it keeps, it answers what Qt's layout answers.
    void answersAsTheBoxLayoutDoes()
    {
        Rows rows;
        QVERIFY(rows.cached->hasHeightForWidth());
        rows.compareAt(300);
        rows.compareAt(300);
        // Steps of 7 are shorter than the run of 20, so neighbouring calls overlap: 120 asks for
        // 120 to 101, 127 for 127 to 108.
        for (int width = 120; width < 600; width += 7)
            rows.compareAt(width);
        rows.compareAt(300);
    }

    // Every change inside the layout forgets the heights it knew.
    void forgetsHeightsWhenItsContentChanges_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("longer text") << 0;
        QTest::newRow("hidden label") << 1;
        QTest::newRow("other direction") << 2;
        QTest::newRow("other margins") << 3;
        QTest::newRow("larger font") << 4;
    }

    void forgetsHeightsWhenItsContentChanges()
    {
        QFETCH(int, change);
        Rows rows;
        rows.plainRow->show();
        rows.cachedRow->show();
        // Asks for these widths before the change; otherwise there would be no earlier heights to
        // return wrongly at the end.
        rows.compareAt(260);
        for (int i = 0; i < 2; ++i) {
            QBoxLayout* layout = i == 0 ? rows.plain : rows.cached;
            QLabel* first = (i == 0 ? rows.plainLabels : rows.cachedLabels).first();
            switch (change) {
            case 0:
                first->setText(first->text() + QStringLiteral(", and a good deal longer than it was before"));
                break;
            case 1:
                first->hide();
                break;
            case 2:
                layout->setDirection(QBoxLayout::TopToBottom);
                break;
            case 3:
                layout->setContentsMargins(40, 10, 40, 10);
                break;
            default: {
                QFont font = first->font();
                font.setPointSize(font.pointSize() * 2);
                first->setFont(font);
            }
            }
        }
        // The same widths as before the change, so a height kept from then would show up as a
        // difference from Qt's.
        rows.compareAt(260);
    }
};

QTEST_MAIN(TstWidthCachedBoxLayout)
#include "tst_width_cached_box_layout.moc"
