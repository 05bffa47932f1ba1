/*
 * Renders lay-by and debtor payment slips from JSON payloads and reads the finished PDF back to
 * check page size, text, title and barcode. Two helpers build a valid payload of each kind; a test
 * changes one detail, wraps the payload in a job and passes it to render, which waits for the
 * builder. Payloads the builder cannot print must end in a ReprintException with invalidPayload.
 * The payloads mix numbers with numeric text and vary the case of their keys on purpose, because
 * the builder is expected to read both.
 */
#include "features/reprints/data/payment_reprint_pdf_builder.h"
#include "features/reprints/domain/reprint_labels.h"
#include "l10n/app_localizations.h"
#include "payment_documents_fixture.h"
#include "support/await.h"

#include <QtTest>

using namespace valtora;
using valtora::test::PdfInspection;
using Json = nlohmann::ordered_json;

// Lets a ReprintJob be a column of a test table. It has to stand outside any namespace and before
// the first addColumn that uses the type.
Q_DECLARE_METATYPE(valtora::ReprintJob)

namespace {

// A debtor slip as the local source writes it: the number and the three balances, nothing else.
Json debtorSlip()
{
    // The amount paid is the text "40" and the balances are numbers, so each use of this slip
    // covers both ways of writing an amount.
    return Json{
        {"header", {{"receiptNo", "DPRB000009"}, {"openingBalance", 100}, {"amountPaid", "40"}, {"newBalance", 60}}}};
}

// A lay-by slip with 5 header rows (VAT number, shift, terminal, date, cashier), 2 customer rows,
// 3 lines and 1 payment.
Json laybySlip()
{
    Json lines = Json::array();
    for (int i = 1; i <= 3; ++i)
        lines.push_back(Json{{"description", "Item"}, {"quantity", i}});
    // The key is Header with a capital, while the debtor slip has header. The payment and invoice
    // numbers are equal on purpose, and the payment's reference is a single blank, which must
    // count as no reference.
    return Json{{"Header",
                 {{"PaymentNo", "LBPRB000005"},
                  {"invoiceNo", "LBPRB000005"},
                  {"branchName", "Rosebank"},
                  {"branchAddress", "Oxford Road"},
                  {"companyVatNo", "4000000001"},
                  {"shiftNo", "7"},
                  {"terminalNo", 1},
                  {"date", "2024-06-10T09:30:00Z"},
                  {"employeeFirstName", "Thandi"},
                  {"employeeSurname", "Mokoena"},
                  {"customerName", "Lindiwe Nkosi"},
                  {"customerNo", "C0001"},
                  {"amountPaid", 50},
                  {"totalPaid", "150.5"},
                  {"remainingBalance", "12.5"}}},
                {"lines", lines},
                {"payments", Json::array({Json{{"description", "Cash"}, {"amount", 50}, {"reference", " "}}})}};
}

// Takes the payload by value, so each caller's JSON stays as it was and can be changed again for
// another row. The job asks for one copy in slip format.
ReprintJob job(Json payload, ReprintKind kind = ReprintKind::laybyPayment, bool isCopy = false)
{
    return ReprintJob{kind, std::move(payload), 1, ReprintFormat::slip, isCopy};
}

// Waits for the build to finish. A failure comes out of this call as an exception, which the
// refusal test depends on.
ReprintPdf render(const ReprintJob& printJob, const ReprintLabels& labels = reprintLabels(AppLocalizationsEn()))
{
    return valtora::test::await(PaymentReprintPdfBuilder::build(printJob, labels));
}

} // namespace

class TestPaymentReprintPdf : public QObject {
    Q_OBJECT

private slots:
    void pageHeightFollowsTheContent_data()
    {
        QTest::addColumn<ReprintJob>("printJob");
        QTest::addColumn<int>("heightMm");
        QTest::addColumn<int>("pages");
        // 179 mm is the height to compare with the last row, which adds one branch text to this
        // same slip.
        QTest::newRow("5 header rows, 2 customer rows, 3 lines, 1 payment") << job(laybySlip()) << 179 << 1;
        QTest::newRow("nearly empty") << job(debtorSlip(), ReprintKind::debtorPayment) << 150 << 1;
        Json huge = debtorSlip();
        for (int i = 1; i <= 200; ++i) {
            // The slip has no allocations yet: the first access creates a null value, and
            // push_back turns it into a list.
            huge["allocations"].push_back(
                Json{{"invoiceNo", QStringLiteral("INV%1").arg(i).toStdString()}, {"amountAllocated", 1}});
        }
        // 200 allocations do not fit on one page: the page is 600 mm tall and the rest goes onto a
        // second page of the same size.
        QTest::newRow("huge") << job(huge, ReprintKind::debtorPayment) << 600 << 2;
        Json branchTexts = laybySlip();
        // Moves the header to the lower-case key, which shows that either spelling is read. The
        // old key is erased so that the payload has one header.
        branchTexts["header"] = branchTexts["Header"];
        branchTexts.erase("Header");
        branchTexts["header"]["branchMessage"] = "Thank you";
        branchTexts["header"]["branchCondition"] = "  ";
        // The message adds 12 mm, from 179 to 191. The condition holds only blanks and must take
        // no space.
        QTest::newRow("one branch text") << job(branchTexts) << 191 << 1;
    }

