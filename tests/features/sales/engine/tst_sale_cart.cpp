// The cart's rules: the line a scan makes, the quantities a line may change to, and the prices that
// discounts, a restored price and a new customer give a line.

#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/sale_cart.h"
#include "support/decimal.h"

#include <QtTest>

#include <functional>

using namespace valtora;
using valtora::test::dec;

namespace {

// The tables compare these texts character by character, so an expected number has to be written
// just as toString prints it: "87.5" and not "87.50".
QString show(const Decimal& value)
{
    return QString::fromStdString(value.toString());
}

// An empty cell means that nothing was answered, which is not the same as "0": the rows "no
// quantity" and "quantity 0" reach the cart as nullopt and as a zero Decimal.
std::optional<Decimal> optionalDec(const QString& text)
{
    if (text.isEmpty()) return std::nullopt;
    // qPrintable points into a temporary that lives until the end of the full expression, so the
    // pointer has to be used inside this call and not kept in a variable.
    return dec(qPrintable(text));
}

// "whole": sold at 100 (its own price 80 does not count); "decimal": 20, in fractions;
// "weighted": 95, its own price 89.99; "manual": priced by the cashier, listed at 60.
LocalSaleProduct product(const QString& kind)
{
    // These first values are the "whole" product. A kind that matches no branch below keeps them
    // too, so a misspelled kind in a table quietly tests a product sold whole.
    LocalSaleProduct p;
    p.id = 1;
    p.ean = QStringLiteral("600");
    // The selling price and the own price differ, so a result shows which one it started from: 10%
    // off gives 90 from the one and 72 from the other.
    p.price = dec("100");
    p.basePrice = dec("80");
    if (kind == QLatin1String("decimal")) {
        p.id = 2;
        p.price = p.basePrice = dec("20");
        p.decimalQuantity = true;
    } else if (kind == QLatin1String("weighted")) {
        p.id = 3;
        // The two prices lie close together but stay apart after rounding: 10% off 95 is 85.5, 10%
        // off 89.99 is 80.99. The expected lines rely on this to tell which price an operation
        // starts from.
        p.price = dec("95");
        p.basePrice = dec("89.99");
        p.weighted = true;
        // Fractions are allowed here as well, so when a weighed line refuses a new quantity, it is
        // for being weighed and not for the fraction.
        p.decimalQuantity = true;
    } else if (kind == QLatin1String("manual")) {
        p.id = 4;
        p.price = p.basePrice = dec("60");
        p.manualPricing = true;
    }
    return p;
}

// Product id and EAN are fixed to the "whole" product, even where a test puts the tag on another
// one. The row of a tag on a weighed product still expects a line, so the cart is not expected to
// match the tag against the product.
LocalRfidTag tag(qint64 id, const char* code, const char* boeRef = nullptr, std::optional<qint64> boeLine = {})
{
    // A null boeRef gives a tag without a reference, while "" would give one that is present but
    // empty. Callers leave the argument out when they mean no reference.
    return LocalRfidTag{.id = id,
                        .tagId = QString::fromLatin1(code),
                        .productId = 1,
                        .ean = QStringLiteral("600"),
                        .boeRef = boeRef ? std::optional(QString::fromLatin1(boeRef)) : std::nullopt,
                        .boeLine = boeLine};
}

// An empty discount means no customer at all, not a customer at 0%. The id is the same each time,
// so two customers made here differ by their percentage alone.
std::optional<LocalCustomer> customerWith(const QString& discount)
{
    if (discount.isEmpty()) return std::nullopt;
    LocalCustomer customer;
    customer.id = 501;
    customer.discountPercentage = dec(qPrintable(discount));
    return customer;
}

// The rule a cart operation broke, by its exception, or "" when it broke none.
QString brokenRule(const std::function<void()>& operation)
{
    // Handlers are tried from the top, so where one of these exceptions derives from another, the
    // derived one has to come first or it would be reported under its base's name. An exception of
    // a type not listed passes through and fails the test.
    try {
        operation();
        // Callers assign the new cart inside the operation, so that cart holds a result only when
        // this empty text comes back; after a broken rule it is still the default cart.
        return QString();
    } catch (const RfidTagQuantityException&) {
        return QStringLiteral("tagSellsOne");
    } catch (const RfidTagNotSaleableException&) {
        return QStringLiteral("tagNotSaleable");
    } catch (const RfidTagAlreadyScannedException&) {
        return QStringLiteral("tagAlreadyScanned");
    } catch (const InvalidMeasurementException&) {
        return QStringLiteral("invalidMeasurement");
    } catch (const InvalidQuantityException&) {
        return QStringLiteral("invalidQuantity");
    } catch (const BillOfEntryRequiredException&) {
        return QStringLiteral("billOfEntryRequired");
    } catch (const InvalidCheckoutException&) {
        return QStringLiteral("invalidCheckout");
    }
}

// A line as "<quantity> at <unit price>", then " as <code>" and " by <authorisation code> at
// <discount>%" when it has them.
QString describe(const LocalSaleLine& line)
{
    QString text = show(line.quantity) + QStringLiteral(" at ") + show(line.unitPrice);
    if (line.temporaryBarcode) text += QStringLiteral(" as ") + *line.temporaryBarcode;
    // Either half is enough to print this part, so a percentage without a code or a code left
    // behind at 0% shows up in the text. A plain "1 at 90" therefore also proves that both are
    // cleared.
    if (line.discountPercentage.signum() != 0 || (line.authorisationCode && !line.authorisationCode->isEmpty())) {
        // The two-argument arg fills both places in one pass, so a code that held "%2" would not
        // be replaced again. The last % has no digit after it and stays as it is.
        text += QStringLiteral(" by %1 at %2%")
                    .arg(line.authorisationCode.value_or(QString()), show(line.discountPercentage));
    }
    return text;
}

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data, whose rows the test then goes through one at a time. Cart operations return a changed
// cart and are called on const carts, so the starting cart is still there to compare with.
class TestSaleCart : public QObject {
    Q_OBJECT

private slots:
    // ---- The line a scan makes ----

