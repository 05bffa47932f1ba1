// A number the cashier typed: a decimal comma is the decimal point, and text that is not plainly
// one number is refused, never read as some other number.

#include "ui/format/typed_number.h"

#include <QtTest>

using namespace valtora;

// QtTest runs a test slot once for each row made by the slot of the same name plus _data, so a new
// case needs only a row there.
class TestTypedNumber : public QObject {
    Q_OBJECT

private slots:
    void readsWhatWasMeant_data()
    {
        QTest::addColumn<QString>("typed");
        // Holds what Decimal's toString gives, not what was typed: "12,50" is expected back as
        // "12.5", without the trailing zero.
        QTest::addColumn<QString>("value"); // empty: refused
        QTest::newRow("decimal comma") << "12,50" << "12.5";
        QTest::newRow("decimal point") << "12.50" << "12.5";
        QTest::newRow("a return's quantity") << "1,5" << "1.5";
        QTest::newRow("whole") << "2500" << "2500";
        QTest::newRow("padded") << " 7,25 " << "7.25";
        QTest::newRow("leading comma") << ",5" << "0.5";
        QTest::newRow("trailing point") << "5." << "5";
        QTest::newRow("two commas") << "1,234,50" << "";
        // Comma and point together are refused rather than taken as grouping, so neither 1234.50
        // nor 1.234 may come out of this text.
        QTest::newRow("grouped thousands") << "1,234.50" << "";
        QTest::newRow("grouped the other way") << "1.234,50" << "";
        QTest::newRow("two points") << "1.2.3" << "";
        QTest::newRow("lone comma") << "," << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("negative") << "-5" << "";
        QTest::newRow("plus sign") << "+5" << "";
        QTest::newRow("exponent") << "1e3" << "";
        QTest::newRow("inner space") << "1 250" << "";
        QTest::newRow("currency") << "R 12,50" << "";
        QTest::newRow("letters") << "12a" << "";
        // Arabic-Indic one and two: Unicode counts them as digits, so a check such as
        // QChar::isDigit would let them through.
        QTest::newRow("other digits") << QString::fromUtf8("\u0661\u0662") << "";
    }

    void readsWhatWasMeant()
    {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        const std::optional<Decimal> read = readTypedNumber(typed);
        if (value.isEmpty()) {
            if (read) QFAIL(qPrintable(QStringLiteral("\"%1\" was read as %2").arg(typed, QString::fromStdString(read->toString()))));
        } else {
            // Checked before the next line dereferences the optional; QVERIFY2 leaves the slot
            // when it fails.
            QVERIFY2(read, qPrintable(QStringLiteral("\"%1\" was refused").arg(typed)));
            QCOMPARE(QString::fromStdString(read->toString()), value);
        }
    }
};

QTEST_GUILESS_MAIN(TestTypedNumber)
#include "tst_typed_number.moc"
