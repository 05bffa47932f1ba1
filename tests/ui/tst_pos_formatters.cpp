// The formatters run in Africa/Johannesburg (two hours ahead of UTC, no daylight saving) and under a
// Spanish default locale, which must not change a single character.

#include "ui/format/pos_formatters.h"

#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include <limits>

using namespace valtora;

// Checks the text the POS formatters give for money, plain numbers, dates and non-finite values. A
// data function fills a table of inputs and expected strings, and Qt Test runs the function of the
// same name once per row to compare them. The default locale is set once, before the first row,
// and stays in force for the whole run. The time zone is not set here, so the rows that convert to
// local time need a process already running two hours ahead of UTC.
class TestPosFormatters : public QObject {
    Q_OBJECT

private slots:
    // Spanish writes a decimal comma, so a formatter that followed the default locale would turn
    // 12.5 into 12,5 and fail.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void formatsMoney_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1234.5") << 1234.5 << QStringLiteral("R 1,234.50");
        QTest::newRow("0") << 0.0 << QStringLiteral("R 0.00");
        // Negative zero carries a sign bit but must print without a minus.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("R 0.00");
        QTest::newRow("-20") << -20.0 << QStringLiteral("-R 20.00");
        QTest::newRow("-1234.567") << -1234.567 << QStringLiteral("-R 1,234.57");
        QTest::newRow("1000000") << 1000000.0 << QStringLiteral("R 1,000,000.00");
        QTest::newRow("999") << 999.0 << QStringLiteral("R 999.00");
        QTest::newRow("1000") << 1000.0 << QStringLiteral("R 1,000.00");
        // 0.125 is exact in binary, so this is a true tie; rounding half to even would give 0.12.
        QTest::newRow("0.125 rounds half away from zero") << 0.125 << QStringLiteral("R 0.13");
        QTest::newRow("-0.125") << -0.125 << QStringLiteral("-R 0.13");
        // 1.005 is stored a little below itself, so its cents round down.
        QTest::newRow("1.005 as stored") << 1.005 << QStringLiteral("R 1.00");
        // Rounding has to come before grouping: 999.999 becomes 1000.00, and only then is there a
        // thousand to separate.
        QTest::newRow("carry into the whole part") << 999.999 << QStringLiteral("R 1,000.00");
        QTest::newRow("0.999") << 0.999 << QStringLiteral("R 1.00");
        QTest::newRow("0.004") << 0.004 << QStringLiteral("R 0.00");
        QTest::newRow("large") << 123456789012.5 << QStringLiteral("R 123,456,789,012.50");
    }

    void formatsMoney()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(formatPosMoney(amount), expected);
    }

    void formatsNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3") << 3.0 << QStringLiteral("3");
        QTest::newRow("12.5") << 12.5 << QStringLiteral("12.5");
        QTest::newRow("1234.567") << 1234.567 << QStringLiteral("1234.57");
        QTest::newRow("2.999") << 2.999 << QStringLiteral("3");
        QTest::newRow("0") << 0.0 << QStringLiteral("0");
        QTest::newRow("0.5") << 0.5 << QStringLiteral("0.5");
        QTest::newRow("0.05") << 0.05 << QStringLiteral("0.05");
        QTest::newRow("0.10") << 0.1 << QStringLiteral("0.1");
        QTest::newRow("1000000") << 1000000.0 << QStringLiteral("1000000");
        QTest::newRow("-12.5") << -12.5 << QStringLiteral("-12.5");
        QTest::newRow("0.125") << 0.125 << QStringLiteral("0.13");
        // 9.999 rounds to 10.00 and loses only the zeros after the point; the zero of the whole
        // part stays.
        QTest::newRow("9.999 carries") << 9.999 << QStringLiteral("10");
    }

    void formatsNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatPosNumber(value), expected);
    }

    void formatsNonFiniteValuesWithoutFailing()
    {
        QCOMPARE(formatPosMoney(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("R NaN"));
        QCOMPARE(formatPosMoney(-std::numeric_limits<double>::infinity()), QStringLiteral("-R \u221E"));
        QCOMPARE(formatPosNumber(std::numeric_limits<double>::infinity()), QStringLiteral("\u221E"));
    }

    void formatsDatesInLocalTime_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("day");
        // 23:30 UTC is 01:30 on the next local day, so the columns differ: formatPosDate converts
        // to local time, while formatPosDay keeps the calendar date the value itself carries.
        QTest::newRow("UTC late evening") << QDateTime(QDate(2024, 3, 1), QTime(23, 30), Qt::UTC)
                                          << QStringLiteral("2024-03-02 01:30") << QStringLiteral("2024-03-01");
        // Seconds are cut, not rounded: 07:05:59 stays 07:05.
        QTest::newRow("local morning") << QDateTime(QDate(2024, 3, 1), QTime(7, 5, 59))
                                       << QStringLiteral("2024-03-01 07:05") << QStringLiteral("2024-03-01");
        // 20:00 at five hours behind UTC is 01:00 UTC and 03:00 local, which also moves the date
        // into the next year.
        QTest::newRow("offset behind UTC") << QDateTime(QDate(2024, 12, 31), QTime(20, 0), QTimeZone(-5 * 3600))
                                           << QStringLiteral("2025-01-01 03:00") << QStringLiteral("2024-12-31");
        QTest::newRow("early year padded") << QDateTime(QDate(999, 1, 2), QTime(3, 4))
                                           << QStringLiteral("0999-01-02 03:04") << QStringLiteral("0999-01-02");
        // QCOMPARE treats a null and an empty string as equal, so either one passes for an invalid
        // value.
        QTest::newRow("invalid") << QDateTime() << QString() << QString();
    }

    void formatsDatesInLocalTime()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, date);
        QFETCH(QString, day);
        QCOMPARE(formatPosDate(value), date);
        QCOMPARE(formatPosDay(value), day);
    }

    void formatsABareDate() { QCOMPARE(formatPosDay(QDate(2024, 2, 29)), QStringLiteral("2024-02-29")); }
};

QTEST_GUILESS_MAIN(TestPosFormatters)
#include "tst_pos_formatters.moc"
