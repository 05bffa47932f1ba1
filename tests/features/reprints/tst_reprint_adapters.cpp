// The adapters that hand reprints to the first-print builders: the invoice payload read back into
// the sale receipt's document (its barcode read by a scanner from the rendered page), the payout
// and shift-close payloads into the shift slips, and the transfer payload into the transfer slip.

#include "reprint_payloads.h"
#include "reprints_fixture.h"

#include "core/printing/pdf_inspection.h"
#include "features/reprints/data/ibt_reprint_pdf_builder.h"
#include "features/reprints/data/receipt_reprint_pdf_builder.h"
#include "features/reprints/data/shift_reprint_pdf_builder.h"
#include "features/reprints/domain/reprint_labels.h"
#include "features/shift/data/slips/shift_slip_pdf_builder.h"
#include "l10n/app_localizations.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// Label map built from the English localization. The caption tests use other maps to show what
// happens in Spanish or with no labels at all.
ReprintLabels english()
{
    return reprintLabels(AppLocalizationsEn());
}

// Callers with an optional text check isEmpty() before coming here, because an empty string in a
// row means "keep the fixture's value" and is not JSON to be parsed.
ReprintPayload json(const QString& text)
{
    return ReprintPayload::parse(text.toStdString());
}

// Every top-level entry of `changes` replaces the same entry of `base`, nulls included.
ReprintPayload merged(ReprintPayload base, const ReprintPayload& changes)
{
    // The merge is one level deep: a nested object in `changes` replaces the old one whole. `base`
    // is taken by value, so the payload the caller passed in stays as it was.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        base[it.key()] = it.value();
    return base;
}

// An absent value reads "none", which keeps it apart from a stored zero: the row with vat 0
// expects "vat=0", while the gift row expects "vat=none".
QString optionalText(const std::optional<Decimal>& value)
{
    return value ? QString::fromStdString(value->toString()) : QStringLiteral("none");
}

QString kindText(LocalTransactionKind kind)
{
    // Keeps what follows the first dot of the enum's text, so the rows can say "kind=layby"
    // without the part before it. A text with no dot would come out empty.
    return toText(kind).section(QLatin1Char('.'), 1);
}

// What a reader of the slip would note about the document, as "name=value" facts.
QMap<QString, QString> factsOf(const ReceiptDocument& d)
{
    // All facts are gathered for each row, though a row compares only those it names. A new fact
    // therefore has to be readable for every document, gift notes included.
    QMap<QString, QString> facts;
    facts[QStringLiteral("number")] = d.transaction.number;
    facts[QStringLiteral("kind")] = kindText(d.transaction.kind);
    facts[QStringLiteral("total")] = QString::fromStdString(d.transaction.total.toString());
    // A customer without a name gives an empty value and no customer gives "none". The rows rely
    // on that difference: "customer=" for a number alone, "customer=none" when the flag switches
    // the customer off.
    facts[QStringLiteral("customer")] = d.customer ? d.customer->displayName : QStringLiteral("none");
    facts[QStringLiteral("customerNo")] = d.customer ? d.customer->customerNo : QStringLiteral("none");
    facts[QStringLiteral("firstName")] = d.customer ? d.customer->firstName : QStringLiteral("none");
    // The passenger's name sits in the duty-free part, so "none" here means that the document has
    // no such part, and an empty value means it has one with a blank name.
    facts[QStringLiteral("passengerFirstName")] = d.dutyFree ? d.dutyFree->firstName : QStringLiteral("none");
    facts[QStringLiteral("taxDetails")] = d.taxDetails ? QStringLiteral("yes") : QStringLiteral("none");
    facts[QStringLiteral("discount")] = optionalText(d.discountOverride);
    facts[QStringLiteral("vat")] = optionalText(d.vatOverride);
    // The price facts describe the first line only and need at least one line to exist. A row that
    // is about prices must put the line of interest first.
    facts[QStringLiteral("basePrice")] = QString::fromStdString(d.lines[0].product.basePrice.toString());
    facts[QStringLiteral("unitPrice")] = QString::fromStdString(d.lines[0].unitPrice.toString());
    // The decoded logo bytes are shown as Latin-1 text, so a row can use a short word as its logo
    // and compare it without a real image.
    facts[QStringLiteral("logo")] =
        d.configuration.branchLogo ? QString::fromLatin1(*d.configuration.branchLogo) : QStringLiteral("none");
    facts[QStringLiteral("vatBranch")] = d.configuration.vatBranch ? QStringLiteral("yes") : QStringLiteral("no");
    facts[QStringLiteral("branchId")] = QString::number(d.configuration.branchId);
    facts[QStringLiteral("payments")] = QString::number(d.payments.size());
    facts[QStringLiteral("lineTotals")] = d.lineTotals ? QString::number(d.lineTotals->size()) : QStringLiteral("none");
    facts[QStringLiteral("cashier")] = d.loginName;
    return facts;
}

