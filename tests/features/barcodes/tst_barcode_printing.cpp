// The rules of barcode label printing: the geometry and queue limits, the product check and the
// price as a label prints it.

#include "features/barcodes/domain/barcode_printing.h"

#include <QtTest>

#include <limits>
#include <optional>

using namespace valtora;

// Runs label settings, queues, products and prices from data tables through the domain rules and
// compares the outcome with the one each row expects. A row's values go into an otherwise valid
// job or product, whose validate call is handed to failureOf. That helper turns a thrown refusal
// into an optional, and an empty optional means the rules let it pass. Declaring the optional as a
// meta type lets it be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(std::optional<valtora::BarcodeFailure>)

namespace {

// Only a BarcodeException is turned into a value. An exception of another type goes on to the
// test, so it can't pass for one of the named refusals.
std::optional<BarcodeFailure> failureOf(const std::function<void()>& rule)
{
    try {
        rule();
    } catch (const BarcodeException& refused) {
        return refused.failure();
    }
    return std::nullopt;
}

// Valid in each field that is set, so a row that changes one value is refused for that value and
// nothing else.
BarcodeProduct product(qint64 id = 1)
{
    BarcodeProduct p;
    p.id = id;
    p.ean = QStringLiteral("6001000000011");
    p.description = QStringLiteral("Linen shirt");
    p.labelPrice = *Decimal::parse("10");
    return p;
}

// Ids run from 1 so that the entries are different products, while they share one EAN. The row of
// 1000 entries passes, so a repeated EAN is no reason for refusal. With 0 entries the queue stays
// empty.
QList<BarcodeQueueEntry> queueOf(int entries, int copies)
{
    QList<BarcodeQueueEntry> queue;
    for (int i = 0; i < entries; ++i)
        queue.append(BarcodeQueueEntry{product(i + 1), copies});
    return queue;
}

} // namespace

class TestBarcodePrinting : public QObject {
    Q_OBJECT

private slots:
    void limits_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("copies");
        QTest::addColumn<std::optional<BarcodeFailure>>("expected");