    void aScanMakesALine_data()
    {
        // Each row has to give its values in the order and type of these columns, and QFETCH looks
        // them up by name; a mismatch shows only when the test runs. Qt Test stores the string
        // literals as QString.
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<QString>("weighed"); // the quantity the code itself carried, as "LABEL"
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("measure"); // of base 1000
        QTest::addColumn<QString>("typedPrice");
        QTest::addColumn<QString>("customerDiscount");
        QTest::addColumn<QString>("line"); // or the rule broken
        // clang-format off
        QTest::newRow("at the selling price") << "whole" << false << "" << "2" << "" << "" << "" << "2 at 100";
        QTest::newRow("a typed price counts only when priced by hand") << "whole" << false << "" << "1" << "" << "5" << "" << "1 at 100";
        QTest::newRow("priced by hand") << "manual" << false << "" << "1" << "" << "49.99" << "" << "1 at 49.99";
        // The listed price of 60 does not stand in for the price the cashier left out.
        QTest::newRow("priced by hand, no price typed") << "manual" << false << "" << "1" << "" << "" << "" << "invalidCheckout";
        QTest::newRow("less the customer's discount") << "whole" << false << "" << "1" << "" << "" << "10" << "1 at 90";
        // 12.5% of the typed 50 is 6.25, which leaves 43.75; starting from the listed 60 would
        // give 52.5.
        QTest::newRow("priced by hand, less the customer's discount") << "manual" << false << "" << "1" << "" << "50" << "12.5" << "1 at 43.75";
        QTest::newRow("quantity 0") << "whole" << false << "" << "0" << "" << "" << "" << "invalidCheckout";
        QTest::newRow("no quantity") << "whole" << false << "" << "" << "" << "" << "" << "invalidCheckout";
        // A scan reports a bad quantity as invalidCheckout, whereas changing the quantity of a
        // line already on the cart reports invalidQuantity.
        QTest::newRow("a fraction of a product sold whole") << "whole" << false << "" << "1.5" << "" << "" << "" << "invalidCheckout";
        QTest::newRow("a fraction of a product sold in fractions") << "decimal" << false << "" << "1.5" << "" << "" << "" << "1.5 at 20";
        // The 0.35 read from the label wins over the answered quantity of 1, and the label's code
        // stays on the line. The price is the product's own 89.99, not the selling price of 95.
        QTest::newRow("weighed by its label, at its own price") << "weighted" << false << "0.35" << "1" << "" << "" << "" << "0.35 at 89.99 as LABEL";
        // 1.500 of base 1000 is 0.0015, and the answered 1 is ignored. The code is made from the
        // product id, the measure without its trailing zeros and the base.
        QTest::newRow("measured") << "weighted" << false << "" << "1" << "1.500" << "" << "" << "0.0015 at 89.99 as TMP-3-1.5-1000";
        // No quantity is needed when there is a measure: 500 / 1000 is 0.5. The discount applies
        // to the unit price, 89.99 × 0.9 = 80.991, rounded to 80.99.
        QTest::newRow("measured, the customer's discount off its own price") << "weighted" << false << "" << "" << "500" << "" << "10" << "0.5 at 80.99 as TMP-3-500-1000";
        QTest::newRow("to be measured, no measure") << "weighted" << false << "" << "1" << "" << "" << "" << "invalidMeasurement";
        QTest::newRow("a tag sells one") << "whole" << true << "" << "1" << "" << "" << "" << "1 at 100";
        QTest::newRow("a tag on two") << "whole" << true << "" << "2" << "" << "" << "" << "tagSellsOne";
        // This product may be sold in fractions, so the tag is the only reason to refuse 0.5.
        QTest::newRow("a tag on a fraction") << "decimal" << true << "" << "0.5" << "" << "" << "" << "tagSellsOne";
        // For a weighed product the tag does not force the quantity to 1: the line takes 250 /
        // 1000 = 0.25.
        QTest::newRow("a tag on a weighed product sells its weight") << "weighted" << true << "" << "" << "250" << "" << "" << "0.25 at 89.99 as TMP-3-250-1000";
        // clang-format on
    }