    void pageHeightFollowsTheContent()
    {
        QFETCH(ReprintJob, printJob);
        QFETCH(int, heightMm);
        QFETCH(int, pages);
        const ReprintPdf pdf = render(printJob);
        // Checks the format handed to the print service side; the sizes read below check that the
        // PDF itself agrees with it.
        QCOMPARE(pdf.format, PageFormat::millimetres(76, heightMm, 2));
        const auto sizes = PdfInspection::pageSizes(pdf.bytes);
        QCOMPARE(sizes.size(), pages);
        for (const QSizeF& size : sizes) {
            // PDF sizes are in points of 1/72 inch, so 179 mm is about 507.4 pt. The small
            // tolerance allows for rounding in the written file.
            QVERIFY2(qAbs(size.height() - heightMm * PageFormat::pointsPerMillimetre) < 0.01 &&
                         qAbs(size.width() - 76 * PageFormat::pointsPerMillimetre) < 0.01,
                     qPrintable(QStringLiteral("%1 x %2 pt").arg(size.width()).arg(size.height())));
        }
        // A continuation page opens with the heading again.
        const QStringList texts = valtora::test::pageTexts(pdf.bytes);
        // The words "payment receipt" occur in the headings of both kinds, so one check serves
        // every row.
        for (const QString& text : texts) {
            QVERIFY2(text.contains(QLatin1String("payment receipt")), qPrintable(text));
        }
    }

    void printsTheLaybySlip()
    {
        const QString text = PdfInspection::text(render(job(laybySlip())).bytes);
        // Collapsing line breaks and runs of blanks lets a label and its value be matched as one
        // phrase. The unflattened text is kept for the check that needs a single line.
        const QString flat = text.simplified();
        // Numbered by the payment number, which is not repeated as a row; the invoice number is.
        QVERIFY2(flat.contains(QLatin1String("Ref no. LBPRB000005")), qPrintable(text));
        // Both numbers have the same value in this slip, and neither label may appear beside the
        // reference number.
        QVERIFY2(!flat.contains(QLatin1String("Payment no.")) && !flat.contains(QLatin1String("Invoice no.")),
                 qPrintable(text));
        QVERIFY2(flat.contains(QLatin1String("Cashier Thandi Mokoena")), qPrintable(text));
        QVERIFY2(flat.contains(QLatin1String("Customer Lindiwe Nkosi")), qPrintable(text));
        // The label takes one part of the width and wraps; the balance given as the text 12.5 prints as 12.50.
        QCOMPARE(valtora::test::lineWith(text, QStringLiteral("Remaining")), QStringLiteral("Remaining 12.50"));
        // The text "150.5" and, below it, the number 50 both come out with two decimals.
        QVERIFY2(flat.contains(QLatin1String("Total paid 150.50")), qPrintable(text));
        QVERIFY2(flat.contains(QLatin1String("Cash 50.00")), qPrintable(text));
        QVERIFY2(!flat.contains(QLatin1String("Reference")), "a blank reference has a row");
        QVERIFY2(flat.contains(QLatin1String("Lay-by payment receipt")) && !flat.contains(QLatin1String("COPY")),
                 qPrintable(text));
        // A first print is titled Payment Receipt and its number; a copy is titled COPY and its
        // number, as the next test checks.
        QCOMPARE(PdfInspection::info(render(job(laybySlip())).bytes).value(QStringLiteral("Title")),
                 QStringLiteral("Payment Receipt LBPRB000005"));
    }

