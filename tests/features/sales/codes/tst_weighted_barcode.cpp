/*
 * Qt Test cases for splitting a scanned weight label into barcode, exact quantity and kept text.
 * One table lists accepted scans with their expected parts and refused scans with empty ones, and
 * the test function runs once per row. Expected quantities travel through the table as text and
 * become Decimal only for the comparison, so no floating-point rounding can hide a difference.
 */
#include "features/sales/domain/codes/weighted_barcode.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <string>

using valtora::Decimal;
using valtora::WeightedBarcode;

namespace valtora {

// Lets QCOMPARE print both quantities when they differ. It has to stay in the namespace of
// Decimal, where argument-dependent lookup finds it.
char* toString(const Decimal& value)
{
    // Qt Test frees the returned text with delete[], so it must be a qstrdup copy and not a
    // pointer into the temporary string.
    return qstrdup(value.toString().c_str());
}

} // namespace valtora

class TestWeightedBarcode : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("quantity"); // exact decimal text
        QTest::addColumn<QString>("text");

        const auto parsed = [](const char* name, const char* scan, const char* barcode, const char* quantity,
                               const char* text) {
            QTest::newRow(name) << QString::fromUtf8(scan) << true << QString::fromUtf8(barcode)
                                << QString::fromUtf8(quantity) << QString::fromUtf8(text);
        };
        const auto refused = [](const char* name, const char* scan) {
            QTest::newRow(name) << QString::fromUtf8(scan) << false << QString() << QString() << QString();
        };

        parsed("lower-case w keeps its case in the text", "w600-0.75", "600", "0.75", "w600-0.75");
        parsed("upper-case W", "W600-0.75", "600", "0.75", "W600-0.75");
        parsed("whole quantity", "W6001234567890-2", "6001234567890", "2", "W6001234567890-2");
        parsed("surrounding white space trimmed", " \t W600-1.5 \r\n", "600", "1.5", "W600-1.5");
        // The barcode is trimmed after the split, but the kept text loses only its outer white
        // space.
        parsed("blanks around the barcode", "W 600 -1.5", "600", "1.5", "W 600 -1.5");
        parsed("barcode holding dashes ends at the last one", "W12-34-0.5", "12-34", "0.5", "W12-34-0.5");
        // The last dash is the separator, so the first one stays in the barcode. That also keeps
        // -1 from being read as a negative quantity.
        parsed("barcode ending in a dash", "W600--1", "600-", "1", "W600--1");
        // The quantity compares by value, 000.500 being equal to 0.5, while the text keeps the
        // zeros as scanned.
        parsed("leading and trailing zeros kept exact", "W600-000.500", "600", "0.5", "W600-000.500");
        parsed("smallest quantity", "W600-0.001", "600", "0.001", "W600-0.001");
        parsed("quantity beyond any machine number", "W600-123456789012345678901234567890.000000000000000000001", "600",
               "123456789012345678901234567890.000000000000000000001",
               "W600-123456789012345678901234567890.000000000000000000001");
        parsed("letters in the barcode", "Wabc-3", "abc", "3", "Wabc-3");

        refused("empty", "");
        refused("blanks only", "   ");
        refused("quantity 0", "W600-0");
        refused("quantity 0.000", "W600-0.000");
        refused("no quantity", "W600-");
        refused("no dash", "W6001");
        refused("no barcode", "W-1");
        // The blanks between W and the dash trim away to nothing, which is the same as no barcode.
        refused("blank barcode", "W  -1");
        refused("no W", "600-1");
        refused("other letter", "X600-1");
        refused("W only at the end", "600W-1");
        refused("fullwidth W", "\uff37600-1");
        refused("point without decimals", "W600-1.");
        refused("point without whole digits", "W600-.5");
        refused("two points", "W600-1.5.5");
        refused("comma", "W600-1,5");
        refused("exponent", "W600-1e3");
        refused("signed", "W600-+1");
        // Blanks are tolerated before the dash but not after it.
        refused("blank inside the quantity", "W600- 1");
        refused("letter after the quantity", "W600-0.75x");
        // U+0661 is a digit in Unicode, so a general digit test would let it through; only 0 to 9
        // count.
        refused("digits of another script", "W600-\u0661");
        refused("bill-of-entry form", "600-BOE77-3");
    }

    void parse()
    {
        QFETCH(QString, scan);
        QFETCH(bool, parses);

        const std::optional<WeightedBarcode> weighted = WeightedBarcode::parse(scan);
        if (!parses) {
            QVERIFY2(!weighted, qPrintable(QStringLiteral("read as barcode \"%1\" weighing %2")
                                               .arg(weighted ? weighted->barcode : QString(),
                                                    weighted ? QString::fromStdString(weighted->quantity.toString())
                                                             : QString())));
            return;
        }
        // Fetched only after the refusal branch, because a refused row holds an empty text that is
        // no quantity.
        QFETCH(QString, quantity);
        QVERIFY2(weighted, "a weighted barcode was not recognised");
        QTEST(weighted->barcode, "barcode");
        QCOMPARE(weighted->quantity, Decimal::parse(quantity.toStdString()).value());
        QTEST(weighted->text, "text");
    }
};

QTEST_GUILESS_MAIN(TestWeightedBarcode)
#include "tst_weighted_barcode.moc"