    void aScanMakesALine()
    {
        QFETCH(QString, product);
        QFETCH(bool, tagged);
        QFETCH(QString, weighed);
        QFETCH(QString, quantity);
        QFETCH(QString, measure);
        QFETCH(QString, typedPrice);
        QFETCH(QString, customerDiscount);
        QFETCH(QString, line);
        ScanAnswer answer;
        // The column fetched above is a local variable named product and hides the function, hence
        // the leading "::".
        answer.scan.product = ::product(product);
        if (tagged) answer.scan.rfidTag = tag(7, "E28011700000000000000007");
        if (!weighed.isEmpty()) {
            // The quantity carried by the code belongs to the scan; the one the cashier answered
            // belongs to the answer. Both are set in the label row, which is how it can show which
            // one wins.
            answer.scan.quantity = dec(qPrintable(weighed));
            answer.scan.temporaryBarcode = QStringLiteral("LABEL");
        }
        answer.quantity = optionalDec(quantity);
        answer.measure = optionalDec(measure);
        if (answer.measure) answer.base = dec("1000");
        answer.unitPrice = optionalDec(typedPrice);
        const SaleCart cart({}, customerWith(customerDiscount));
        SaleCart added;
        // The second argument says whether the sale is duty free. With false, no row here needs a
        // bill of entry.
        const QString broken = brokenRule([&] { added = cart.withLine(answer, false); });
        if (!broken.isEmpty()) {
            // The same column holds lines and rule names, so a rule broken by surprise fails here
            // against a text like "2 at 100", and a rule that should have broken but did not fails
            // further down against describe.
            QCOMPARE(broken, line);
            return;
        }
        QCOMPARE(added.lines().size(), 1);
        QCOMPARE(describe(added.lines().constLast()), line);
        // Both sides are optional, so this also checks that an untagged scan leaves the line
        // without a tag.
        QCOMPARE(added.lines().constLast().rfidTag, answer.scan.rfidTag);
        QCOMPARE(added.customer(), cart.customer());
    }

