/*
 * Checks the arithmetic of LinePricing without a database. Qt Test calls pricesALine_data() first
 * to fill a table, then pricesALine() once for each row, which builds the input from the row and
 * compares eight results with it. Amounts travel as strings, are parsed by dec() and printed by
 * show(), so no binary floating point gets between the written figure and the compared one. A
 * second test calls percentageOff() directly.
 */
#include "features/sales/domain/line_pricing.h"
#include "support/decimal.h"

#include <QtTest>

using namespace valtora;
using valtora::test::dec;

namespace {

QString show(const Decimal& value)
{
    // The text has no trailing zeros, so expected values are written "85.5" and "171", not "85.50"
    // or "171.00".
    return QString::fromStdString(value.toString());
}

} // namespace

// Each row is one line as posting prices it; the expected amounts are exact decimals.
class TestLinePricing : public QObject {
    Q_OBJECT

private slots:
    void pricesALine_data()
    {
        // Product (VAT id 1): selling price, own (base) price, last cost, VAT rate, weighted, manual.
        QTest::addColumn<QString>("price");
        // Differs from the selling price in the two weighted rows, where the results follow this
        // one.
        QTest::addColumn<QString>("basePrice");
        QTest::addColumn<QString>("lastCost");
        QTest::addColumn<QString>("vatRate");
        QTest::addColumn<bool>("weighted");
        QTest::addColumn<bool>("manual");
        // Line and sale.
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("lineUnitPrice");
        QTest::addColumn<QString>("lineDiscount");
        QTest::addColumn<QString>("customerDiscount");
        QTest::addColumn<QString>("zeroRate"); // empty: the customer pays VAT
        QTest::addColumn<bool>("vatBranch");
        // Expected.
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("exclusive");
        QTest::addColumn<QString>("vat");
        // Qt Test checks the type of each streamed value against its column, and a bare 1 is an
        // int; that is why the rows write qint64(1).
        QTest::addColumn<qint64>("vatId");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("profit");

        // Each row: product (price, own price, last cost, VAT rate, weighted, manual) / line and sale
        // (quantity, cart unit price, line discount, customer discount, zero rate, VAT branch) /
        // expected (unit price, total, VAT exclusive, VAT, VAT id, cost, discount amount, profit).
        // clang-format off

        // 100.00 less 10 % is 90.00, less 5 % is 85.50; 171.00 / 1.15 = 148.695652... is cut to
        // 148.6956 and rounded to 148.70.
        QTest::newRow("worked example")
            << "100.00" << "100.00" << "60" << "15" << false << false
            << "2" << "85.50" << "5" << "10" << "" << true
            << "85.5" << "171" << "148.7" << "22.3" << qint64(1) << "120" << "29" << "28.7";
        // 149.97 / 1.15 = 130.4086...
        QTest::newRow("no discounts")
            << "49.99" << "49.99" << "20" << "15" << false << false
            << "3" << "49.99" << "0" << "0" << "" << true
            << "49.99" << "149.97" << "130.41" << "19.56" << qint64(1) << "60" << "0" << "70.41";
        // 100 / 1.14 = 87.719298... cut to 87.7192.
        QTest::newRow("another VAT rate")
            << "100" << "100" << "0" << "14" << false << false
            << "1" << "100" << "0" << "0" << "" << true
            << "100" << "100" << "87.72" << "12.28" << qint64(1) << "0" << "0" << "87.72";
        // 125 / 1.25 is exactly 100, so nothing is cut or rounded on the way.
        QTest::newRow("terminating quotient")
            << "125" << "125" << "0" << "25" << false << false
            << "1" << "125" << "0" << "0" << "" << true
            << "125" << "125" << "100" << "25" << qint64(1) << "0" << "0" << "100";
        // 0.25 less 50 % is 0.125: half a cent goes up.
        QTest::newRow("half a cent rounds away from zero")
            << "0.25" << "0.25" << "0" << "0" << false << false
            << "1" << "0.25" << "0" << "50" << "" << true
            << "0.13" << "0.13" << "0.13" << "0" << qint64(1) << "0" << "0.12" << "0.13";
        // 9.99 * 0.875 = 8.74125 -> 8.74; 8.74 * 0.925 = 8.0845 -> 8.08; 8.08 / 1.15 = 7.026...
        QTest::newRow("each discount rounds to the cent")
            << "9.99" << "9.99" << "0" << "15" << false << false
            << "1" << "9.99" << "7.5" << "12.5" << "" << true
            << "8.08" << "8.08" << "7.03" << "1.05" << qint64(1) << "0" << "1.91" << "7.03";
        // The own price of 20 counts, not the 15 of the promotion: 20 * 0.75 = 15. Then 15 / 1.15
        // = 13.043... gives 13.04, VAT is the remaining 1.96, cost is 8 * 0.75 = 6 and profit
        // 13.04 - 6 = 7.04.
        QTest::newRow("weighted: own price despite a promotion")
            << "15.00" << "20.00" << "8" << "15" << true << false
            << "0.75" << "15.00" << "0" << "0" << "" << true
            << "20" << "15" << "13.04" << "1.96" << qint64(1) << "6" << "0" << "7.04";
        // Gross 20 * 1.255 = 25.10; 18 * 1.255 = 22.59.
        QTest::newRow("weighted with a customer discount")
            << "15.00" << "20.00" << "0" << "0" << true << false
            << "1.255" << "20" << "0" << "10" << "" << true
            << "18" << "22.59" << "22.59" << "0" << qint64(1) << "0" << "2.51" << "22.59";
        // The cart's price is taken and rounded, 42.499 to 42.50, and neither the 5 % nor the 10 %
        // comes off. The discount amount is still measured against the product's price: 50 - 42.50
        // = 7.50. The rest follows as usual: 42.50 / 1.15 = 36.956... gives 36.96, and 36.96 - 30
        // = 6.96 profit.
        QTest::newRow("manual price ignores the discounts")
            << "50" << "50" << "30" << "15" << false << true
            << "1" << "42.499" << "5" << "10" << "" << true
            << "42.5" << "42.5" << "36.96" << "5.54" << qint64(1) << "30" << "7.5" << "6.96";
        // Selling 20 above the product's price reports a discount of 0, not -20.
        QTest::newRow("manual price above the product's price")
            << "100" << "100" << "0" << "0" << false << true
            << "1" << "120" << "0" << "0" << "" << true
            << "120" << "120" << "120" << "0" << qint64(1) << "0" << "0" << "120";
        // A line given away still bears its cost: with a total of 0 the profit is 0 - 50 = -50,
        // and the discount is the whole 80.
        QTest::newRow("full line discount")
            << "80" << "80" << "50" << "15" << false << false
            << "1" << "80" << "100" << "0" << "" << true
            << "0" << "0" << "0" << "0" << qint64(1) << "50" << "80" << "-50";
        // 12.99 * 1.5 = 19.485 -> 19.49; cost 3.333 * 1.5 = 4.9995 -> 5.00.
        QTest::newRow("decimal quantity")
            << "12.99" << "12.99" << "3.333" << "15" << false << false
            << "1.5" << "12.99" << "0" << "0" << "" << true
            << "12.99" << "19.49" << "16.95" << "2.54" << qint64(1) << "5" << "0" << "11.95";
        // The zero rate takes the place of the product's 15 %, and its id 9 that of VAT id 1. The
        // price is not lowered by the VAT: 2 * 115 = 230 is both total and exclusive amount, which
        // leaves 230 - 100 = 130 profit.
        QTest::newRow("customer without VAT at a VAT branch")
            << "115" << "115" << "50" << "15" << false << false
            << "2" << "115" << "0" << "0" << "0" << true
            << "115" << "230" << "230" << "0" << qint64(9) << "100" << "0" << "130";
        // No VAT is split off although the product has a rate of 15 %, yet the line keeps the
        // product's VAT id 1, unlike the row above. Profit is 299.97 - 3 * 40 = 179.97.
        QTest::newRow("duty-free branch")
            << "99.99" << "99.99" << "40" << "15" << false << false
            << "3" << "99.99" << "0" << "0" << "" << false
            << "99.99" << "299.97" << "299.97" << "0" << qint64(1) << "120" << "0" << "179.97";
        // clang-format on
    }