    void numbersALaybySlipByItsInvoiceWithoutAPaymentNumber()
    {
        Json payload = laybySlip();
        // The key is removed altogether, which makes the invoice number take its place. A payment
        // number that is present but blank is refused instead, as one of the refusal rows shows.
        payload["Header"].erase("PaymentNo");
        payload["Header"]["invoiceNo"] = "INVRB0000201";
        const ReprintPdf pdf = render(job(payload, ReprintKind::laybyPayment, true));
        const QString flat = PdfInspection::text(pdf.bytes).simplified();
        QVERIFY2(flat.contains(QLatin1String("Ref no. INVRB0000201")) && !flat.contains(QLatin1String("Invoice no.")),
                 qPrintable(flat));
        QVERIFY2(flat.contains(QLatin1String("COPY")), qPrintable(flat));
        QCOMPARE(PdfInspection::info(pdf.bytes).value(QStringLiteral("Title")), QStringLiteral("COPY INVRB0000201"));
    }

    void printsTheDebtorSlipWithItsAllocations()
    {
        Json payload = debtorSlip();
        // The header now holds openingBalance 100 and, after it, the same key in capitals with
        // 12.5. Expecting 12.50 means that case is ignored and the later entry wins; the JSON type
        // keeps insertion order, so the order is certain.
        payload["header"]["OPENINGBALANCE"] = "12.5";
        // Given as text, 2.675 must round to 2.68. Passing it through a binary double, which lies
        // just under 2.675, could give 2.67.
        payload["allocations"] = Json::array({Json{{"invoiceNo", "INVRB0000201"}, {"amountAllocated", "2.675"}}});
        const QString flat = PdfInspection::text(render(job(payload, ReprintKind::debtorPayment)).bytes).simplified();
        QVERIFY2(flat.contains(QLatin1String("Debtor payment receipt")), qPrintable(flat));
        QVERIFY2(flat.contains(QLatin1String("Opening balance 12.50 Amount paid 40.00 New balance 60.00")),
                 qPrintable(flat));
        QVERIFY2(flat.contains(QLatin1String("Allocations INVRB0000201 2.68")), qPrintable(flat));
    }

    void barcodeDecodesToTheNumber()
    {
        const QByteArray pdf = render(job(debtorSlip(), ReprintKind::debtorPayment)).bytes;
        // The barcode is decoded from the page, so this proves it can be scanned and holds the
        // full number with nothing added.
        QCOMPARE(PdfInspection::barcodes(pdf), QStringList{QStringLiteral("CODE-128:DPRB000009")});
    }

    void aNumberOutsidePrintableAsciiHasNoBarcode()
    {
        Json payload = debtorSlip();
        // The Ñ makes the number unfit for the barcode but not for the slip: the number must still
        // print as text, and only the barcode is left out.
        payload["header"]["receiptNo"] = "DPRB-Ñ0009";
        const QByteArray pdf = render(job(payload, ReprintKind::debtorPayment)).bytes;
        QVERIFY(PdfInspection::text(pdf).contains(QStringLiteral("DPRB-Ñ0009")));
        QCOMPARE(PdfInspection::barcodes(pdf), QStringList());
    }

    void printsDatesAsWrittenUnderAnyZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("India") << QByteArray("Asia/Kolkata");
        QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
    }

    void printsDatesAsWrittenUnderAnyZone()
    {
        QFETCH(QByteArray, zone);
        // A named object lasts until the row ends. Without a name it would be destroyed at once,
        // before the slip is rendered.
        const valtora::test::ZoneScope scope(zone);
        Json payload = laybySlip();
        payload["Header"]["printTime"] = "2024-06-10 23:45";
        const QString flat = PdfInspection::text(render(job(payload)).bytes).simplified();
        // The payload says 09:30 with a Z for UTC. Converted to local time it would print 15:00 in
        // India and 02:30 in Los Angeles, so 09:30 in every row shows that no conversion takes
        // place.
        QVERIFY2(flat.contains(QLatin1String("Date 2024-06-10 09:30")), qPrintable(flat));
        QVERIFY2(flat.contains(QLatin1String("Printed 2024-06-10 23:45")), qPrintable(flat));
    }

    // Each row starts from a slip that prints and spoils one thing, so the refusal can only come
    // from that one change.
    void refusesSlipsItCannotPrint_data()
    {
        QTest::addColumn<ReprintJob>("printJob");
        Json blankPayment = laybySlip();
        // The invoice number is still there, but a blank payment number does not fall back to it.
        blankPayment["Header"]["PaymentNo"] = "  ";
        QTest::newRow("blank paymentNo") << job(blankPayment);
        Json noReceipt = debtorSlip();
        noReceipt["header"].erase("receiptNo");
        QTest::newRow("debtor slip without receiptNo") << job(noReceipt, ReprintKind::debtorPayment);
        Json badBalance = debtorSlip();
        badBalance["header"]["newBalance"] = "sixty";
        QTest::newRow("balance not numeric") << job(badBalance, ReprintKind::debtorPayment);
        Json nullBalance = debtorSlip();
        // A null balance is refused and not printed as 0.00.
        nullBalance["header"]["openingBalance"] = nullptr;
        QTest::newRow("balance null") << job(nullBalance, ReprintKind::debtorPayment);
        Json badAllocation = debtorSlip();
        badAllocation["allocations"] = Json::array({Json{{"invoiceNo", "X"}}});
        QTest::newRow("allocation without amount") << job(badAllocation, ReprintKind::debtorPayment);
        Json badPayment = laybySlip();
        badPayment["payments"][0]["amount"] = "abc";
        QTest::newRow("payment amount not numeric") << job(badPayment);
        Json badLines = laybySlip();
        badLines["lines"] = "none";
        QTest::newRow("lines not a list") << job(badLines);
        Json badDate = laybySlip();
        badDate["Header"]["date"] = "yesterday";
        QTest::newRow("date holding a word") << job(badDate);
        Json noHeader = laybySlip();
        // Only the capitalised key was there, so no header of either spelling is left.
        noHeader.erase("Header");
        QTest::newRow("no header") << job(noHeader);
        ReprintJob invoice = job(laybySlip());
        // The payload stays valid and only the kind changes: this builder takes payment slips and
        // must turn an invoice away.
        invoice.kind = ReprintKind::invoice;
        QTest::newRow("another kind") << invoice;
        ReprintJob six = job(laybySlip());
        // The reprint source for card refunds cuts a request to five copies; here a job asking for
        // six is refused outright.
        six.copies = 6;
        QTest::newRow("six copies") << six;
    }

    void refusesSlipsItCannotPrint()
    {
        QFETCH(ReprintJob, printJob);
        try {
            render(printJob);
            // Reached only when nothing was thrown. QFAIL records the failure and returns, so the
            // handler below does not run for it.
            QFAIL("the slip was rendered");
        } catch (const ReprintException& failure) {
            // Only this exception type is caught. Any other escapes and fails the row, so a crash
            // in the JSON reading cannot pass as a refusal.
            QCOMPARE(failure.failure(), ReprintFailure::invalidPayload);
        }
    }

    void keepsPicturesInBothLanguages()
    {
        const QString folder = PdfInspection::artefactFolder(QStringLiteral("reprint-documents"));
        // The plain debtor slip is filled out with a branch, a customer, an allocation and a
        // payment, so that the picture shows those sections too.
        Json debtor = debtorSlip();
        debtor["header"]["branchName"] = "Rosebank";
        debtor["header"]["customerName"] = "Karoo Outfitters";
        debtor["allocations"] = Json::array({Json{{"invoiceNo", "INVRB0000201"}, {"amountAllocated", 40}}});
        debtor["payments"] = Json::array({Json{{"description", "Card"}, {"amount", 40}, {"reference", "AUTH1"}}});
        // Both slips are rendered as copies in each language, and the language code ends the file
        // name, so the four pictures stay apart.
        for (const auto& [name, labels] : {std::pair{QStringLiteral("en"), reprintLabels(AppLocalizationsEn())},
                                           std::pair{QStringLiteral("es"), reprintLabels(AppLocalizationsEs())}}) {
            PdfInspection::keep(render(job(laybySlip(), ReprintKind::laybyPayment, true), labels).bytes,
                                folder + QStringLiteral("/layby_payment_slip_") + name);
            PdfInspection::keep(render(job(debtor, ReprintKind::debtorPayment, true), labels).bytes,
                                folder + QStringLiteral("/debtor_payment_slip_") + name);
        }
        // The Spanish debtor slip is the last one written, and the .png ending shows that a
        // picture is kept under the given name.
        QVERIFY(QFile::exists(folder + QStringLiteral("/debtor_payment_slip_es.png")));
    }
};

// Runs the slots of the class above; the meta-object code included next is needed because the
// class is declared in this .cpp file.
QTEST_MAIN(TestPaymentReprintPdf)
#include "tst_payment_reprint_pdf.moc"