    void aTagIsSoldOncePerSale_data()
    {
        QTest::addColumn<bool>("scanned"); // the tag was scanned; else it was chosen among the offered
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("broken");
        const QString held = QStringLiteral("E28011700000000000000001"); // tag 1 is on the cart already
        QTest::newRow("a new tag scanned") << true << false << qint64(2) << "E28011700000000000000002"
                                           << "";
        QTest::newRow("a new tag chosen") << false << true << qint64(2) << "E28011700000000000000002"
                                          << "";
        // Even a single offered tag is not taken by itself; the cashier has to choose it.
        QTest::newRow("offered, none chosen") << false << false << qint64(2) << ""
                                              << "tagNotSaleable";
        QTest::newRow("the same tag scanned") << true << false << qint64(1) << held << "tagAlreadyScanned";
        QTest::newRow("the same tag chosen") << false << true << qint64(1) << held << "tagAlreadyScanned";
        // A match on either the row id or the code is enough to refuse the tag; this row shares
        // only the code and the next only the id.
        QTest::newRow("another row, the same code") << true << false << qint64(9) << held << "tagAlreadyScanned";
        QTest::newRow("the same row, another code") << true << false << qint64(1) << "E28011700000000000000009"
                                                    << "tagAlreadyScanned";
    }

    void aTagIsSoldOncePerSale()
    {
        QFETCH(bool, scanned);
        QFETCH(bool, chosen);
        QFETCH(qint64, id);
        QFETCH(QString, code);
        QFETCH(QString, broken);
        LocalSaleLine held;
        held.product = product(QStringLiteral("whole"));
        held.quantity = dec("1");
        held.unitPrice = dec("100");
        held.rfidTag = tag(1, "E28011700000000000000001");
        const SaleCart cart({held}, std::nullopt);

        LocalRfidTag next = tag(id, qPrintable(code));
        ScanAnswer answer{.scan = {}, .quantity = dec("1")};
        answer.scan.product = product(QStringLiteral("whole"));
        if (scanned) {
            answer.scan.rfidTag = next;
        } else {
            // Offered tags come with the scan, but the choice is part of the answer, so the two
            // are set on different objects.
            answer.scan.availableTags = {next};
            if (chosen) answer.chosenTag = next;
        }
        SaleCart added;
        QCOMPARE(brokenRule([&] { added = cart.withLine(answer, false); }), broken);
        if (broken.isEmpty()) {
            // The product is the same as on the held line, yet the new tag gets a line of its own
            // and is not added to that line's quantity.
            QCOMPARE(added.lines().size(), 2);
            QCOMPARE(added.lines().constLast().rfidTag, std::optional(next));
        }
    }

    void aDutyFreeLineNamesItsBillOfEntry_data()
    {
        QTest::addColumn<bool>("dutyFree");
        QTest::addColumn<QString>("tagRef"); // "-": no tag
        QTest::addColumn<QString>("scanRef");
        QTest::addColumn<QString>("billOfEntry"); // or the rule broken
        // The code does carry a reference, but a sale that is not duty free drops it.
        QTest::newRow("a VAT branch keeps none") << false << "-"
                                                 << "BOE1"
                                                 << "none";
        QTest::newRow("the scanned code's") << true << "-"
                                            << "BOE1"
                                            << "BOE1/4";
        QTest::newRow("the tag's before the code's") << true << "BOE9"
                                                     << "BOE1"
                                                     << "BOE9/2";
        QTest::newRow("a tag without a reference: the code's") << true << ""
                                                               << "BOE1"
                                                               << "BOE1/4";
        QTest::newRow("neither") << true << ""
                                 << ""
                                 << "billOfEntryRequired";
        // Two blanks count as no reference at all.
        QTest::newRow("a blank reference") << true << "-"
                                           << "  "
                                           << "billOfEntryRequired";
    }

    void aDutyFreeLineNamesItsBillOfEntry()
    {
        QFETCH(bool, dutyFree);
        QFETCH(QString, tagRef);
        QFETCH(QString, scanRef);
        QFETCH(QString, billOfEntry);
        ScanAnswer answer{.scan = {}, .quantity = dec("1")};
        answer.scan.product = product(QStringLiteral("whole"));
        // "-" and "" are different cases: the first leaves the scan untagged, the second adds a
        // tag that has no reference.
        if (tagRef != QLatin1String("-")) {
            answer.scan.rfidTag = tagRef.isEmpty() ? tag(5, "E28011700000000000000005")
                                                   : tag(5, "E28011700000000000000005", qPrintable(tagRef), 2);
        }
        if (!scanRef.isEmpty()) {
            answer.scan.boeRef = scanRef;
            answer.scan.boeLine = 4;
        }
        SaleCart added;
        const QString broken = brokenRule([&] { added = SaleCart().withLine(answer, dutyFree); });
        if (!broken.isEmpty()) {
            QCOMPARE(broken, billOfEntry);
            return;
        }
        const LocalSaleLine& line = added.lines().constLast();
        // A reference kept without its line number would print as "BOE1/-1" and so could not pass
        // for one of the expected texts.
        QCOMPARE(line.boeRef ? QStringLiteral("%1/%2").arg(*line.boeRef).arg(line.boeLine.value_or(-1))
                             : QStringLiteral("none"),
                 billOfEntry);
    }