    void pricesALine()
    {
        // Each name and type here must match a column added in pricesALine_data(), since the
        // lookup happens by name at run time.
        QFETCH(QString, price);
        QFETCH(QString, basePrice);
        QFETCH(QString, lastCost);
        QFETCH(QString, vatRate);
        QFETCH(bool, weighted);
        QFETCH(bool, manual);
        QFETCH(QString, quantity);
        QFETCH(QString, lineUnitPrice);
        QFETCH(QString, lineDiscount);
        QFETCH(QString, customerDiscount);
        QFETCH(QString, zeroRate);
        QFETCH(bool, vatBranch);

        LocalSaleProduct product;
        product.id = 600;
        product.price = dec(price);
        product.basePrice = dec(basePrice);
        product.lastCost = dec(lastCost);
        // Differs from the 9 of the zero rate below, so the vatId column shows which of the two
        // was applied.
        product.vatId = 1;
        product.vatPercentage = dec(vatRate);
        product.weighted = weighted;
        // True for every row, whole quantities included; this table does not vary it.
        product.decimalQuantity = true;
        product.manualPricing = manual;

        std::optional<ZeroVatRate> zero;
        // An empty text leaves the optional unset, which is not the same as "0": that makes a rate
        // of 0 % with an id of its own.
        if (!zeroRate.isEmpty()) zero = ZeroVatRate{.id = 9, .percentage = dec(zeroRate)};

        const LinePrice line = LinePricing::price(LinePricingInput{.product = product,
                                                                   .quantity = dec(quantity),
                                                                   .lineUnitPrice = dec(lineUnitPrice),
                                                                   .discountPercentage = dec(lineDiscount),
                                                                   .customerDiscountPercentage = dec(customerDiscount),
                                                                   .zeroVatRate = zero,
                                                                   .vatBranch = vatBranch});

        // QTEST compares with the named column of the current row and leaves the function at the
        // first mismatch, so one wrong unit price hides the results after it. When several rows
        // fail, start with the earliest amount reported.
        QTEST(show(line.unitPrice), "unitPrice");
        QTEST(show(line.total), "total");
        QTEST(show(line.totalExclusive), "exclusive");
        QTEST(show(line.vat), "vat");
        QTEST(line.vatId, "vatId");
        QTEST(show(line.cost), "cost");
        QTEST(show(line.discountAmount), "discount");
        QTEST(show(line.profit), "profit");
        // The split always adds up again to the line total.
        QCOMPARE(line.totalExclusive + line.vat, line.total);
    }

    // For the first case 33.333333333 comes off 100, leaving 66.666666667, which rounds to 66.67.
    // Cutting the percentage to two places beforehand would give the same here, so the result
    // alone does not show how it was handled.
    void percentageOffRoundsToTheCent()
    {
        // A percentage is itself a decimal, so its hundredth always terminates and is used whole.
        QCOMPARE(LinePricing::percentageOff(dec("100"), dec("33.333333333")), dec("66.67"));
        // The two ends of the range: 0 % returns the amount unchanged, and 100 % leaves exactly
        // zero with no stray cent.
        QCOMPARE(LinePricing::percentageOff(dec("100"), dec("0")), dec("100"));
        QCOMPARE(LinePricing::percentageOff(dec("19.99"), dec("100")), Decimal());
    }
};

// The guiless main runs on a QCoreApplication, so the test needs no display. The moc include has
// to follow the class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestLinePricing)
#include "tst_line_pricing.moc"