        // Held as the optional and not as the bare enum value, because QTest requires the type
        // streamed into a row to match its column.
        const auto settings = std::optional<BarcodeFailure>(BarcodeFailure::invalidSettings);
        const auto queue = std::optional<BarcodeFailure>(BarcodeFailure::invalidQueue);
        const std::optional<BarcodeFailure> passes;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("default 55 x 30") << 55.0 << 30.0 << 1 << 2.0 << 1 << 1 << passes;
        QTest::newRow("width 20") << 20.0 << 30.0 << 1 << 2.0 << 1 << 1 << passes;
        QTest::newRow("width 110") << 110.0 << 30.0 << 1 << 2.0 << 1 << 1 << passes;
        QTest::newRow("width 19.9") << 19.9 << 30.0 << 1 << 2.0 << 1 << 1 << settings;
        QTest::newRow("width 110.1") << 110.1 << 30.0 << 1 << 2.0 << 1 << 1 << settings;
        // NaN compares false with both limits, so a check written as "below 20 or above 110" would
        // let it through. This row holds the rule to refusing it.
        QTest::newRow("width not a number") << nan << 30.0 << 1 << 2.0 << 1 << 1 << settings;
        QTest::newRow("height 15") << 55.0 << 15.0 << 1 << 2.0 << 1 << 1 << passes;
        QTest::newRow("height 150") << 55.0 << 150.0 << 1 << 2.0 << 1 << 1 << passes;
        QTest::newRow("height 14.9") << 55.0 << 14.9 << 1 << 2.0 << 1 << 1 << settings;
        QTest::newRow("height infinite") << 55.0 << inf << 1 << 2.0 << 1 << 1 << settings;
        QTest::newRow("gap 0") << 55.0 << 30.0 << 2 << 0.0 << 1 << 1 << passes;
        QTest::newRow("gap 10") << 55.0 << 30.0 << 2 << 10.0 << 1 << 1 << passes;
        QTest::newRow("gap 10.1") << 55.0 << 30.0 << 2 << 10.1 << 1 << 1 << settings;
        QTest::newRow("gap below 0") << 55.0 << 30.0 << 2 << -0.1 << 1 << 1 << settings;
        QTest::newRow("0 columns") << 55.0 << 30.0 << 0 << 2.0 << 1 << 1 << settings;
        QTest::newRow("5 columns") << 40.0 << 30.0 << 5 << 2.0 << 1 << 1 << settings;
        // The roll width is the columns plus the gaps between them: 4 x 75 + 3 x 0 = 300 mm just
        // fits, while a gap of 1 in the next row makes 4 x 75 + 3 x 1 = 303 mm.
        QTest::newRow("4 x 75 mm, gap 0 (300 mm)") << 75.0 << 30.0 << 4 << 0.0 << 1 << 1 << passes;
        QTest::newRow("4 x 75 mm, gap 1 (303 mm)") << 75.0 << 30.0 << 4 << 1.0 << 1 << 1 << settings;
        // 110 mm, 3 columns and gap 0 are each within their own range, so only the total of 330 mm
        // can refuse this row.
        QTest::newRow("3 x 110 mm, gap 0 (330 mm)") << 110.0 << 30.0 << 3 << 0.0 << 1 << 1 << settings;
        QTest::newRow("1000 entries") << 55.0 << 30.0 << 1 << 2.0 << 1000 << 1 << passes;
        QTest::newRow("1001 entries") << 55.0 << 30.0 << 1 << 2.0 << 1001 << 1 << queue;
        QTest::newRow("no entries") << 55.0 << 30.0 << 1 << 2.0 << 0 << 1 << queue;
        // 20 x 500 is 10,000 labels, the most a job may hold. The next row has 10,500, although
        // its 21 entries and 500 copies are each allowed.
        QTest::newRow("20 x 500 labels") << 55.0 << 30.0 << 1 << 2.0 << 20 << 500 << passes;
        QTest::newRow("21 x 500 labels") << 55.0 << 30.0 << 1 << 2.0 << 21 << 500 << queue;
        QTest::newRow("0 copies") << 55.0 << 30.0 << 1 << 2.0 << 1 << 0 << queue;
        QTest::newRow("501 copies") << 55.0 << 30.0 << 1 << 2.0 << 1 << 501 << queue;
        // The settings are looked at before the queue.
        QTest::newRow("bad settings and empty queue") << 19.0 << 30.0 << 1 << 2.0 << 0 << 1 << settings;
    }

    void limits()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, columns);
        QFETCH(double, gap);
        QFETCH(int, entries);
        QFETCH(int, copies);
        QFETCH(std::optional<BarcodeFailure>, expected);

        BarcodePrintJob job;
        job.settings = BarcodeLabelSettings{QStringLiteral("Zebra"), width, height, columns, gap};
        job.entries = queueOf(entries, copies);
        QCOMPARE(failureOf([&] { job.validate(); }), expected);
    }

    void productCheck_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("ean");
        QTest::addColumn<QString>("price");
        QTest::addColumn<std::optional<BarcodeFailure>>("expected");

        const auto barcode = std::optional<BarcodeFailure>(BarcodeFailure::invalidBarcode);
        QTest::newRow("80 characters") << qint64(1) << QString(80, QLatin1Char('7')) << "1" << std::optional<BarcodeFailure>();
        // Space and tilde are the two ends of printable ASCII, and a price of 0 is accepted as
        // well.
        QTest::newRow("space and tilde") << qint64(1) << QStringLiteral(" A~1") << "0" << std::optional<BarcodeFailure>();
        QTest::newRow("81 characters") << qint64(1) << QString(81, QLatin1Char('7')) << "1" << barcode;
        QTest::newRow("empty") << qint64(1) << QString() << "1" << barcode;
        QTest::newRow("tab") << qint64(1) << QStringLiteral("600\t1") << "1" << barcode;
        QTest::newRow("accent") << qint64(1) << QStringLiteral("600é1") << "1" << barcode;
        // A bad id is reported as invalidBarcode, the same as a bad EAN, whereas a negative price
        // is invalidQueue.
        QTest::newRow("id 0") << qint64(0) << QStringLiteral("6001") << "1" << barcode;
        QTest::newRow("negative price") << qint64(1) << QStringLiteral("6001") << "-0.01"
                                        << std::optional<BarcodeFailure>(BarcodeFailure::invalidQueue);
        // Both values are wrong here, which fixes the order of the checks: the EAN is looked at
        // before the price.
        QTest::newRow("bad EAN before negative price")
            << qint64(1) << QStringLiteral("60\t01") << "-1" << barcode;
    }

    void productCheck()
    {
        QFETCH(qint64, id);
        QFETCH(QString, ean);
        QFETCH(QString, price);
        QFETCH(std::optional<BarcodeFailure>, expected);
        BarcodeProduct p = product(id);
        p.ean = ean;
        // The result of parse is dereferenced without a test, so a new row needs a price text that
        // Decimal can read.
        p.labelPrice = *Decimal::parse(price.toStdString());
        QCOMPARE(failureOf([&] { p.validate(); }), expected);
    }

    void priceText_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("printed");
        QTest::newRow("12.5") << "12.5" << "12.50";
        QTest::newRow("0") << "0" << "0.00";
        // An exact half. As a binary double 2.675 lies slightly below the half and would round to
        // 2.67, so the price has to stay decimal up to the rounding.
        QTest::newRow("half up") << "2.675" << "2.68";
        // Rounding half towards positive infinity would give -2.67, so the negative row tells the
        // two rules apart.
        QTest::newRow("half away from zero below 0") << "-2.675" << "-2.68";
        QTest::newRow("no grouping") << "12345.6" << "12345.60";
    }

    void priceText()
    {
        QFETCH(QString, price);
        QFETCH(QString, printed);
        QCOMPARE(barcodePriceText(*Decimal::parse(price.toStdString())), printed);
    }
};

// No widget is used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestBarcodePrinting)
#include "tst_barcode_printing.moc"