    // ---- Quantities ----

    void aLineChangesItsQuantity_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("broken");
        // clang-format off
        QTest::newRow("whole") << "whole" << false << "3" << "";
        QTest::newRow("a fraction of a product sold whole") << "whole" << false << "2.5" << "invalidQuantity";
        QTest::newRow("0") << "whole" << false << "0" << "invalidQuantity";
        QTest::newRow("below 0") << "whole" << false << "-1" << "invalidQuantity";
        QTest::newRow("a fraction of a product sold in fractions") << "decimal" << false << "2.5" << "";
        // 2 is a whole number, so this is refused because the quantity of a weighed line comes
        // from its weight.
        QTest::newRow("a weighed line keeps its weight") << "weighted" << false << "2" << "invalidQuantity";
        QTest::newRow("a tag sells one") << "whole" << true << "1" << "";
        QTest::newRow("a tag on two") << "whole" << true << "2" << "tagSellsOne";
        // Quantity 0 breaks two rules at once, and the tag's is the one reported.
        QTest::newRow("a tag on none") << "whole" << true << "0" << "tagSellsOne";
        QTest::newRow("a tag on a fraction") << "decimal" << true << "0.5" << "tagSellsOne";
        // One is just what a tag allows, so the refusal comes from the weighed line and not from
        // the tag.
        QTest::newRow("a tagged weighed line keeps its weight") << "weighted" << true << "1" << "invalidQuantity";
        // clang-format on
    }

    void aLineChangesItsQuantity()
    {
        QFETCH(QString, product);
        QFETCH(bool, tagged);
        QFETCH(QString, quantity);
        QFETCH(QString, broken);
        LocalSaleLine line;
        line.product = ::product(product);
        line.quantity = dec("1");
        line.unitPrice = line.product.price;
        if (tagged) line.rfidTag = tag(3, "E28011700000000000000003");
        const SaleCart cart({line}, std::nullopt);
        SaleCart changed;
        QCOMPARE(brokenRule([&] { changed = cart.withQuantity(0, dec(qPrintable(quantity))); }), broken);
        if (broken.isEmpty()) {
            // Comparing with a copy that changes the quantity alone also proves that the price,
            // the tag and the rest of the line stay as they were.
            QCOMPARE(changed.lines()[0], line.copyWith({.quantity = dec(qPrintable(quantity))}));
        }
        // The check before a supervisor is asked and the change itself agree.
        QCOMPARE(brokenRule([&] { SaleCart::requireQuantityChange(line, dec(qPrintable(quantity))); }), broken);
    }

    // ---- Prices ----

