/*
 * Checks how text scanned or typed at a terminal becomes a product, against a real SQLite sales
 * database. A test changes rows with SQL, passes a code through scan() or suggest() to the
 * repository, and compares the result or the exception type. The code may be a barcode, a weighed
 * label, a bill-of-entry text or an RFID tag, and branch and terminal rows decide how it is read
 * and priced. Settings are changed after the repository is built and still take effect, so the
 * tests rely on them being read again at a scan. One test uses SalesScanReader directly to compare
 * its product with the scanned one.
 */
#include "sales_database.h"
#include "support/await.h"

#include "features/sales/data/sales_scan_reader.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"
#include "support/decimal.h"

#include <QtTest>

using namespace valtora;
using test::SalesDatabase;
using test::dec;

namespace {

// Reduces products to their ids in list order, so one comparison checks which products came back
// and how they are sorted.
QList<qint64> idsOf(const QList<LocalSaleProduct>& products)
{
    QList<qint64> ids;
    for (const LocalSaleProduct& product : products)
        ids.append(product.id);
    return ids;
}

// Does the same for tags as idsOf does for products, keeping the order so that sorting can be
// checked too.
QStringList tagCodesOf(const QList<LocalRfidTag>& tags)
{
    QStringList codes;
    for (const LocalRfidTag& tag : tags)
        codes.append(tag.tagId);
    return codes;
}

// 24-character tag codes.
const QString tagA = QStringLiteral("E28011700000020A1B2C3D01");
// The three codes differ only in their last digit, so tagA sorts before tagB and tagB before tagC.
// The order check on offered tags counts on this.
const QString tagB = QStringLiteral("E28011700000020A1B2C3D02");
const QString tagC = QStringLiteral("E28011700000020A1B2C3D03");

} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which run around every test
// and every data row. A slot ending in _data supplies the rows for the slot of the same name
// without that ending. No test may depend on rows left by another.
class TestSqliteSalesScan : public QObject {
    Q_OBJECT

    std::unique_ptr<SalesDatabase> db;
    // Built on the connection that db owns, so it must not outlive db. Declaring it after db also
    // gives the right order when the members are destroyed.
    std::unique_ptr<SqliteLocalSalesRepository> repository;

    // Waits for the repository's answer and returns it as a plain value. A failed scan surfaces
    // here as an exception, which the QVERIFY_THROWS_EXCEPTION checks depend on.
    LocalScanResult scan(const QString& code)
    {
        return test::await(repository->resolveScan(code, SalesDatabase::registration()));
    }

    // The counterpart of scan() for the search list: same registration, but it yields a list of
    // products, which may be empty where a scan would throw.
    QList<LocalSaleProduct> suggest(const QString& query)
    {
        return test::await(repository->searchBarcodes(query, SalesDatabase::registration()));
    }

    // Branch 10 is the one the test registration scans for. Clearing vat_branch lets bill-of-entry
    // text be split and lets references on tags come through. The change lasts until the end of
    // the test, so call it before the scan it should affect.
    void makeDutyFree() { db->exec("UPDATE branch SET vat_branch = 0 WHERE id = 10"); }
    // Controls only whether a product's free tags are offered for selection. Scanning a tag itself
    // works without it, as tagScanBringsItsProductAndTag shows.
    void useRfid() { db->exec("UPDATE branch SET use_rfid = 1 WHERE id = 10"); }

private slots:
    // Sets up two contrasting products. Product 1 is sold by the piece, has an internal EAN and
    // its own VAT rate of 14 beside the VAT row's 15. Product 2 is sold by weight and has neither
    // an internal EAN nor a rate of its own. Many tests rely on these exact ids and values.
    void init()
    {
        db = std::make_unique<SalesDatabase>();
        repository = std::make_unique<SqliteLocalSalesRepository>(db->database());
        db->exec(R"sql(
INSERT INTO vat (id, code, percentage) VALUES (1, 'STD', 15);
INSERT INTO product (id, ean, int_ean, description, price, last_cost, vat_id, vat_perc, weighted, decqty,
                     manual_pricing, inventory)
VALUES (1, '600', 'I-600', '  Apples 1kg ', 12.5, 7.25, 1, 14, 0, 0, 0, 1),
       (2, '700', NULL, 'Cheese by weight', 89.99, 50, 1, NULL, 1, 0, 0, 1);
)sql");
    }

    // The repository goes first because it works on the database that db owns. Qt also calls this
    // after a failed test, so the next one starts from new objects.
    void cleanup()
    {
        repository.reset();
        db.reset();
    }

    // ---- barcodes ----

