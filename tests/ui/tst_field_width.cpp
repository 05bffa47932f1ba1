// A field fitted to its text shows that text whole in the company theme: the characters it was
// fitted for, its placeholder when that is longer, and a combo box's longest item.

#include "ui/theme/company_theme.h"
#include "ui/widgets/field_width.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtTest>

using namespace valtora;

namespace {

class MeasuredLineEdit final : public QLineEdit {
public:
    // The width the style leaves for the text, less the line edit's own margin of 2 px a side.
    int textRoom() const
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_LineEditContents, &option, this).width() - 4;
    }
};

} // namespace

class TestFieldWidth : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyCompanyTheme(*qApp, buildCompanyTheme()); }

    void aLineEditShowsWhatItWasFittedFor_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("an amount") << 12 << "123456789.00"
                                   << "0.00";
        QTest::newRow("a code with an English placeholder") << 12 << "482648264826"
                                                            << "Authoriser code";
        QTest::newRow("a code with a Spanish placeholder") << 12 << "4826"
                                                           << "Código de autorización";
        QTest::newRow("a reference") << 24 << "SLIP-2231-000000000000"
                                     << "";
    }

    void aLineEditShowsWhatItWasFittedFor()
    {
        QFETCH(int, characters);
        QFETCH(QString, text);
        QFETCH(QString, placeholder);
        MeasuredLineEdit field;
        field.setPlaceholderText(placeholder);
        fitFieldToText(field, characters);
        field.ensurePolished();
        const QFontMetrics metrics(field.font());
        QVERIFY2(field.textRoom() >= metrics.horizontalAdvance(text),
                 qPrintable(QStringLiteral("%1 needs %2 px, the field leaves %3")
                                .arg(text)
                                .arg(metrics.horizontalAdvance(text))
                                .arg(field.textRoom())));
        QVERIFY2(field.textRoom() >= metrics.horizontalAdvance(placeholder),
                 qPrintable(QStringLiteral("the placeholder %1 is cut").arg(placeholder)));
        // However wide its row, the field stays as wide as what it holds.
        QCOMPARE(field.maximumWidth(), field.minimumWidth());
    }

    void aComboBoxShowsItsLongestItem()
    {
        QComboBox combo;
        combo.addItems(
            {QStringLiteral("1"), QStringLiteral("Promoción activa o precio normal"), QStringLiteral("Precio")});
        combo.setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo.ensurePolished();
        const int needed = combo.sizeHint().width();
        fitFieldToText(combo, 0);
        QVERIFY2(
            combo.width() >= needed,
            qPrintable(QStringLiteral("the longest item needs %1 px, the box is %2").arg(needed).arg(combo.width())));
    }
};

QTEST_MAIN(TestFieldWidth)
#include "tst_field_width.moc"