    void discountsAndCustomersRepriceALine_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("customerDiscount"); // the cart's customer
        QTest::addColumn<QString>("lineDiscount");     // already on the line, by "C1"
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("percentage"); // of a discount; of the new customer
        QTest::addColumn<QString>("line");       // or the rule broken
        // clang-format off
        QTest::newRow("line discount") << "whole" << "" << "" << "line discount" << "12.5" << "1 at 87.5 by S9 at 12.5%";
        // The discounts follow one another and are not added up: 100 less 10% is 90, less 12.5% is
        // 78.75; a single 22.5% would give 77.5.
        QTest::newRow("line discount after the customer's") << "whole" << "10" << "" << "line discount" << "12.5" << "1 at 78.75 by S9 at 12.5%";
        QTest::newRow("line discount of a weighed line: from its selling price") << "weighted" << "" << "" << "line discount" << "10" << "1 at 85.5 by S9 at 10%";
        // 100 is the highest discount allowed and gives the line away; the row with 100.01 lies
        // just past the limit.
        QTest::newRow("line discount of 100") << "whole" << "" << "" << "line discount" << "100" << "1 at 0 by S9 at 100%";
        // A line discount of 0 is refused, so it is no way to remove a discount; restoring the
        // price does that.
        QTest::newRow("line discount of 0") << "whole" << "" << "" << "line discount" << "0" << "invalidCheckout";
        QTest::newRow("line discount above 100") << "whole" << "" << "" << "line discount" << "100.01" << "invalidCheckout";
        // The sale discount replaces the 5% by C1: 100 less the customer's 10% is 90, less 20% is
        // 72. Had the old discount stayed as well, the price would be 68.4.
        QTest::newRow("sale discount") << "whole" << "10" << "5" << "sale discount" << "20" << "1 at 72 by S9 at 20%";
        QTest::newRow("sale discount of a weighed line: from its own price") << "weighted" << "" << "" << "sale discount" << "10" << "1 at 80.99 by S9 at 10%";
        QTest::newRow("sale discount above 100") << "whole" << "" << "" << "sale discount" << "101" << "invalidCheckout";
        // Restoring drops the line's own 20% and its code but keeps the customer's 10%, hence 90
        // and not 100.
        QTest::newRow("restored price, less the customer's") << "whole" << "10" << "20" << "restore" << "" << "1 at 90";
        QTest::newRow("restored price of a weighed line: its selling price") << "weighted" << "" << "20" << "restore" << "" << "1 at 95";
        // A new customer leaves the line's own discount and its code in place: 100 less 10% is 90,
        // less 5% is 85.5.
        QTest::newRow("a customer, then the line's own discount") << "whole" << "" << "5" << "customer" << "10" << "1 at 85.5 by C1 at 5%";
        QTest::newRow("a weighed line for a customer: from its own price") << "weighted" << "" << "" << "customer" << "10" << "1 at 80.99";
        QTest::newRow("no customer any more") << "whole" << "10" << "" << "customer" << "" << "1 at 100";
        // The 49.99 held by the line is lost as soon as the cart is priced for a customer, even
        // when that customer is none: the product's 60 takes its place.
        QTest::newRow("a hand-priced line for a customer: from the product's price") << "manual" << "" << "" << "customer" << "" << "1 at 60";
        // clang-format on
    }

    void discountsAndCustomersRepriceALine()
    {
        QFETCH(QString, product);
        QFETCH(QString, customerDiscount);
        QFETCH(QString, lineDiscount);
        QFETCH(QString, operation);
        QFETCH(QString, percentage);
        QFETCH(QString, line);
        LocalSaleLine held;
        held.product = ::product(product);
        held.quantity = dec("1");
        held.unitPrice = dec("49.99"); // whatever it was: every operation prices the line anew
        if (!lineDiscount.isEmpty()) {
            held.discountPercentage = dec(qPrintable(lineDiscount));
            held.authorisationCode = QStringLiteral("C1");
        }
        const SaleCart cart({held}, customerWith(customerDiscount));
        SaleCart changed;
        const QString broken = brokenRule([&] {
            if (operation == QLatin1String("line discount")) {
                changed = cart.withLineDiscount(0, dec(qPrintable(percentage)), QStringLiteral("S9"));
            } else if (operation == QLatin1String("sale discount")) {
                changed = cart.withSaleDiscount(dec(qPrintable(percentage)), QStringLiteral("S9"));
            } else if (operation == QLatin1String("restore")) {
                // The percentage cell is empty for this operation, so it must not be passed to dec
                // here.
                changed = cart.withRestoredPrice(0);
            } else {
                // Any operation text not matched above lands here. An empty percentage becomes no
                // customer, which is how a row takes the customer off the cart.
                changed = cart.forCustomer(customerWith(percentage));
            }
        });
        if (!broken.isEmpty()) {
            QCOMPARE(broken, line);
            return;
        }
        QCOMPARE(describe(changed.lines()[0]), line);
        // Only the customer operation may change the cart's customer; a discount or a restored
        // price has to carry the old one over.
        QCOMPARE(changed.customer(),
                 operation == QLatin1String("customer") ? customerWith(percentage) : cart.customer());
    }
};

// Runs the tests without creating an application object, so no test here may depend on an event
// loop. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_APPLESS_MAIN(TestSaleCart)
#include "tst_sale_cart.moc"