    void barcodeFindsTheProductByEanOrInternalEan()
    {
        const LocalScanResult byEan = scan(QStringLiteral("600"));
        LocalSaleProduct expected;
        expected.id = 1;
        expected.ean = QStringLiteral("600");
        // Stored as '  Apples 1kg ', so this also checks that the description is trimmed.
        expected.description = QStringLiteral("Apples 1kg");
        expected.price = dec("12.5");
        expected.basePrice = dec("12.5");
        expected.lastCost = dec("7.25");
        expected.vatId = 1;
        expected.vatPercentage = dec("15"); // the VAT row's rate wins over the product's own
        expected.onHand = Decimal();
        expected.weighted = false;
        expected.decimalQuantity = false;
        expected.manualPricing = false;
        expected.inventory = true;
        QCOMPARE(byEan.product, expected);
        QCOMPARE(byEan.rfidTag, std::optional<LocalRfidTag>());
        QVERIFY(byEan.availableTags.isEmpty());
        QVERIFY(!byEan.requiresRfidSelection());
        QCOMPARE(byEan.quantity, std::optional<Decimal>());
        QCOMPARE(byEan.temporaryBarcode, std::optional<QString>());
        QCOMPARE(byEan.boeRef, std::optional<QString>());
        QCOMPARE(byEan.boeLine, std::optional<qint64>());

        // The internal EAN leads to the same product, and the blanks and the tab around the code
        // are stripped before the lookup.
        QCOMPARE(scan(QStringLiteral("  I-600\t")).product, expected);
    }

    // Follows the rate down its fallbacks: the VAT row's rate, then the product's own, then a
    // default Decimal. Product 2 has no own rate, so it gets 15 only while the VAT row is live.
    void vatRateFallsBackToTheProductsOwnRate()
    {
        QCOMPARE(scan(QStringLiteral("700")).product.vatPercentage, dec("15"));
        // A deleted_at value marks a row as deleted; the text 'x' is enough, it need not be a
        // date. Both products still point at VAT row 1, which no longer counts.
        db->exec("UPDATE vat SET deleted_at = 'x'");
        QCOMPARE(scan(QStringLiteral("600")).product.vatPercentage, dec("14"));
        QCOMPARE(scan(QStringLiteral("700")).product.vatPercentage, Decimal());
    }

