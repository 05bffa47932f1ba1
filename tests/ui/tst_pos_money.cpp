// Exact amounts reach the screens through one formatter on Decimal: rounded to the cent on the exact
// value, never on a binary approximation of it. Run under a Spanish default locale, which must not
// change a single character.

#include "support/decimal.h"
#include "ui/format/pos_formatters.h"

#include <QLocale>
#include <QtTest>

using namespace valtora;
using valtora::test::dec;

Q_DECLARE_METATYPE(valtora::PosMoneyStyle)

class TestPosMoney : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void writesExactAmounts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<PosMoneyStyle>("style");
        QTest::addColumn<QString>("expected");
        const auto grouped = PosMoneyStyle::grouped;
        const auto sale = PosMoneyStyle::sale;
        QTest::newRow("zero") << "0" << grouped << "R 0.00";
        QTest::newRow("cents kept") << "1234.5" << grouped << "R 1,234.50";
        QTest::newRow("below a thousand") << "999.99" << grouped << "R 999.99";
        QTest::newRow("a thousand") << "1000" << grouped << "R 1,000.00";
        QTest::newRow("negative") << "-20" << grouped << "-R 20.00";
        QTest::newRow("negative grouped") << "-1234567.891" << grouped << "-R 1,234,567.89";
        // Exactly half a cent rounds away from zero, on both sides; as doubles, 1.005 and 2.675 lie
        // just below themselves and would round down.
        QTest::newRow("half a cent up") << "1.005" << grouped << "R 1.01";
        QTest::newRow("2.675") << "2.675" << grouped << "R 2.68";
        QTest::newRow("half a cent, negative") << "-1.005" << grouped << "-R 1.01";
        QTest::newRow("just below half a cent") << "1.00499999" << grouped << "R 1.00";
        QTest::newRow("carry into the whole part") << "999.995" << grouped << "R 1,000.00";
        QTest::newRow("rounds to zero, negative") << "-0.004" << grouped << "R 0.00";
        QTest::newRow("half a cent, negative, to zero") << "-0.005" << grouped << "-R 0.01";
        // Beyond what a double holds to the cent.
        QTest::newRow("large") << "12345678901234567.89" << grouped << "R 12,345,678,901,234,567.89";
        QTest::newRow("large negative") << "-98765432109876543.215" << grouped << "-R 98,765,432,109,876,543.22";

        QTest::newRow("sale: no grouping") << "1234.5" << sale << "R 1234.50";
        QTest::newRow("sale: minus after the symbol") << "-3.5" << sale << "R -3.50";
        QTest::newRow("sale: half a cent") << "-2.675" << sale << "R -2.68";
        QTest::newRow("sale: rounds to zero") << "-0.001" << sale << "R 0.00";
        QTest::newRow("sale: large") << "12345678901234567.895" << sale << "R 12345678901234567.90";
    }

    void writesExactAmounts()
    {
        QFETCH(QString, amount);
        QFETCH(PosMoneyStyle, style);
        QFETCH(QString, expected);
        QCOMPARE(formatPosMoney(dec(amount.toLatin1().constData()), style), expected);
    }

    void groupedIsTheDefault() { QCOMPARE(formatPosMoney(dec("-1234.5")), QStringLiteral("-R 1,234.50")); }

    // Amounts that a double writes exactly read the same through both overloads, so a screen moved
    // from the double formatter to the exact one shows the same text.
    void agreesWithTheDoubleFormatterOnExactCents_data()
    {
        QTest::addColumn<QString>("amount");
        for (const char* amount : {"0", "0.5", "-20", "1234.25", "-1234.75", "1000000", "999.5"})
            QTest::newRow(amount) << QString::fromLatin1(amount);
    }

    void agreesWithTheDoubleFormatterOnExactCents()
    {
        QFETCH(QString, amount);
        const Decimal exact = dec(amount.toLatin1().constData());
        QCOMPARE(formatPosMoney(exact), formatPosMoney(exact.toDouble()));
    }
};

QTEST_MAIN(TestPosMoney)
#include "tst_pos_money.moc"
