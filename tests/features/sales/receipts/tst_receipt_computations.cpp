/*
 * Checks the figures and texts behind a printed receipt without rendering a page: masking, VAT,
 * discounts, totals, number formats, tax particulars and labels. The tests build a sample
 * document, line or customer, set the fields under test and compare the result with a value worked
 * out by hand. Where a slot has a twin ending in _data, Qt Test calls the twin first to fill a
 * table and then runs the slot once for each row. Amounts stand in those tables as text and become
 * decimals through dec, so binary floating point does not enter the expectations.
 */
#include "features/sales/domain/receipts/receipt_computations.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "l10n/app_localizations.h"
#include "receipt_samples.h"

#include <QtTest>

using namespace valtora;
using valtora::test::dec;

// The class has no fields, so the tests share no state and can be run singly or in any order.
class TestReceiptComputations : public QObject {
    Q_OBJECT

private slots:
    void masksCustomerNames_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("masked");
        QTest::newRow("both parts") << "anna"
                                    << "smith"
                                    << "anna smith"
                                    << "A*** S***";
        // The display name is used only when both name parts are blank after trimming, and it is
        // masked in the same way.
        QTest::newRow("blank names: display name") << " "
                                                   << ""
                                                   << "Acme"
                                                   << "A***";
        // Leading blanks are dropped before the first letter is taken, and a surname of several
        // words keeps only that one letter, in capitals. The display name "x" is ignored because
        // one name part is filled.
        QTest::newRow("surname only") << ""
                                      << "  de la cruz"
                                      << "x"
                                      << "D***";
        QTest::newRow("nothing at all") << ""
                                        << ""
                                        << "  "
                                        << "";
        // Masking a masked name leaves it unchanged, so applying it twice does no harm.
        QTest::newRow("already masked stays masked") << "A***"
                                                     << "S***"
                                                     << ""
                                                     << "A*** S***";
    }

    void masksCustomerNames()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, surname);
        QFETCH(QString, displayName);
        QFETCH(QString, masked);
        LocalCustomer customer;
        customer.firstName = firstName;
        customer.surname = surname;
        customer.displayName = displayName;
        QCOMPARE(maskReceiptCustomerName(customer), masked);
    }

    // A contact is trimmed, put in lower case and cut to its first three characters, followed by
    // three stars. A shorter one is shown whole before the stars, so "12" gives "12***", and a
    // blank one gives an empty text without stars.
    void masksContacts_data()
    {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("masked");
        QTest::newRow("e-mail beginning in capitals") << "JOHN.doe@example.com"
                                                      << "joh***";
        QTest::newRow("short cell number") << "12"
                                           << "12***";
        QTest::newRow("surrounding blanks") << "  +2305551234 "
                                            << "+23***";
        QTest::newRow("blank") << "   "
                               << "";
    }

    void masksContacts()
    {
        QFETCH(QString, contact);
        QFETCH(QString, masked);
        QCOMPARE(maskReceiptCustomerContact(contact), masked);
    }

    // The phone is used only while the cell is empty; once both are set the cell wins.
    void phoneStandsInForAnEmptyCell()
    {
        LocalCustomer customer;
        customer.phone = QStringLiteral("5551234");
        QCOMPARE(receiptCustomerCell(customer), QStringLiteral("5551234"));
        customer.cell = QStringLiteral("5559999");
        QCOMPARE(receiptCustomerCell(customer), QStringLiteral("5559999"));
    }

    // Prices include VAT, so the tax is split out of the gross and not added to it: 100.00 -
    // 100.00 / 1.15 = 13.04 after rounding. A branch without VAT, a zero rate and a negative rate
    // all give zero.
    void lineVat_data()
    {
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("vatBranch");
        QTest::addColumn<QString>("vat");
        QTest::newRow("15 % of a 100.00 line") << "100.00"
                                               << "1"
                                               << "15" << true << "13.04";
        QTest::newRow("same line at a duty-free branch") << "100.00"
                                                         << "1"
                                                         << "15" << false << "0";
        QTest::newRow("rate zero") << "100.00"
                                   << "1"
                                   << "0" << true << "0";
        QTest::newRow("negative rate") << "100.00"
                                       << "1"
                                       << "-5" << true << "0";
        // 33.33 x 3 = 99.99; 99.99 / 1.15 = 86.94782608...; VAT 13.04217392 -> 13.04
        QTest::newRow("gross rounded before the split") << "33.33"
                                                        << "3"
                                                        << "15" << true << "13.04";
        // A return has the same VAT as the sale with the sign turned, so the two cancel exactly.
        QTest::newRow("negated return line") << "-100.00"
                                             << "1"
                                             << "15" << true << "-13.04";
    }

    void lineVat()
    {
        QFETCH(QString, unitPrice);
        QFETCH(QString, quantity);
        QFETCH(QString, rate);
        QFETCH(bool, vatBranch);
        QFETCH(QString, vat);
        // The catalogue price of 1 is deliberately far from the line's price, which shows that VAT
        // follows the price sold at. The temporary byte arrays live until the end of the full
        // expression, so the pointers stay valid during each call.
        const auto product = test::sampleProduct("1", "x", "1", rate.toLatin1().constData());
        const auto line = test::sampleLine(product, quantity.toLatin1().constData(), unitPrice.toLatin1().constData());
        QCOMPARE(receiptLineVat(line, vatBranch), dec(vat.toLatin1().constData()));
    }

    void vatChargedOfACustomerSoldWithoutVatIsTheStoredZero()
    {
        ReceiptDocument document = test::sampleInvoice(receiptLabels(AppLocalizationsEn()));
        // The sale must carry VAT first, or the zero expected below would prove nothing about the
        // customer's flag.
        QVERIFY2(receiptVatCharged(document).signum() > 0, "the sample sale carries VAT");
        LocalCustomer customer = test::sampleCustomer();
        customer.withoutVat = true;
        document.customer = customer;
        QCOMPARE(receiptVatCharged(document), Decimal());
    }

    // Left alone, this sale would give 50.15 VAT and 61.00 discount. The odd override values
    // cannot come from the lines, so a match shows that the overrides win.
    void storedVatAndDiscountPrintInsteadOfTheComputedOnes()
    {
        ReceiptDocument document = test::sampleInvoice(receiptLabels(AppLocalizationsEn()));
        document.vatOverride = dec("1.23");
        document.discountOverride = dec("4.56");
        QCOMPARE(receiptVatCharged(document), dec("1.23"));
        QCOMPARE(receiptDiscountCharged(document), dec("4.56"));
    }

    // The discount of a line is per unit: 120.00 - 100.00 = 20. Selling above the catalogue price
    // counts as no discount, not as -10. The total multiplies by quantity, 2 x 20 + 1 x 0 = 40.
    void discounts()
    {
        const auto shirt = test::sampleProduct("1", "Shirt", "120.00");
        const auto sold = test::sampleLine(shirt, "2", "100.00");
        const auto above = test::sampleLine(shirt, "1", "130.00");
        QCOMPARE(receiptLineDiscountAmount(sold), dec("20"));
        QCOMPARE(receiptLineDiscountAmount(above), Decimal());
        QCOMPARE(receiptTotalDiscount({sold, above}), dec("40.00"));
    }

    // With manual pricing the typed price is itself the unit price, so there is no discount
    // whether it lies above or below the catalogue. Otherwise the catalogue price prints and the
    // difference becomes the discount: 80.00 - 60.00 = 20.00.
    void aLinePrintsThePriceItSoldFrom_data()
    {
        QTest::addColumn<bool>("manualPricing");
        QTest::addColumn<QString>("sold");
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QString>("discount");
        // The catalogue holds 80.00 for each.
        QTest::newRow("a service typed above its catalogue price") << true << "150.00" << "150.00" << "0";
        QTest::newRow("a service typed below its catalogue price") << true << "50.00" << "50.00" << "0";
        QTest::newRow("a product sold at a discount") << false << "60.00" << "80.00" << "20.00";
    }

    void aLinePrintsThePriceItSoldFrom()
    {
        QFETCH(bool, manualPricing);
        QFETCH(QString, sold);
        QFETCH(QString, unitPrice);
        QFETCH(QString, discount);
        auto product = test::sampleProduct("1", "Alteration", "80.00");
        product.manualPricing = manualPricing;
        const auto line = test::sampleLine(product, "2", sold.toLatin1().constData());

        QCOMPARE(receiptLineUnitPrice(line), dec(unitPrice.toLatin1().constData()));
        QCOMPARE(receiptLineDiscountAmount(line), dec(discount.toLatin1().constData()));
        // What the receipt prints adds up: (unit price - discount) x quantity is the line's value.
        QCOMPARE((receiptLineUnitPrice(line) - receiptLineDiscountAmount(line)) * line.quantity,
                 line.unitPrice * line.quantity);
    }

    // A lay-by prints two rows, the invoice amount and the balance left, where other sales such as
    // an invoice print a single total due.
    void laybyBalanceLeft()
    {
        ReceiptDocument document = test::sampleInvoice(receiptLabels(AppLocalizationsEn()));
        document.transaction.kind = LocalTransactionKind::layby;
        document.transaction.total = dec("500.00");
        // With no stored balance the amount left is worked out from the tenders: 500.00 - 100.00 -
        // 50.00 = 350.00.
        document.transaction.balance.reset();
        document.payments = {test::samplePayment("Cash", "100.00"), test::samplePayment("Card", "50.00", "CARD")};
        const QList<ReceiptAmountRow> expected{{QStringLiteral("Invoice amount"), dec("500.00")},
                                               {QStringLiteral("Balance left"), dec("350.00")}};
        QCOMPARE(receiptPrimaryTotals(document), expected);

        // A stored balance takes precedence over the calculation, although the same tenders would
        // still give 350.00.
        document.transaction.balance = dec("420.00");
        QCOMPARE(receiptPrimaryTotals(document).at(1).amount, dec("420.00"));

        // The stored balance of 420.00 stays set, which shows that an invoice ignores it and
        // prints the total.
        document.transaction.kind = LocalTransactionKind::invoice;
        const QList<ReceiptAmountRow> due{ReceiptAmountRow{QStringLiteral("Total due"), dec("500.00")}};
        QCOMPARE(receiptPrimaryTotals(document), due);
    }

    // Money has exactly two decimals, with halves rounded away from zero on both sides: 2.345
    // gives 2.35 and -2.345 gives -2.35. A quantity keeps up to three decimals and loses its
    // trailing zeros.
    void numberForms_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("whole") << "150"
                               << "150.00"
                               << "150";
        QTest::newRow("one decimal") << "12.5"
                                     << "12.50"
                                     << "12.5";
        QTest::newRow("half cent away from zero") << "2.345"
                                                  << "2.35"
                                                  << "2.345";
        QTest::newRow("negative") << "-2.345"
                                  << "-2.35"
                                  << "-2.345";
        QTest::newRow("quantity trailing zeros") << "1.500"
                                                 << "1.50"
                                                 << "1.5";
        QTest::newRow("quantity rounding") << "0.12345"
                                           << "0.12"
                                           << "0.123";
        // Only zeros after the decimal point may be stripped; cutting them from the whole part
        // would turn 10 into 1.
        QTest::newRow("ten stays ten") << "10"
                                       << "10.00"
                                       << "10";
    }

    void numberForms()
    {
        QFETCH(QString, value);
        QFETCH(QString, money);
        QFETCH(QString, quantity);
        const Decimal number = dec(value.toLatin1().constData());
        QCOMPARE(receiptMoney(number), money);
        QCOMPARE(receiptCompactQuantity(number), quantity);
    }

    // Passport and address are overridden separately. A filled tax field blanks the customer's
    // matching particular, so that it does not print twice, while an empty tax field leaves the
    // customer's own in place.
    void taxDetailsTakePrecedenceOverTheCustomersParticulars()
    {
        ReceiptDocument document = test::sampleFullInvoice(receiptLabels(AppLocalizationsEn()));
        // The sample stores the number with blanks around it, so this also checks the trimming.
        QCOMPARE(receiptCustomerPassport(document), QStringLiteral("P1234567"));
        QCOMPARE(receiptCustomerAddress(document), QStringLiteral("3 Rue Royale, Curepipe"));

        document.taxDetails = ReceiptTaxDetails{QStringLiteral("X9"), QString()};
        QVERIFY(receiptTaxDetailsApply(document));
        QCOMPARE(receiptCustomerPassport(document), QString());
        QCOMPARE(receiptCustomerAddress(document), QStringLiteral("3 Rue Royale, Curepipe"));

        document.taxDetails = ReceiptTaxDetails{QString(), QStringLiteral("Tax address")};
        QCOMPARE(receiptCustomerPassport(document), QStringLiteral("P1234567"));
        QCOMPARE(receiptCustomerAddress(document), QString());

        // A duty-free branch prints no tax particulars, and a passenger's passport replaces the
        // customer's.
        document.configuration.vatBranch = false;
        QVERIFY(!receiptTaxDetailsApply(document));
        // Passenger details count by being present, even with every field empty. The tax passport
        // is empty at this point, so the blank result below comes from the passenger details
        // alone.
        document.dutyFree = ReceiptDutyFreeDetails{};
        QCOMPARE(receiptCustomerPassport(document), QString());
    }

    // A field holding only blanks counts as not filled in. One such field makes the passenger
    // details incomplete, whereas tax details are empty only if both fields are blank.
    void detailsCompleteness()
    {
        ReceiptDutyFreeDetails passenger{
            QStringLiteral("Ana"), QStringLiteral("Ruiz"), QStringLiteral("P1"),
            QStringLiteral("Y"),   QStringLiteral("F"),    QStringLiteral("12A"),
            QStringLiteral("MAD"), QStringLiteral("MK15"), QStringLiteral("Air Mauritius")};
        QVERIFY(passenger.isComplete());
        passenger.seat = QStringLiteral("  ");
        QVERIFY(!passenger.isComplete());
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro argument at the comma inside the braces.
        QVERIFY((ReceiptTaxDetails{QStringLiteral(" "), QStringLiteral("\t")}.isEmpty()));
        QVERIFY((!ReceiptTaxDetails{QStringLiteral("P"), QString()}.isEmpty()));
    }

    void labelsInBothLanguages()
    {
        const ReceiptLabels english = receiptLabels(AppLocalizationsEn());
        const ReceiptLabels spanish = receiptLabels(AppLocalizationsEs());
        QCOMPARE(english.titles.invoice, QStringLiteral("TAX INVOICE"));
        QCOMPARE(spanish.titles.invoice, QStringLiteral("FACTURA FISCAL"));
        QCOMPARE(spanish.titles.quotation, QStringLiteral("COTIZACIÓN"));
        QCOMPARE(spanish.header.vatNumber, QStringLiteral("N.º IVA"));
        QCOMPARE(spanish.customer.email, QStringLiteral("Correo"));
        QCOMPARE(spanish.creditNote.title, QStringLiteral("Nota de crédito"));
        // Every Spanish text differs from the English one except where both languages agree.
        const auto en = english.toMap();
        const auto es = spanish.toMap();
        // The count pins the number of labels in the map, so adding or removing one in toMap means
        // changing it here. It also keeps the loop below from passing on a map that has lost
        // entries.
        QCOMPARE(en.size(), 46);
        // These keys are skipped, not checked for equality. A new label whose wording is the same
        // in both languages must be added here.
        const QStringList same{QStringLiteral("crn"), QStringLiteral("basePrice")};
        for (auto it = en.begin(); it != en.end(); ++it) {
            if (same.contains(it.key())) continue;
            QVERIFY2(es.value(it.key()) != it.value(), qPrintable(it.key() + QStringLiteral(" is not translated")));
        }
    }

    // A map may hold just a few texts: a key it has replaces the label, and the others come from
    // the fallback passed as second argument.
    void labelsFromAMapKeepWhatTheMapLacks()
    {
        const ReceiptLabels english = receiptLabels(AppLocalizationsEn());
        QHash<QString, QString> texts{{QStringLiteral("invoiceTitle"), QStringLiteral("INVOICE COPY")}};
        const ReceiptLabels labels = ReceiptLabels::fromMap(texts, english);
        QCOMPARE(labels.titles.invoice, QStringLiteral("INVOICE COPY"));
        QCOMPARE(labels.totals.totalDue, english.totals.totalDue);
        // The round trip uses blank labels as fallback, so a label that toMap or fromMap left out
        // would come back empty and break the equality.
        QCOMPARE(ReceiptLabels::fromMap(english.toMap(), ReceiptLabels{}), english);
    }
};

// Nothing here draws, so a core application without a display is enough. The moc file is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestReceiptComputations)
#include "tst_receipt_computations.moc"