    // The column "change" holds SQL to run before the scan, or nothing. Two matches are treated
    // like none: the scan refuses to choose, whether the products share an EAN or one product's
    // EAN equals another's internal EAN.
    void unknownOrAmbiguousCodesAreNotFound_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("change");
        // clang-format off

        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "   \t " << "";
        QTest::newRow("unknown") << "601" << "";
        // Product 1 has EAN 600, so 60 would find it if the scan matched by prefix. Partial
        // matches belong to the suggestions only.
        QTest::newRow("prefix is not a match") << "60" << "";
        QTest::newRow("deleted product") << "600" << "UPDATE product SET deleted_at = 'x' WHERE id = 1";
        QTest::newRow("EAN of one, internal EAN of another") << "800"
            << "INSERT INTO product (id, ean, description) VALUES (3, '800', 'A');" "INSERT INTO product (id, ean, int_ean, description) VALUES (4, '801', '800', 'B')";
        QTest::newRow("two products with one EAN") << "800"
            << "INSERT INTO product (id, ean, description) VALUES (3, '800', 'A'), (4, '800', 'B')";
        // clang-format on
    }

    void unknownOrAmbiguousCodesAreNotFound()
    {
        QFETCH(QString, code);
        QFETCH(QString, change);
        if (!change.isEmpty()) db->exec(change.toStdString());
        QVERIFY_THROWS_EXCEPTION(ProductNotFoundException, scan(code));
    }

    // With terminal_no changed to 9 the configuration no longer fits the registration, so even the
    // valid barcode 600 fails, and with a configuration error rather than a missing product.
    void theScanNeedsTheTerminalsConfiguration()
    {
        db->exec("UPDATE config SET terminal_no = 9");
        QVERIFY_THROWS_EXCEPTION(SalesConfigurationException, scan(QStringLiteral("600")));
        // A blank scan fails as such before anything is read.
        QVERIFY_THROWS_EXCEPTION(ProductNotFoundException, scan(QStringLiteral("  ")));
    }

    // ---- product checks ----

    void productChecks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("failure");
        // clang-format off

        const char* allocated = "INSERT INTO brand (id, code) VALUES (5, 'ACME');"
                                "INSERT INTO branch_brands (id, branch_id, brand_id) VALUES (1, 10, 5);";
        // No brand, as NULL or as 0, means there is nothing to allocate and the product may be
        // sold.
        QTest::newRow("no brand") << "UPDATE product SET brand_id = NULL" << "";
        QTest::newRow("brand 0") << "UPDATE product SET brand_id = 0" << "";
        // The allocated text is wrapped in QString because two plain C strings cannot be joined
        // with +. The rows that follow each break one link of the chain it builds: the brand row
        // must exist undeleted, and so must an allocation of that brand to branch 10.
        QTest::newRow("allocated brand") << QString(allocated) + "UPDATE product SET brand_id = 5" << "";
        QTest::newRow("brand without allocation")
            << "INSERT INTO brand (id, code) VALUES (5, 'ACME'); UPDATE product SET brand_id = 5" << "notAllocated";
        QTest::newRow("brand allocated to another branch")
            << "INSERT INTO brand (id, code) VALUES (5, 'ACME');" "INSERT INTO branch_brands (id, branch_id, brand_id) VALUES (1, 11, 5);" "UPDATE product SET brand_id = 5"
            << "notAllocated";
        QTest::newRow("allocation deleted")
            << QString(allocated) + "UPDATE branch_brands SET deleted_at = 'x'; UPDATE product SET brand_id = 5"
            << "notAllocated";
        QTest::newRow("brand deleted")
            << QString(allocated) + "UPDATE brand SET deleted_at = 'x'; UPDATE product SET brand_id = 5"
            << "notAllocated";
        QTest::newRow("brand row missing")
            << "INSERT INTO branch_brands (id, branch_id, brand_id) VALUES (1, 10, 5); UPDATE product SET brand_id = 5"
            << "notAllocated";
        QTest::newRow("obsolete") << "UPDATE product SET obsolete = 1" << "obsolete";
        // Both checks would fail here, since brand 5 has neither a row nor an allocation. The
        // expected result fixes the order: obsolete is reported first.
        QTest::newRow("obsolete and not allocated") << "UPDATE product SET obsolete = 1, brand_id = 5" << "obsolete";
        // clang-format on
    }

    void productChecks()
    {
        QFETCH(QString, change);
        QFETCH(QString, failure);
        // Runs before product 1 is made weighted and given a tag, so the same change applies to
        // all three ways of scanning it. Without weighted = 1 the label W600-1.5 would fail as an
        // invalid measurement before showing anything about these checks.
        db->exec(change.toStdString());
        // The same checks apply to a barcode, a weighed label and a tag of the product.
        db->exec(("UPDATE product SET weighted = 1 WHERE id = 1;"
                  "INSERT INTO rfid_tag (id, tag_id, ean, product_id, branch_id) VALUES (1, '" +
                  tagA.toStdString() + "', '600', 1, 10)"));
        for (const QString& code : {QStringLiteral("600"), QStringLiteral("W600-1.5"), tagA}) {
            if (failure.isEmpty()) {
                QCOMPARE(scan(code).product.id, qint64(1));
            } else if (failure == QLatin1String("obsolete")) {
                QVERIFY_THROWS_EXCEPTION(ProductObsoleteException, scan(code));
            } else {
                // Any failure text other than "obsolete" ends up here, so a new kind of failure in
                // the data needs a branch of its own.
                QVERIFY_THROWS_EXCEPTION(ProductNotAllocatedException, scan(code));
            }
        }
    }

    // ---- selling price ----

    void sellingPrice_data()
    {
        QTest::addColumn<QString>("priceField");
        QTest::addColumn<QString>("promotion"); // SET clause for the promotion columns, or empty
        QTest::addColumn<QString>("price");
        // clang-format off

        // The product: price 100, price_l2 90, price_l3 0, dfprice 80.
        QTest::newRow("no price list") << "" << "" << "100";
        QTest::newRow("price list 2") << "price_l2" << "" << "90";
        QTest::newRow("price list 3 of 0 falls back") << "price_l3" << "" << "100";
        // Written in capitals although the column is dfprice, so the terminal's price field must
        // be matched without regard to case.
        QTest::newRow("duty-free list") << "DFPRICE" << "" << "80";
        QTest::newRow("current promotion") << "price_l2"
            << "promo_price = 75, promo_st_date = datetime('now', 'localtime', '-1 day')," " promo_en_date = datetime('now', 'localtime', '+1 day')"
            << "75";
        // A missing start or end date leaves that side open, so a promotion price with neither
        // date applies at any time.
        QTest::newRow("promotion without dates") << "" << "promo_price = 75" << "75";
        // The start is inclusive. It is written just before the scan, so the scan falls in the
        // same second or later.
        QTest::newRow("promotion starting now") << ""
            << "promo_price = 75, promo_st_date = datetime('now', 'localtime')" << "75";
        // The dates may use 'T' between date and time instead of a blank. 'T' sorts after a blank,
        // so comparing this start as text with a current time written with a blank would put it in
        // the future on the same day, and the price would be 100 instead of 75.
        QTest::newRow("promotion in ISO form") << ""
            << "promo_price = 75, promo_st_date = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime', '-1 minute')," " promo_en_date = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime', '+1 minute')"
            << "75";
        QTest::newRow("promotion starting tomorrow") << "price_l2"
            << "promo_price = 75, promo_st_date = datetime('now', 'localtime', '+1 day')" << "90";
        QTest::newRow("promotion ended a minute ago") << ""
            << "promo_price = 75, promo_en_date = datetime('now', 'localtime', '-1 minute')" << "100";
        // The opposite trap: compared as text on the same day, the 'T' would make an end a minute
        // ago look later than now, and the promotion would go on at 75.
        QTest::newRow("promotion in ISO form ended a minute ago") << ""
            << "promo_price = 75, promo_en_date = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime', '-1 minute')"
            << "100";
        QTest::newRow("promotion starting in a minute, ISO form") << ""
            << "promo_price = 75, promo_st_date = strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime', '+1 minute')"
            << "100";
        // A promotion price of 0 counts as no promotion, so the list price 90 stands rather than
        // the product becoming free.
        QTest::newRow("promotion price 0 never applies") << "price_l2" << "promo_price = 0" << "90";
        // clang-format on
    }

    void sellingPrice()
    {
        QFETCH(QString, priceField);
        QFETCH(QString, promotion);
        db->exec("UPDATE product SET price = 100, price_l2 = 90, price_l3 = 0, dfprice = 80 WHERE id = 1");
        // The promotion text is pasted in as a SET clause so that SQLite works out the dates when
        // the row runs, not when the table of rows is built. That keeps the one-minute margins
        // valid.
        if (!promotion.isEmpty()) db->exec(("UPDATE product SET " + promotion + " WHERE id = 1").toStdString());
        // An empty field name is bound as NULL, which means the terminal has no price list.
        db->execute("UPDATE branch_terminal SET price_field = ? WHERE id = 20",
                    {priceField.isEmpty() ? sqlite::Value() : sqlite::Value(priceField.toStdString())});

        const LocalSaleProduct product = scan(QStringLiteral("600")).product;
        QFETCH(QString, price);
        QCOMPARE(product.price, dec(qPrintable(price)));
        // The base price remains the product's plain price whichever list or promotion sets the
        // selling price.
        QCOMPARE(product.basePrice, dec("100"));
    }

    // ---- bill of entry ----

    void billOfEntryBarcodeAtADutyFreeBranch()
    {
        makeDutyFree();
        const LocalScanResult result = scan(QStringLiteral(" 600-BOE77-3 "));
        QCOMPARE(result.product.id, qint64(1));
        QCOMPARE(result.boeRef, std::optional<QString>(QStringLiteral("BOE77")));
        QCOMPARE(result.boeLine, std::optional<qint64>(3));
        QCOMPARE(result.rfidTag, std::optional<LocalRfidTag>());
        QCOMPARE(result.quantity, std::optional<Decimal>());
        QCOMPARE(result.temporaryBarcode, std::optional<QString>());

        // A blank reference is no bill of entry; the whole text is then an unknown barcode.
        QVERIFY_THROWS_EXCEPTION(ProductNotFoundException, scan(QStringLiteral("600- -3")));
        // The bill of entry's barcode must name a product like any barcode.
        QVERIFY_THROWS_EXCEPTION(ProductNotFoundException, scan(QStringLiteral("601-BOE77-3")));
    }

    // A VAT branch does not split the text. It is looked up whole, so it fails at first and then
    // finds product 3, whose EAN is exactly that text, with no reference or line set.
    void billOfEntryTextIsABarcodeAtAVatBranch()
    {
        QVERIFY_THROWS_EXCEPTION(ProductNotFoundException, scan(QStringLiteral("600-BOE77-3")));
        db->exec("INSERT INTO product (id, ean, description, price) VALUES (3, '600-BOE77-3', 'Coded', 5)");
        const LocalScanResult result = scan(QStringLiteral("600-BOE77-3"));
        QCOMPARE(result.product.id, qint64(3));
        QCOMPARE(result.boeRef, std::optional<QString>());
        QCOMPARE(result.boeLine, std::optional<qint64>());
    }

    // ---- weighed labels ----

    void weighedLabelCarriesItsQuantity()
    {
        // The label reads as W, the barcode 700, a dash and the quantity 0.75. A small w works
        // too. The temporary barcode keeps the label as scanned, small w included, with only the
        // outer blanks removed.
        const LocalScanResult result = scan(QStringLiteral("  w700-0.75 "));
        QCOMPARE(result.product.id, qint64(2));
        QVERIFY(result.product.weighted);
        // Product 2 is stored with decqty 0, so this true comes from its being weighted.
        QVERIFY(result.product.decimalQuantity); // weighted products always take fractions
        QCOMPARE(result.quantity, std::optional<Decimal>(dec("0.75")));
        QCOMPARE(result.temporaryBarcode, std::optional<QString>(QStringLiteral("w700-0.75")));
        QCOMPARE(result.rfidTag, std::optional<LocalRfidTag>());
    }

    void weighedLabelsOfOtherProductsOrQuantitiesFail()
    {
        // The product exists but is not sold by weight.
        QVERIFY_THROWS_EXCEPTION(InvalidMeasurementException, scan(QStringLiteral("W600-1.5")));
        // A quantity of 0 makes it no label at all: the text is then an unknown barcode.
        QVERIFY_THROWS_EXCEPTION(ProductNotFoundException, scan(QStringLiteral("W700-0")));
        // Has the form of a label, but no product has barcode 701, so it fails like any unknown
        // barcode.
        QVERIFY_THROWS_EXCEPTION(ProductNotFoundException, scan(QStringLiteral("W701-1.5")));
    }

    // Both forms use dashes, so this pins down which one applies to W700-2 when bills of entry are
    // enabled: it gives quantity 2 and no reference.
    void weighedLabelAtADutyFreeBranchIsNotABillOfEntry()
    {
        makeDutyFree();
        const LocalScanResult result = scan(QStringLiteral("W700-2"));
        QCOMPARE(result.quantity, std::optional<Decimal>(dec("2")));
        QCOMPARE(result.boeRef, std::optional<QString>());
    }

    // ---- RFID ----

    void tagScanBringsItsProductAndTag()
    {
        db->execute("INSERT INTO rfid_tag (id, tag_id, ean, product_id, branch_id, boe_ref, boe_line)"
                    " VALUES (9, ?, ' 600 ', 1, 10, ' BOE12 ', ' 4 ')",
                    {tagA.toStdString()});
        LocalScanResult result = scan(tagA);
        QCOMPARE(result.product.id, qint64(1));
        // A VAT branch keeps no bill of entry, even when the tag carries one.
        const LocalRfidTag atVatBranch{.id = 9,
                                       .tagId = tagA,
                                       .productId = 1,
                                       .ean = QStringLiteral("600"),
                                       .boeRef = std::nullopt,
                                       .boeLine = std::nullopt};
        QCOMPARE(result.rfidTag, std::optional<LocalRfidTag>(atVatBranch));
        QVERIFY(result.availableTags.isEmpty());
        QCOMPARE(result.boeRef, std::optional<QString>());

        // The tag row is unchanged; only the branch setting differs. The reference and line now
        // appear on the tag and are copied to the scan result as well.
        makeDutyFree();
        result = scan(QStringLiteral(" ") + tagA + QStringLiteral(" "));
        QCOMPARE(result.rfidTag->boeRef, std::optional<QString>(QStringLiteral("BOE12")));
        QCOMPARE(result.rfidTag->boeLine, std::optional<qint64>(4));
        QCOMPARE(result.boeRef, std::optional<QString>(QStringLiteral("BOE12")));
        QCOMPARE(result.boeLine, std::optional<qint64>(4));
    }

    // The reference and the line are not equal partners. A line that is missing or does not parse,
    // such as 12a, is dropped and the reference stays, but without a usable reference the line is
    // dropped too. An invalid QVariant in a row stands for NULL in the database.
    void tagBillOfEntryLineNeedsAReference_data()
    {
        QTest::addColumn<QVariant>("reference");
        QTest::addColumn<QVariant>("line");
        QTest::addColumn<std::optional<QString>>("boeRef");
        QTest::addColumn<std::optional<qint64>>("boeLine");
        // clang-format off

        QTest::newRow("both") << QVariant(QStringLiteral("R1")) << QVariant(QStringLiteral("12"))
            << std::optional<QString>(QStringLiteral("R1")) << std::optional<qint64>(12);
        QTest::newRow("line that does not parse") << QVariant(QStringLiteral("R1")) << QVariant(QStringLiteral("12a"))
            << std::optional<QString>(QStringLiteral("R1")) << std::optional<qint64>();
        QTest::newRow("no line") << QVariant(QStringLiteral("R1")) << QVariant()
            << std::optional<QString>(QStringLiteral("R1")) << std::optional<qint64>();
        QTest::newRow("blank reference") << QVariant(QStringLiteral("  ")) << QVariant(QStringLiteral("12"))
            << std::optional<QString>() << std::optional<qint64>();
        QTest::newRow("no reference") << QVariant() << QVariant(QStringLiteral("12")) << std::optional<QString>()
            << std::optional<qint64>();
        // clang-format on
    }

    void tagBillOfEntryLineNeedsAReference()
    {
        QFETCH(QVariant, reference);
        QFETCH(QVariant, line);
        makeDutyFree();
        // Keeps NULL apart from text: an invalid QVariant becomes an empty sqlite::Value, while
        // the blank reference is stored as real text. The rows need both cases.
        const auto bind = [](const QVariant& v) {
            return v.isValid() ? sqlite::Value(v.toString().toStdString()) : sqlite::Value();
        };
        db->execute("INSERT INTO rfid_tag (id, tag_id, ean, product_id, branch_id, boe_ref, boe_line)"
                    " VALUES (9, ?, '600', 1, 10, ?, ?)",
                    {tagA.toStdString(), bind(reference), bind(line)});
        const LocalScanResult result = scan(tagA);
        // QTEST compares with the current row's column of the given name. The result and its tag
        // are held to the same expected values, so they cannot drift apart.
        QTEST(result.boeRef, "boeRef");
        QTEST(result.boeLine, "boeLine");
        QTEST(result.rfidTag->boeRef, "boeRef");
        QTEST(result.rfidTag->boeLine, "boeLine");
    }

    // Each row takes one condition away from a tag that could otherwise be sold. All of them end
    // in the same exception, even the deleted product, which is not reported as a product that was
    // not found.
    void tagsThatAreNotFreeHereCannotBeSold_data()
    {
        QTest::addColumn<QString>("change");
        // clang-format off

        QTest::newRow("unknown tag") << "DELETE FROM rfid_tag";
        QTest::newRow("sold") << "UPDATE rfid_tag SET sold_date = '2024-05-01 10:00:00'";
        QTest::newRow("disabled") << "UPDATE rfid_tag SET disabled = 1";
        QTest::newRow("not enabled") << "UPDATE rfid_tag SET enabled = 0";
        QTest::newRow("another branch") << "UPDATE rfid_tag SET branch_id = 11";
        QTest::newRow("deleted tag") << "UPDATE rfid_tag SET deleted_at = 'x'";
        QTest::newRow("deleted product") << "UPDATE product SET deleted_at = 'x' WHERE id = 1";
        // clang-format on
    }

    void tagsThatAreNotFreeHereCannotBeSold()
    {
        QFETCH(QString, change);
        db->execute("INSERT INTO rfid_tag (id, tag_id, ean, product_id, branch_id) VALUES (9, ?, '600', 1, 10)",
                    {tagA.toStdString()});
        // Must follow the insert, because most rows update the tag that was just added.
        db->exec(change.toStdString());
        QVERIFY_THROWS_EXCEPTION(RfidTagNotSaleableException, scan(tagA));
    }

    // The length alone decides. Product 3 has exactly this code as its EAN, yet the scan looks
    // only for a tag and fails as one. With 25 characters the code is looked up as a barcode, and
    // no product has it.
    void aTwentyFourCharacterCodeIsNeverABarcode()
    {
        db->execute("INSERT INTO product (id, ean, description, price) VALUES (3, ?, 'Long code', 1)",
                    {tagB.toStdString()});
        QVERIFY_THROWS_EXCEPTION(RfidTagNotSaleableException, scan(tagB));
        // One character more or less is an ordinary barcode again.
        QVERIFY_THROWS_EXCEPTION(ProductNotFoundException, scan(tagB + QStringLiteral("0")));
    }

    void productWithFreeTagsAsksForOneAtAnRfidBranch()
    {
        // Tags 1 and 2 are free. The others each fail to qualify for product 1: tag 3 is sold, 4
        // is at branch 11, 5 is disabled, 6 is deleted and 7 belongs to product 2. Parameter ?1 is
        // tagB and ?2 is tagA, so the order by id is the reverse of the order by code, and the
        // check below can tell them apart.
        db->execute(R"sql(
INSERT INTO rfid_tag (id, tag_id, ean, product_id, branch_id, enabled, disabled, sold_date, deleted_at) VALUES
  (1, ?1, '600', 1, 10, 1, 0, NULL, NULL),
  (2, ?2, '600', 1, 10, 1, 0, NULL, NULL),
  (3, ?3, '600', 1, 10, 1, 0, '2024-05-01', NULL),
  (4, 'E28011700000020A1B2C3D00', '600', 1, 11, 1, 0, NULL, NULL),
  (5, 'E28011700000020A1B2C3D04', '600', 1, 10, 0, 1, NULL, NULL),
  (6, 'E28011700000020A1B2C3D05', '600', 1, 10, 1, 0, NULL, 'x'),
  (7, 'E28011700000020A1B2C3D06', '700', 2, 10, 1, 0, NULL, NULL)
)sql",
                    {tagB.toStdString(), tagA.toStdString(), tagC.toStdString()});

        // Without RFID at the branch no tag is offered.
        QVERIFY(scan(QStringLiteral("600")).availableTags.isEmpty());

        useRfid();
        const LocalScanResult result = scan(QStringLiteral("600"));
        QVERIFY(result.requiresRfidSelection());
        QCOMPARE(tagCodesOf(result.availableTags), (QStringList{tagA, tagB})); // by tag code
        QCOMPARE(result.availableTags.first(), (LocalRfidTag{.id = 2,
                                                             .tagId = tagA,
                                                             .productId = 1,
                                                             .ean = QStringLiteral("600"),
                                                             .boeRef = std::nullopt,
                                                             .boeLine = std::nullopt}));
        QCOMPARE(result.rfidTag, std::optional<LocalRfidTag>());

        // A weighed label of a product with tags offers its tags as well.
        QCOMPARE(scan(QStringLiteral("W700-0.5")).availableTags.size(), 1);
        // A product without free tags offers none.
        db->exec("UPDATE rfid_tag SET sold_date = '2024-05-01' WHERE product_id = 2");
        // RFID is still on and the product is still found; with its only tag sold there is nothing
        // left to choose, so the sale can go on without a tag.
        QVERIFY(!scan(QStringLiteral("700")).requiresRfidSelection());
    }

    void offeredTagsCarryTheirBillOfEntryAtADutyFreeBranch()
    {
        useRfid();
        makeDutyFree();
        db->execute("INSERT INTO rfid_tag (id, tag_id, ean, product_id, branch_id, boe_ref, boe_line) VALUES"
                    " (1, ?, '600', 1, 10, 'BOE9', '2'), (2, ?, '600', 1, 10, NULL, '5')",
                    {tagA.toStdString(), tagB.toStdString()});
        const LocalScanResult result = scan(QStringLiteral("600-BOE1-1"));
        QCOMPARE(result.boeRef, std::optional<QString>(QStringLiteral("BOE1")));
        QCOMPARE(result.availableTags.size(), 2);
        QCOMPARE(result.availableTags[0].boeRef, std::optional<QString>(QStringLiteral("BOE9")));
        QCOMPARE(result.availableTags[0].boeLine, std::optional<qint64>(2));
        QCOMPARE(result.availableTags[1].boeRef, std::optional<QString>());
        QCOMPARE(result.availableTags[1].boeLine, std::optional<qint64>());
    }

    // Reading by id must give the same product as the scan, price included. The second argument of
    // readProduct is the number of the price list: 4 takes price_l4, so 11, and 0 means no list,
    // so the plain 12.5.
    void postingRereadsAProductByIdAtTheScanPrice()
    {
        db->exec("UPDATE product SET price_l4 = 11 WHERE id = 1;"
                 "UPDATE branch_terminal SET price_field = 'price_l4' WHERE id = 20");
        const LocalSaleProduct scanned = scan(QStringLiteral("600")).product;
        SalesStatements statements(db->database());
        SalesScanReader reader(statements);
        const auto stored = reader.readProduct(1, 4);
        QVERIFY(stored.has_value());
        QCOMPARE(stored->product, scanned);
        QCOMPARE(stored->product.price, dec("11"));
        QCOMPARE(reader.readProduct(1, 0)->product.price, dec("12.5"));

        // Reading does not check; the caller applies the same checks as a scan.
        db->exec("UPDATE product SET obsolete = 1 WHERE id = 1");
        const auto obsolete = reader.readProduct(1, 4);
        QVERIFY(obsolete->obsolete);
        QVERIFY_THROWS_EXCEPTION(ProductObsoleteException,
                                 reader.checkSaleable(*obsolete, SalesDatabase::branchId));

        // An unknown id and a deleted product both give an empty optional, not an exception, so
        // the caller must test the result before using it. An obsolete product is still returned,
        // with its flag set.
        QVERIFY(!reader.readProduct(99, 0).has_value());
        db->exec("UPDATE product SET deleted_at = 'x' WHERE id = 1");
        QVERIFY(!reader.readProduct(1, 4).has_value());
    }

    // ---- suggestions ----

    void suggestionsListExactThenStartingThenContaining()
    {
        db->exec(R"sql(
DELETE FROM product;
INSERT INTO brand (id, code) VALUES (5, 'OURS'), (6, 'THEIRS');
INSERT INTO branch_brands (id, branch_id, brand_id) VALUES (1, 10, 5);
INSERT INTO product (id, ean, int_ean, description, price, brand_id, obsolete, deleted_at) VALUES
  (1, '16001', NULL, 'contains', 1, NULL, 0, NULL),
  (2, '6002', NULL, 'starts', 1, NULL, 0, NULL),
  (3, '600', NULL, 'exact', 1, NULL, 0, NULL),
  (4, '6001', NULL, 'starts', 1, NULL, NULL, NULL),
  (5, 'X1', '600', 'exact internal', 1, NULL, 0, NULL),
  (6, 'A9', '7600', 'contains internal', 1, NULL, 0, NULL),
  (7, '600', NULL, 'obsolete', 1, NULL, 1, NULL),
  (8, '  ', '600', 'blank EAN', 1, NULL, 0, NULL),
  (9, '6003', NULL, 'deleted', 1, NULL, 0, 'x'),
  (10, '6004', NULL, 'other brand', 1, 6, 0, NULL),
  (11, '6005', NULL, 'our brand', 1, 5, 0, NULL),
  (12, 'abc600', NULL, 'contains', 1, 0, 0, NULL),
  (13, NULL, '600', 'no EAN', 1, NULL, 0, NULL),
  (14, '60', NULL, 'shorter', 1, NULL, 0, NULL);
)sql");
        // Exact matches come first (3, 5), then EANs that start with 600 (4, 2, 11), then those
        // that contain it (1, 6, 12), each group sorted by EAN: 6001 before 6002 puts id 4 ahead
        // of id 2. Internal EANs match as well. Left out are the obsolete 7, the deleted 9, the
        // unallocated 10, and 8 and 13, which have a blank or missing EAN. Product 4 shows that a
        // NULL obsolete flag counts as not obsolete.
        QCOMPARE(idsOf(suggest(QStringLiteral(" 600 "))), (QList<qint64>{3, 5, 4, 2, 11, 1, 6, 12}));
    }

    // The query abc finds only abc2, not ABC1. Suggestions use the terminal's price list like a
    // scan does: price_l1 gives 4 while the base price stays 5.
    void suggestionsAreCaseSensitiveAndPricedByTheList()
    {
        db->exec("INSERT INTO product (id, ean, description, price, price_l1) VALUES (3, 'ABC1', 'Upper', 5, 4),"
                 " (4, 'abc2', 'Lower', 5, 4);"
                 "UPDATE branch_terminal SET price_field = 'price_l1' WHERE id = 20");
        const QList<LocalSaleProduct> products = suggest(QStringLiteral("abc"));
        QCOMPARE(idsOf(products), (QList<qint64>{4}));
        QCOMPARE(products.first().price, dec("4"));
        QCOMPARE(products.first().basePrice, dec("5"));
    }

    // Adds EANs 9000 to 9024, which all start with 90. The list is cut after sorting, so the first
    // twenty remain, 9000 to 9019. Neither product from init contains 90.
    void suggestionsStopAtTwenty()
    {
        for (int i = 0; i < 25; ++i) {
            db->execute("INSERT INTO product (id, ean, description, price) VALUES (?, ?, 'Bulk', 1)",
                        {100 + i, std::to_string(9000 + i)});
        }
        const QList<LocalSaleProduct> products = suggest(QStringLiteral("90"));
        QCOMPARE(products.size(), 20);
        QCOMPARE(products.first().ean, QStringLiteral("9000"));
        QCOMPARE(products.last().ean, QStringLiteral("9019"));
    }

    // Closing the connection makes any read fail. The blank query still returns an empty list, so
    // it cannot have touched the database, and the query for 600 confirms that a read would have
    // thrown.
    void anEmptyQueryReadsNothing()
    {
        db->database().close();
        QVERIFY(suggest(QStringLiteral("   ")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::exception, suggest(QStringLiteral("600")));
    }
};

// Runs without a GUI, so no display is needed. The .moc include below is required because the
// class with Q_OBJECT is defined in a .cpp file; without it the slots would have no meta-object
// code and the program would not link.
QTEST_GUILESS_MAIN(TestSqliteSalesScan)
#include "tst_sqlite_sales_scan.moc"