// Runs the adapter's two steps, map and then payout, without drawing a page, so tests can compare
// fields instead of text taken from a PDF. A refusal in either step reaches the caller as an
// exception.
PayoutSlipDocument payoutDocument(const ReprintPayload& header)
{
    const ReprintPayload folded = shift_reprint_pdf_builder::map(&header);
    return shift_reprint_pdf_builder::payout(folded, shift_reprint_pdf_builder::labels(english()));
}

// Turns a call into a word that fits a table column: "ok", or the name of the failure. Only
// ReprintException is caught, so another kind of exception is not mistaken for a refusal. The
// call's result is dropped; a test that needs it must store it from inside the lambda.
template <typename Read> QString outcomeOf(Read read)
{
    try {
        read();
    } catch (const ReprintException& e) {
        return toText(e.failure());
    }
    return QStringLiteral("ok");
}

} // namespace

// Qt Test runs the private slots, and pairs them by name: a slot ending in _data fills the table
// that the slot without the suffix reads row by row. Rename both together, or the test loses its
// rows.
class TestReprintAdapters : public QObject {
    Q_OBJECT

private slots:
    // The invoice payload as the sale receipt's document. Each row changes the fixture's header and
    // lines and names the facts the document must show.
    void readsTheInvoice_data()
    {
        // Values are streamed in the order in which the columns are added, while QFETCH finds them
        // by name and type. Plain string literals are stored as QString, which suits the JSON
        // columns.
        QTest::addColumn<bool>("gift");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("facts");
        // Left empty, it tells the test to keep the two lines of the fixture. The text "[]" is not
        // empty and would replace them with an empty list.
        const QString sameLines;
        QTest::newRow("as stored") << false << "{}" << sameLines
                                   << QStringList{"number=INVJHB1Z001001", "kind=invoice",
                                                  "total=299.7",           "vat=39.09",
                                                  "customer=none",         "taxDetails=yes",
                                                  "lineTotals=2",          "payments=1",
                                                  "basePrice=89.9",        "cashier=Thandi Mokoena"};
        QTest::newRow("lay-by in lower case")
            << false << R"({"saleModeAtPost": "lay-by"})" << sameLines << QStringList{"kind=layby"};
        // An unrecognised sale mode falls back to an ordinary invoice and is not refused, unlike
        // an unrecognised payout type.
        QTest::newRow("an unknown sale mode")
            << false << R"({"saleModeAtPost": "LAYAWAY"})" << sameLines << QStringList{"kind=invoice"};
        // A customer number alone is enough to give the document a customer, whose display name is
        // then blank.
        QTest::newRow("a customer by number")
            << false << R"({"customerNo": "C0002"})" << sameLines << QStringList{"customer=", "customerNo=C0002"};
        // The flag wins over the details: with "0", sent as text, the name and number in the same
        // header are ignored.
        QTest::newRow("hascustomer 0 with names")
            << false << R"({"hasCustomer": "0", "customerName": "Karoo Outfitters", "customerNo": "C0002"})"
            << sameLines << QStringList{"customer=none"};
        // A masked value has three parts split by "|". The middle one supplies the initial, so
        // "xolani" becomes "X***", and the surname is joined to that.
        QTest::newRow("a masked first name")
            << false << R"({"customerFirstName": "H1|xolani|9f2c", "customerSurname": "Dube"})" << sameLines
            << QStringList{"firstName=X***", "customer=X*** Dube"};
        // With the third part missing, the mask cannot be read and the first name is left blank.
        // The display name is then "Dube", with no leading space, and the raw masked text never
        // shows.
        QTest::newRow("a masked name of two parts")
            << false << R"({"customerFirstName": "H1|x", "customerSurname": "Dube"})" << sameLines
            << QStringList{"firstName=", "customer=Dube"};
        // A passenger name that is present but null stays blank and does not borrow "Lerato" from
        // the customer. The document gets its duty-free part and, in this case, no tax details.
        QTest::newRow("a null passenger name over the customer's")
            << false << R"({"customerFirstName": "Lerato", "passengerFirstName": null, "flightNumber": "SA234"})"
            << sameLines << QStringList{"passengerFirstName=", "firstName=Lerato", "taxDetails=none"};
        // With no discount in the header, the lines supply it: "1.50" as text plus 2.00 as a
        // number gives 3.5. The header's entry is nulled so that it cannot answer first.
        QTest::newRow("stored line discounts add up")
            << false << R"({"discount": null})"
            << R"([{"description": "A", "quantity": 1, "price": 10, "lineDiscount": "1.50", "lineTotalAt": 10},
                   {"description": "B", "quantity": 1, "price": 10, "lineDiscount": 2.00, "lineTotalAt": 10}])"
            << QStringList{"discount=3.5"};
        // One line without a stored discount makes the sum unknown, so the result is "none" and
        // not a partial 1.5.
        QTest::newRow("one line without a stored discount")
            << false << "{}"
            << R"([{"description": "A", "quantity": 1, "price": 10, "lineDiscount": "1.50", "lineTotalAt": 10},
                   {"description": "B", "quantity": 1, "price": 10, "lineTotalAt": 10}])"
            << QStringList{"discount=none"};
        QTest::newRow("the header's discount")
            << false << R"({"discount": "4.25"})" << sameLines << QStringList{"discount=4.25"};
        // The base price is the unit price plus the line discount spread over the quantity: 10 + 1
        // / 3 = 10.333333333333, cut to twelve decimals. The unit price itself stays 10.
        QTest::newRow("a base price worked out from the discount")
            << false << "{}"
            << R"([{"description": "A", "quantity": 3, "price": 10, "lineDiscount": 1, "lineTotalAt": 30}])"
            << QStringList{"basePrice=10.333333333333", "unitPrice=10"};
        // Quantity 0 would mean dividing the discount by zero, so the base price falls back to the
        // unit price of 10.
        QTest::newRow("a base price of a line without quantity")
            << false << "{}"
            << R"([{"description": "A", "quantity": 0, "price": 10, "lineDiscount": 1, "lineTotalAt": 0}])"
            << QStringList{"basePrice=10"};
        // The double nearest to 2.675 lies slightly below it. Going through the shortest text that
        // identifies the double keeps the decimal at exactly 2.675, so later rounding to cents is
        // not pulled down.
        QTest::newRow("doubles as their shortest text")
            << false << R"({"vat": 2.675})"
            << R"([{"description": "A", "quantity": 1, "price": 2.675, "lineTotalAt": 2.68}])"
            << QStringList{"unitPrice=2.675", "vat=2.675"};
        // The part of a data URI up to the comma is dropped before decoding, so this row and the
        // plain Base64 one below end in the same bytes.
        QTest::newRow("a data URI logo") << false << R"({"branchLogo": "data:image/png;base64,TE9HTw=="})" << sameLines
                                         << QStringList{"logo=LOGO"};
        QTest::newRow("plain Base64 logo")
            << false << R"({"branchLogo": "TE9HTw=="})" << sameLines << QStringList{"logo=LOGO"};
        // A logo that cannot be decoded is left out and the receipt is still made; decoration must
        // not block a reprint.
        QTest::newRow("a logo that is not Base64") << false << R"({"branchLogo": "data:image/png;base64,not*base64!"})"
                                                   << sameLines << QStringList{"logo=none"};
        // When vatBranch is null, the rate decides: 0 means no and, in the next row, "15.00" means
        // yes. The rate itself is kept in both cases.
        QTest::newRow("vat 0 without vatbranch")
            << false << R"({"vat": 0, "vatBranch": null})" << sameLines << QStringList{"vatBranch=no", "vat=0"};
        QTest::newRow("vat 15.00 without vatbranch")
            << false << R"({"vat": "15.00", "vatBranch": null})" << sameLines << QStringList{"vatBranch=yes", "vat=15"};
        // Text with a decimal point does not count as a whole number, even if its value is whole.
        // The branch id then becomes 0 and the invoice is not refused.
        QTest::newRow("a branch id of 5.0")
            << false << R"({"branchId": "5.0"})" << sameLines << QStringList{"branchId=0"};
        // The "abc" total and price would be invalid on an invoice. Here they pass because a gift
        // note does not read money: prices and total are 0, and discount, VAT and line totals are
        // absent.
        QTest::newRow("a gift note ignores prices and payments")
            << true << R"({"giftNoteNo": "GN1", "totalAt": "abc", "vat": null, "vatBranch": null})"
            << R"([{"description": "A", "quantity": 2, "price": "abc"}])"
            << QStringList{"number=GN1", "total=0",     "vat=none",    "discount=none",   "lineTotals=none",
                           "payments=0", "unitPrice=0", "basePrice=0", "taxDetails=none", "vatBranch=no"};
    }

    void readsTheInvoice()
    {
        QFETCH(bool, gift);
        QFETCH(QString, header);
        QFETCH(QString, lines);
        QFETCH(QStringList, facts);
        ReprintPayload payload = invoicePayload();
        // The header is merged entry by entry, whereas lines are replaced as a whole list. A row
        // that gives lines must therefore give them complete.
        payload["header"] = merged(payload["header"], json(header));
        if (!lines.isEmpty()) payload["lines"] = json(lines);
        const ReceiptDocument document = ReceiptReprintPdfBuilder::receiptDocument(
            reprintJob(gift ? ReprintKind::giftInvoice : ReprintKind::invoice, payload), english());
        const QMap<QString, QString> seen = factsOf(document);
        for (const QString& fact : facts) {
            const QString name = fact.section(QLatin1Char('='), 0, 0);
            // Checked first because value() returns an empty string for an unknown name. A
            // misspelt name with an empty expected value, in the style of "customer=", would
            // otherwise pass.
            QVERIFY2(seen.contains(name), qPrintable(name));
            // The name is put back in front of the value so that a failure message says which fact
            // differed.
            QCOMPARE(name + QLatin1Char('=') + seen.value(name), fact);
        }
    }

    void refusesAnUnreadableInvoice_data()
    {
        // The kind travels as an int and is cast back in the test, so the enum needs no metatype
        // declaration of its own.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("lines");
        // The payload is the ordinary invoice fixture, so the job's kind is the only thing that
        // can cause the refusal.
        QTest::newRow("another kind") << int(ReprintKind::payout) << "{}" << QString();
        // A number made only of spaces counts as missing.
        QTest::newRow("no number") << int(ReprintKind::invoice) << R"({"invoiceNo": " "})" << QString();
        QTest::newRow("a date that is no date") << int(ReprintKind::invoice) << R"({"date": "yesterday"})" << QString();
        QTest::newRow("no total") << int(ReprintKind::invoice) << R"({"totalAt": null})" << QString();
        QTest::newRow("a change that is not a number")
            << int(ReprintKind::invoice) << R"({"change": "x"})" << QString();
        QTest::newRow("no lines") << int(ReprintKind::invoice) << "{}"
                                  << "[]";
        // A stored discount that cannot be read is refused, whereas a missing one merely leaves
        // the document without a discount.
        QTest::newRow("a line discount that is not a number")
            << int(ReprintKind::invoice) << "{}"
            << R"([{"description": "A", "quantity": 1, "price": 10, "lineDiscount": "x", "lineTotalAt": 10}])";
        // An invoice needs a total on its lines; the gift note in the table above is accepted
        // without one.
        QTest::newRow("a line without a total") << int(ReprintKind::invoice) << "{}"
                                                << R"([{"description": "A", "quantity": 1, "price": 10}])";
        // Gift notes skip the money but still need a quantity to print.
        QTest::newRow("a gift line without quantity") << int(ReprintKind::giftInvoice) << "{}"
                                                      << R"([{"description": "A"}])";
        QTest::newRow("lines that are no list") << int(ReprintKind::giftInvoice) << "{}"
                                                << R"({"description": "A"})";
    }

    void refusesAnUnreadableInvoice()
    {
        QFETCH(int, kind);
        QFETCH(QString, header);
        QFETCH(QString, lines);
        ReprintPayload payload = invoicePayload();
        payload["header"] = merged(payload["header"], json(header));
        if (!lines.isEmpty()) payload["lines"] = json(lines);
        const ReprintJob job = reprintJob(ReprintKind(kind), payload);
        QCOMPARE(outcomeOf([&job] { ReceiptReprintPdfBuilder::receiptDocument(job, english()); }),
                 QStringLiteral("invalidPayload"));
    }

    // The reprinted receipt carries the invoice number as a Code 128 a scanner reads.
    void theReprintedReceiptsBarcodeScans()
    {
        const ReprintPdf pdf =
            await(ReceiptReprintPdfBuilder::build(reprintJob(ReprintKind::invoice, invoicePayload()), english()));
        // Kept before the checks, because a failing QCOMPARE or QVERIFY returns from the test at
        // once and the page would not be there to look at.
        PdfInspection::keep(pdf.bytes, PdfInspection::artefactFolder(QStringLiteral("reprints")) +
                                           QStringLiteral("/invoice_reprint"));
        // The whole list is compared, so a second barcode on the page would fail the test just as
        // a missing one would.
        QCOMPARE(PdfInspection::barcodes(pdf.bytes), QStringList{QStringLiteral("CODE-128:INVJHB1Z001001")});
        QVERIFY(PdfInspection::flatText(pdf.bytes).contains(QStringLiteral("Travel wallet")));
        QVERIFY(pdf.format.heightMm >= 150);
    }

    // A reprinted debtor invoice says, in words, that its total went on the account: the caption
    // comes from the reprint labels, never the bare key.
    void aReprintedDebtorInvoiceSaysItWasChargedToTheAccount()
    {
        ReprintPayload payload = invoicePayload();
        payload["header"]["saleModeAtPost"] = "DRS";
        const ReprintPdf pdf = await(ReceiptReprintPdfBuilder::build(reprintJob(ReprintKind::invoice, payload), english()));
        const QString text = PdfInspection::flatText(pdf.bytes);
        QVERIFY2(text.contains(QStringLiteral("Charged to account")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("chargedToAccount")));
    }

    // The paper of a reprint says it is a copy; a document printed as an original does not.
    void aReprintedReceiptSaysItIsACopy_data()
    {
        QTest::addColumn<bool>("isCopy");
        QTest::newRow("copy") << true;
        QTest::newRow("original") << false;
    }

    void aReprintedReceiptSaysItIsACopy()
    {
        QFETCH(bool, isCopy);
        const ReprintPdf pdf =
            await(ReceiptReprintPdfBuilder::build(reprintJob(ReprintKind::invoice, invoicePayload(), 1, isCopy), english()));
        // One comparison covers both rows: the word must be there for a copy and must be absent
        // for an original.
        QCOMPARE(PdfInspection::text(pdf.bytes).contains(QStringLiteral("COPY")), isCopy);
    }

    // The payout header as the payout slip's document.
    void readsThePayout_data()
    {
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("as stored") << "{}"
                                   << "ok";
        // Zero is the lowest amount accepted; the next row, one cent below it, is refused.
        QTest::newRow("amount 0") << R"({"amount": 0})"
                                  << "ok";
        QTest::newRow("amount -0.01") << R"({"amount": -0.01})"
                                      << "invalidPayload";
        QTest::newRow("amount abc") << R"({"amount": "abc"})"
                                    << "invalidPayload";
        // The type is matched without regard to case but must be the exact word: "expenses" below
        // is refused and does not fall back to a default.
        QTest::newRow("type in lower case") << R"({"type": "expense"})"
                                            << "ok";
        QTest::newRow("type purchase") << R"({"type": "Purchase"})"
                                       << "ok";
        QTest::newRow("a plural type") << R"({"type": "expenses"})"
                                       << "invalidPayload";
        QTest::newRow("no payout number") << R"({"payOutNo": ""})"
                                          << "invalidPayload";
        QTest::newRow("no shift number") << R"({"shiftNo": null})"
                                         << "invalidPayload";
        QTest::newRow("a terminal that is no number") << R"({"terminalNo": "T1"})"
                                                      << "invalidPayload";
        QTest::newRow("a date that is no date") << R"({"date": "13/12/2026"})"
                                                << "invalidPayload";
        // A print time that is present but unreadable is refused. Only a missing one falls back to
        // the payout's date.
        QTest::newRow("a print time that is no date") << R"({"printTime": "soon"})"
                                                      << "invalidPayload";
    }

    void readsThePayout()
    {
        QFETCH(QString, changes);
        QFETCH(QString, outcome);
        const ReprintPayload header = merged(payoutPayload()["header"], json(changes));
        QCOMPARE(outcomeOf([&header] { payoutDocument(header); }), outcome);
        // The slip renders whatever the check let through.
        if (outcome == QLatin1String("ok")) {
            // The payload is rebuilt with nothing but the header, which shows that a payout slip
            // needs no other part.
            const ReprintPdf pdf = await(ShiftReprintPdfBuilder::build(
                reprintJob(ReprintKind::payout, ReprintPayload{{"header", header}}), english()));
            QCOMPARE(pdf.format, ShiftSlipPdfBuilder::payoutFormat());
        }
    }

    void fillsThePayoutSlip()
    {
        PayoutSlipDocument document = payoutDocument(payoutPayload()["header"]);
        QCOMPARE(document.payout.payoutNo, QStringLiteral("PORB000031"));
        QCOMPARE(document.payout.amount, *Decimal::parse("125.5"));
        QCOMPARE(document.payout.type, PayoutType::expense);
        QCOMPARE(document.shift.shiftNo, QStringLiteral("7"));
        QCOMPARE(document.shift.terminalNo, qint64(1));
        QCOMPARE(document.terminal.branchName, QStringLiteral("Rosebank"));
        // A blank cashier prints the employee's names; without a print time, the payout's date.
        QCOMPARE(document.employee.displayName, QStringLiteral("Thandi Mokoena"));
        QCOMPARE(document.printedAt, QDateTime(QDate(2026, 12, 13), QTime(11, 20)));
        QCOMPARE(document.supplier, QStringLiteral("Corner Cafe"));

        // The amount is the double's shortest text, exactly: 2.675 stays 2.675 and prints 2.68.
        ReprintPayload header = payoutPayload()["header"];
        header["amount"] = 2.675;
        // A null and a blank name both count as absent, so the display name must come out empty
        // and not as a lone space.
        header["employeeFirstName"] = nullptr;
        header["employeeSurname"] = " ";
        // A print time of its own takes precedence over the payout's date, which was used in the
        // first half of this test.
        header["printTime"] = "2026-12-14T08:00:00";
        document = payoutDocument(header);
        QCOMPARE(document.payout.amount, *Decimal::parse("2.675"));
        // The half cent rounds up. An amount taken from the double's binary value would sit just
        // under 2.675 and print 2.67.
        QCOMPARE(document.payout.amount.toFixed(2), std::string("2.68"));
        QCOMPARE(document.employee.displayName, QString());
        QCOMPARE(document.printedAt, QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
        const QString printed = PdfInspection::flatText(ShiftSlipPdfBuilder::buildPayout(document).bytes);
        // The leading space makes sure that the amount stands alone and is not the tail of a
        // longer number such as 12.68.
        QVERIFY2(printed.contains(QStringLiteral(" 2.68")), qPrintable(printed));
    }

    void readsTheShiftClose_data()
    {
        QTest::addColumn<QString>("changes");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("as stored") << "{}" << 1 << "ok";
        // Two limits in one row: an end without a time of day is accepted, and so is the highest
        // number of copies, 5.
        QTest::newRow("an end date alone") << R"({"endDateTime": "2026-12-13"})" << 5 << "ok";
        QTest::newRow("a blank end") << R"({"endDateTime": " "})" << 1 << "invalidPayload";
        QTest::newRow("no shift number") << R"({"shiftNo": ""})" << 1 << "invalidPayload";
        // 0 and 6 are the first values outside the accepted range of 1 to 5 copies.
        QTest::newRow("copies 0") << "{}" << 0 << "invalidPayload";
        QTest::newRow("copies 6") << "{}" << 6 << "invalidPayload";
    }

    void readsTheShiftClose()
    {
        QFETCH(QString, changes);
        QFETCH(int, copies);
        QFETCH(QString, outcome);
        ReprintPayload payload = shiftClosePayload();
        payload["header"] = merged(payload["header"], json(changes));
        // reprintOutcome is given what build returns, while outcomeOf is given a callable to run;
        // both yield the same words for the outcome column.
        QCOMPARE(reprintOutcome(
                     ShiftReprintPdfBuilder::build(reprintJob(ReprintKind::shiftClose, payload, copies), english())),
                 outcome);
    }

    // The shift adapter hands the payload on with its keys as written; the shift slip prints it.
    void theShiftCloseSlipPrintsThePayload()
    {
        const ReprintPdf pdf =
            await(ShiftReprintPdfBuilder::build(reprintJob(ReprintKind::shiftClose, shiftClosePayload()), english()));
        QCOMPARE(pdf.format, ShiftSlipPdfBuilder::shiftCloseFormat());
        const QString text = PdfInspection::flatText(pdf.bytes);
        QVERIFY2(text.contains(QStringLiteral("15230.50")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Pieter van Wyk")));
        QCOMPARE(outcomeOf([] {
                     // The await stays inside the lambda so that a refusal raised while waiting is
                     // also caught. The payload is a proper shift close, which leaves the kind as
                     // the only cause.
                     await(ShiftReprintPdfBuilder::build(reprintJob(ReprintKind::ibt, shiftClosePayload()), english()));
                 }),
                 QStringLiteral("invalidPayload"));
    }

    void readsTheTransfer_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("numbers"); // line numbers and tags, "line:tag" per line
        // The second line of the fixture carries tag 14 and the first has none, shown as "-".
        QTest::newRow("as stored") << "{}" << QString() << "ok"
                                   << "1:- 2:14";
        // A null line count switches off the count check. Lines with no number, or with -1, are
        // numbered by position, and a tag of 0 counts as no tag. The third line shows that a
        // description without an EAN is enough.
        QTest::newRow("lines numbered by position")
            << R"({"lineCount": null})"
            << R"([{"ean": "1", "quantity": 1}, {"ean": "2", "quantity": 2, "rfidTagId": 0},
                   {"description": "C", "quantity": "0.5", "line": -1}])"
            << "ok"
            << "1:- 2:- 3:-";
        // The line count is set to 1 to match the list, so the refusal comes from the line number
        // and not from the count. Text is refused here, although -1 above is replaced by the
        // position.
        QTest::newRow("a line of x") << R"({"lineCount": 1})"
                                     << R"([{"ean": "1", "quantity": 1, "line": "x"}])"
                                     << "invalidPayload" << QString();
        QTest::newRow("line count 3 with 2 lines")
            << R"({"lineCount": 3})" << QString() << "invalidPayload" << QString();
        QTest::newRow("line count that is no number")
            << R"({"lineCount": "two"})" << QString() << "invalidPayload" << QString();
        QTest::newRow("a tag of abc") << R"({"lineCount": 1})"
                                      << R"([{"ean": "1", "quantity": 1, "rfidTagId": "abc"}])"
                                      << "invalidPayload" << QString();
        QTest::newRow("a line with neither description nor EAN") << R"({"lineCount": 1})"
                                                                 << R"([{"quantity": 1}])"
                                                                 << "invalidPayload" << QString();
        QTest::newRow("a quantity that is no number") << R"({"lineCount": 1})"
                                                      << R"([{"ean": "1", "quantity": "x"}])"
                                                      << "invalidPayload" << QString();
        // The count of 0 agrees with the empty list, so what is refused is a transfer without
        // lines.
        QTest::newRow("no lines") << R"({"lineCount": 0})"
                                  << "[]"
                                  << "invalidPayload" << QString();
        QTest::newRow("no number") << R"({"ibtNo": ""})" << QString() << "invalidPayload" << QString();
        QTest::newRow("no date") << R"({"date": null})" << QString() << "invalidPayload" << QString();
    }

    void readsTheTransfer()
    {
        QFETCH(QString, header);
        QFETCH(QString, lines);
        QFETCH(QString, outcome);
        QFETCH(QString, numbers);
        ReprintPayload payload = ibtPayload();
        payload["header"] = merged(payload["header"], json(header));
        if (!lines.isEmpty()) payload["lines"] = json(lines);
        // Declared outside the lambda because outcomeOf drops the result of the call; the lambda
        // fills it by reference.
        IbtSlipDocument document;
        QCOMPARE(outcomeOf([&] {
                     document = IbtReprintPdfBuilder::buildDocument(reprintJob(ReprintKind::ibt, payload), english());
                 }),
                 outcome);
        // After a refusal the document is still in its default state, so there is nothing to
        // compare and the row's numbers column stays empty.
        if (outcome != QLatin1String("ok")) return;
        QStringList seen;
        for (const IbtLine& line : document.record.lines)
            seen.append(QStringLiteral("%1:%2").arg(line.line).arg(line.rfidTagId ? QString::number(*line.rfidTagId)
                                                                                  : QStringLiteral("-")));
        QCOMPARE(seen.join(QLatin1Char(' ')), numbers);
        // A reprint carries no money, no branch ids and is never confirmed.
        QCOMPARE(document.record.lineCount, qint64(document.record.lines.size()));
        QVERIFY(!document.record.confirmed);
        QCOMPARE(document.record.branchFromId, qint64(0));
        QCOMPARE(document.record.totalAt, Decimal());
        for (const IbtLine& line : document.record.lines)
            QCOMPARE(line.totalAt, Decimal());
    }

    // Captions come from the label map; where it has none, the transfer slip speaks English.
    void theTransferSlipsCaptions()
    {
        // The same job is used with each label map, so any difference in the captions comes from
        // the labels alone.
        const ReprintJob job = reprintJob(ReprintKind::ibt, ibtPayload());
        QCOMPARE(IbtReprintPdfBuilder::buildDocument(job, ReprintLabels()).labels.ibtSlipTitle,
                 QStringLiteral("INTER-BRANCH TRANSFER"));
        QCOMPARE(IbtReprintPdfBuilder::buildDocument(job, ReprintLabels()).labels.ibtReceivedBy,
                 QStringLiteral("Received by"));
        // A map that does have the caption wins over the English fallback.
        QCOMPARE(IbtReprintPdfBuilder::buildDocument(job, reprintLabels(AppLocalizationsEs())).labels.ibtSlipTitle,
                 QStringLiteral("TRANSFERENCIA ENTRE SUCURSALES"));
        const IbtSlipDocument document = IbtReprintPdfBuilder::buildDocument(job, english());
        QCOMPARE(document.record.branchToName, QStringLiteral("O.R. Tambo Duty Free"));
        QCOMPARE(document.record.reference, QStringLiteral("Festive top-up"));
        QCOMPARE(document.labels.reference, QStringLiteral("Reference"));
        // A payout job is refused for its kind even though the payload is a valid transfer, and
        // the empty label map plays no part in that.
        QCOMPARE(
            outcomeOf([] { IbtReprintPdfBuilder::buildDocument(reprintJob(ReprintKind::payout, ibtPayload()), {}); }),
            QStringLiteral("invalidPayload"));
    }
};

// Supplies main(), which creates the application object before the tests run. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestReprintAdapters)
#include "tst_reprint_adapters.moc"
