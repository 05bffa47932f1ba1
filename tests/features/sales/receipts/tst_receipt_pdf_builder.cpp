/*
 * Builds receipts and credit note slips as PDF bytes and inspects the result: page size, text,
 * barcodes, fonts and document information. Each test takes a sample document, changes what it
 * needs, passes it through a builder and reads the output back with PdfInspection. Rows are
 * checked as a caption followed by a value on one line of the extracted text, which ties a figure
 * to its caption without fixing its exact position. The page height is estimated from the content
 * before drawing, so the height tests and the page count tests belong together. The last test
 * keeps rendered copies for viewing by eye.
 */
#include "core/printing/pdf_inspection.h"
#include "core/printing/roll_edges.h"
#include "features/sales/data/receipts/credit_note_pdf_builder.h"
#include "features/sales/data/receipts/receipt_pdf_builder.h"
#include "features/sales/domain/receipts/receipt_computations.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "l10n/app_localizations.h"
#include "receipt_samples.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

using namespace valtora;
using valtora::test::dec;
using valtora::test::PdfInspection;

namespace {

ReceiptLabels english()
{
    return receiptLabels(AppLocalizationsEn());
}

ReceiptLabels spanish()
{
    return receiptLabels(AppLocalizationsEs());
}

// Whether a line of the text shows `label` and, further right on the same line, `value` as
// whole words (runs of blanks count as one).
bool showsRow(const QString& text, const QString& label, const QString& value)
{
    // The value is escaped because texts such as "+230 208 1122" and "A*** S***" hold characters
    // with a meaning in patterns. It must stand between blanks or line ends, so looking for "2"
    // does not match "2.5".
    const QRegularExpression after(QStringLiteral("(^|\\s)") + QRegularExpression::escape(value) +
                                   QStringLiteral("(\\s|$)"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Collapsing blanks lets a value span several columns, as in "20.00 2 200.00", however
        // wide the gaps between them are.
        const QString flat = line.simplified();
        const qsizetype at = flat.indexOf(label);
        // Only the text after the first occurrence of the caption is searched, so a value standing
        // to its left does not count.
        if (at >= 0 && after.match(flat.mid(at + label.size())).hasMatch()) return true;
    }
    return false;
}

// Makes a real PNG in memory, so that the logo tests need no image file. QBuffer writes straight
// into the byte array, which must therefore be declared before it and outlive it.
QByteArray pngLogo()
{
    QImage logo(240, 80, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// This is a macro and not a function so that a failure is reported at the calling line and ends
// the test itself; QVERIFY2 returns only from the function it stands in. The message includes the
// whole extracted text.
#define QVERIFY_ROW(text, label, value)                                                                                \
    QVERIFY2(showsRow(text, label, value),                                                                             \
             qPrintable(QStringLiteral("no row \"%1 ... %2\" in:\n%3").arg(label, value, text)))

// Allows the enum to be a column of the test tables. The macro has to stand at global scope with
// the fully qualified name.
Q_DECLARE_METATYPE(valtora::LocalTransactionKind)

class TestReceiptPdfBuilder : public QObject {
    Q_OBJECT

private slots:
    // The invoice, quotation and lay-by rows share the same three lines and two tenders, so they
    // have the same height; the kind decides only the roll width and side margin, and the gift
    // flag selects the shorter layout.
    void pageFormat_data()
    {
        QTest::addColumn<LocalTransactionKind>("kind");
        QTest::addColumn<bool>("gift");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("sideMargin");
        QTest::addColumn<qreal>("height");
        // 139 + 3 lines x 15 + 2 payments x 5
        QTest::newRow("invoice") << LocalTransactionKind::invoice << false << 72.0 << 0.0 << 194.0;
        // 102 + 3 x 10 = 132, raised to the 150 mm minimum
        QTest::newRow("gift receipt") << LocalTransactionKind::invoice << true << 72.0 << 0.0 << 150.0;
        QTest::newRow("debtor invoice") << LocalTransactionKind::debtor << false << 72.0 << 0.0 << 194.0;
        QTest::newRow("quotation") << LocalTransactionKind::quotation << false << 76.0 << 2.0 << 194.0;
        QTest::newRow("lay-by") << LocalTransactionKind::layby << false << 76.0 << 2.0 << 194.0;
    }

    void pageFormat()
    {
        QFETCH(LocalTransactionKind, kind);
        QFETCH(bool, gift);
        QFETCH(qreal, width);
        QFETCH(qreal, sideMargin);
        QFETCH(qreal, height);
        ReceiptDocument document = test::sampleInvoice(english());
        document.transaction.kind = kind;
        const PageFormat format = ReceiptPdfBuilder::pageFormat(document, gift);
        QCOMPARE(format, PageFormat::roll(width, height, sideMargin));

        // The built file must agree with the calculated format, and a single page shows that the
        // estimated height was enough for the content.
        const auto sizes = PdfInspection::pageSizes(ReceiptPdfBuilder::build(document, gift));
        QCOMPARE(sizes.size(), 1);
        // PDF sizes are in points, 72 to the inch of 25.4 mm, so 72 mm is about 204.09 points. The
        // tolerance of 0.6 leaves room for rounding to whole points.
        QVERIFY(qAbs(sizes.first().width() - width * 72 / 25.4) < 0.6);
        QVERIFY(qAbs(sizes.first().height() - height * 72 / 25.4) < 0.6);
    }

    // A quotation and a lay-by print on the wide roll: their right-aligned figures keep as clear of
    // its right edge as the captions do of the left, or the printer cuts their last digit.
    void wideRollDocumentsKeepClearOfItsEdges_data()
    {
        QTest::addColumn<LocalTransactionKind>("kind");
        QTest::newRow("quotation") << LocalTransactionKind::quotation;
        QTest::newRow("lay-by") << LocalTransactionKind::layby;
    }

    void wideRollDocumentsKeepClearOfItsEdges()
    {
        QFETCH(LocalTransactionKind, kind);
        ReceiptDocument document = test::sampleFullInvoice(english());
        document.transaction.kind = kind;
        // The helper returns a description of what it found, which doubles as the failure message;
        // an empty text means that nothing crossed the edges.
        const QString past = test::textPastTheRollsEdges(ReceiptPdfBuilder::build(document), 2);
        QVERIFY2(past.isEmpty(), qPrintable(past));
    }

    // Each optional row adds 4 mm: three contact rows make 12 and six customer rows make 24. The
    // test then swaps and adds particulars step by step, and each step builds on the document left
    // by the one before.
    void heightCountsEveryParticular()
    {
        ReceiptDocument document = test::sampleFullInvoice(english());
        // 194 + phone, e-mail, site (12) + customer rows: number, name, address, e-mail, cell,
        // passport (24) + message and terms (24)
        QCOMPARE(ReceiptPdfBuilder::estimatedHeightMm(document), 194 + 12 + 24 + 24);
        // The phone stands in for the cleared cell, so there is still one row for it and the
        // height stays the same.
        document.customer->phone = QStringLiteral("5551234");
        document.customer->cell.clear();
        QCOMPARE(ReceiptPdfBuilder::estimatedHeightMm(document), 194 + 12 + 24 + 24);
        // The surname is left empty, which leaves eight filled fields and a heading. The
        // customer's block drops from 24 to 20 at the same time because its passport row goes.
        document.dutyFree = ReceiptDutyFreeDetails{QStringLiteral("Ana"), QString(),
                                                   QStringLiteral("P1"),  QStringLiteral("Y"),
                                                   QStringLiteral("F"),   QStringLiteral("1A"),
                                                   QStringLiteral("MAD"), QStringLiteral("MK1"),
                                                   QStringLiteral("MK")};
        // The passenger's 4 x (8 + 1) replaces the customer's passport row.
        QCOMPARE(ReceiptPdfBuilder::estimatedHeightMm(document), 194 + 12 + 20 + 24 + 36);
        // The 18 mm for a logo are reserved as soon as there are logo bytes, even if they do not
        // decode to an image.
        document.configuration.branchLogo = QByteArray("not an image");
        QCOMPARE(ReceiptPdfBuilder::estimatedHeightMm(document), 194 + 12 + 20 + 24 + 36 + 18);
    }

    // Sixty lines would need 139 + 60 x 15 + 2 x 5 = 1049 mm, so the height is capped at 600 and
    // the rest flows on to further pages of the same size.
    void longReceiptsUsePagesOf600mm()
    {
        ReceiptDocument document = test::sampleInvoice(english());
        const auto product = test::sampleProduct("6001234599991", "Spare part", "1.00");
        document.lines.clear();
        for (int i = 0; i < 60; ++i)
            document.lines.append(test::sampleLine(product, "1", "1.00"));
        QCOMPARE(ReceiptPdfBuilder::pageFormat(document).heightMm, 600.0);
        const QByteArray pdf = ReceiptPdfBuilder::build(document);
        const auto sizes = PdfInspection::pageSizes(pdf);
        QVERIFY2(sizes.size() >= 2, "60 lines do not fit on one 600 mm page");
        for (const QSizeF& size : sizes)
            QVERIFY(qAbs(size.height() - 600 * 72 / 25.4) < 0.6);
        // Every line has the same EAN, so finding it exactly 60 times shows that no line was lost
        // or repeated at a page break.
        QCOMPARE(PdfInspection::text(pdf).count(QStringLiteral("6001234599991")), 60);
    }

    // Uses the full sample so that every optional section is present. The expected figures follow
    // from its lines, and the customer's name and contacts must appear in masked form only.
    void invoicePrintsItsSectionsInEnglish()
    {
        const ReceiptDocument document = test::sampleFullInvoice(english());
        const QByteArray pdf = ReceiptPdfBuilder::build(document);
        const QString text = PdfInspection::text(pdf);

        QVERIFY(text.contains(QLatin1String("Harbour Mall")));
        QVERIFY(text.contains(QLatin1String("TAX INVOICE")));
        QVERIFY(text.contains(QLatin1String("14 Quay Street, Port Louis, Mauritius")));
        QVERIFY_ROW(text, "VAT no.:", "VAT20391187");
        QVERIFY_ROW(text, "Phone:", "+230 208 1122");
        QVERIFY(text.contains(QLatin1String("CUSTOMER")));
        QVERIFY_ROW(text, "Customer number:", "C000412");
        QVERIFY_ROW(text, "Customer:", "A*** S***");
        QVERIFY_ROW(text, "Email:", "joh***");
        QVERIFY_ROW(text, "Cell:", "12***");
        QVERIFY_ROW(text, "Passport no.:", "P1234567");
        // The masked row alone would not show that the plain name is absent elsewhere, for
        // instance through the display name.
        QVERIFY(!text.contains(QLatin1String("anna")));
        QVERIFY_ROW(text, "Ref no.:", "INVHM2Z000123");
        QVERIFY_ROW(text, "Date:", "2025-02-03");
        QVERIFY_ROW(text, "Time:", "09:05:07");
        QVERIFY_ROW(text, "Assistant:", "Maria Lopez");
        // base price, discount per unit, quantity, line total
        QVERIFY_ROW(text, "120.00", "20.00 2 200.00");
        // The quantity was given as 1.500 and prints without its trailing zeros. A line without
        // discount still shows 0.00 in that column.
        QVERIFY_ROW(text, "25.00", "0.00 1.5 37.50");
        QVERIFY_ROW(text, "Total due", "384.50");
        // (200 + 37.50 + 147) at 15 %: 26.09 + 4.89 + 19.17
        QVERIFY_ROW(text, "VAT charged", "50.15");
        QVERIFY_ROW(text, "No. of items", "6.5");
        // The discount adds up over quantities: 2 x 20.00 for the shirts, nothing for the socks
        // and 3 x 7.00 for the coffee.
        QVERIFY_ROW(text, "Total discount", "61.00");
        QVERIFY_ROW(text, "Cash", "300.00");
        QVERIFY_ROW(text, "Card", "100.00");
        QVERIFY_ROW(text, "Change", "15.50");
        // The message's carriage return and line feed break it into two centred lines.
        QVERIFY(text.contains(
            QRegularExpression(QStringLiteral("Thank you for shopping with us\\.\\s*\\n\\s*See you again soon!"))));
        QVERIFY(text.contains(QLatin1String("Exchanges within 30 days with this receipt.")));
    }

    // Only the captions change with the language; amounts keep their decimal point and the
    // sample's own texts stay as they are. The accented captions also show that such characters
    // survive the way into the PDF and back.
    void invoicePrintsItsSectionsInSpanish()
    {
        const QString text = PdfInspection::text(ReceiptPdfBuilder::build(test::sampleFullInvoice(spanish())));
        QVERIFY(text.contains(QLatin1String("FACTURA FISCAL")));
        QVERIFY_ROW(text, "N.º IVA:", "VAT20391187");
        QVERIFY_ROW(text, "Teléfono:", "+230 208 1122");
        QVERIFY(text.contains(QLatin1String("CLIENTE")));
        QVERIFY_ROW(text, "Número de cliente:", "C000412");
        QVERIFY_ROW(text, "Móvil:", "12***");
        QVERIFY_ROW(text, "N.º ref.:", "INVHM2Z000123");
        QVERIFY_ROW(text, "Asistente:", "Maria Lopez");
        QVERIFY_ROW(text, "Total a pagar", "384.50");
        QVERIFY_ROW(text, "IVA cobrado", "50.15");
        QVERIFY_ROW(text, "N.º de artículos", "6.5");
        QVERIFY_ROW(text, "Cambio", "15.50");
    }

    // The VAT row stays on the receipt with 0.00 instead of disappearing. Without the flag the
    // same sale prints 50.15.
    void aCustomerSoldWithoutVatPrintsTheStoredZeroVat()
    {
        ReceiptDocument document = test::sampleFullInvoice(english());
        document.customer->withoutVat = true;
        const QString text = PdfInspection::text(ReceiptPdfBuilder::build(document));
        QVERIFY_ROW(text, "VAT charged", "0.00");
    }

    void titlesByKind_data()
    {
        QTest::addColumn<LocalTransactionKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("debtor") << LocalTransactionKind::debtor << "TAX INVOICE";
        QTest::newRow("quotation") << LocalTransactionKind::quotation << "QUOTATION";
        QTest::newRow("lay-by") << LocalTransactionKind::layby << "LAY-BY SLIP";
    }

    void titlesByKind()
    {
        QFETCH(LocalTransactionKind, kind);
        QFETCH(QString, title);
        ReceiptDocument document = test::sampleInvoice(english());
        document.transaction.kind = kind;
        if (kind != LocalTransactionKind::invoice) document.payments.clear();
        // A zero change suppresses the row altogether, which the last check relies on.
        document.transaction.change = Decimal();
        const QString text = PdfInspection::text(ReceiptPdfBuilder::build(document));
        QVERIFY(text.contains(title));
        QVERIFY2(!text.contains(QLatin1String("Change")), "no change row without change");
    }

    // A debtor sale has no tenders: its slip says the total went on the customer's account.
    void aDebtorInvoiceSaysItWasChargedToTheAccount_data()
    {
        QTest::addColumn<LocalTransactionKind>("kind");
        QTest::addColumn<bool>("spanish");
        QTest::addColumn<bool>("charged");
        QTest::newRow("debtor") << LocalTransactionKind::debtor << false << true;
        QTest::newRow("debtor, in Spanish") << LocalTransactionKind::debtor << true << true;
        QTest::newRow("paid invoice") << LocalTransactionKind::invoice << false << false;
        QTest::newRow("lay-by") << LocalTransactionKind::layby << false << false;
    }

    // Only the debtor case clears the tenders, as the other kinds are expected to show none of
    // this caption. The amount beside it is the full total, 384.50.
    void aDebtorInvoiceSaysItWasChargedToTheAccount()
    {
        QFETCH(LocalTransactionKind, kind);
        QFETCH(bool, spanish);
        QFETCH(bool, charged);
        // The fetched flag named spanish hides the helper function of the same name, so the call
        // needs the leading colons.
        ReceiptDocument document = test::sampleInvoice(spanish ? ::spanish() : english());
        document.transaction.kind = kind;
        if (kind == LocalTransactionKind::debtor) document.payments.clear();
        const QString text = PdfInspection::text(ReceiptPdfBuilder::build(document));
        const QString total = receiptMoney(document.transaction.total);
        if (!charged) {
            QVERIFY(!text.contains(QLatin1String("Charged to account")));
        } else if (spanish) {
            QVERIFY_ROW(text, "Cargado a la cuenta", total);
        } else {
            QVERIFY_ROW(text, "Charged to account", total);
        }
    }

    // A gift receipt carries the same barcode as the priced one, so scanning either gives the same
    // document number. The PDF titles differ, which tells the two files apart.
    void documentNumberIsTheCode128AndTheTitle()
    {
        const ReceiptDocument document = test::sampleFullInvoice(english());
        const QByteArray receipt = ReceiptPdfBuilder::build(document);
        const QByteArray gift = ReceiptPdfBuilder::build(document, true);
        QCOMPARE(PdfInspection::barcodes(receipt), QStringList{QStringLiteral("CODE-128:INVHM2Z000123")});
        QCOMPARE(PdfInspection::barcodes(gift), QStringList{QStringLiteral("CODE-128:INVHM2Z000123")});

        const auto info = PdfInspection::info(receipt);
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("INVHM2Z000123"));
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("Valtora Point of Sale"));
        QCOMPARE(PdfInspection::info(gift).value(QStringLiteral("Title")),
                 QStringLiteral("INVHM2Z000123 - GIFT INVOICE"));
    }

    // The list must match exactly, so a fallback font slipping in for a missing character or
    // weight fails the test just as a missing typeface does.
    void embedsTheTwoTypefaces()
    {
        const auto fonts = PdfInspection::fonts(ReceiptPdfBuilder::build(test::sampleFullInvoice(english())));
        QStringList names;
        for (const auto& font : fonts) {
            QVERIFY2(font.embedded, qPrintable(font.name + QStringLiteral(" is not embedded")));
            // Embedded subsets are named with a tag before a plus sign, as in
            // ABCDEF+IBMPlexSans-Regular. Taking the part after the last plus drops the tag, and a
            // name without one stays whole.
            names << font.name.section(QLatin1Char('+'), -1);
        }
        // The same typeface can be listed more than once and in varying order, so duplicates go
        // and the names are sorted before comparing.
        names.removeDuplicates();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("IBMPlexSans-Regular"), QStringLiteral("SpaceGrotesk-Bold")}));
    }

    void giftReceiptShowsQuantitiesWithoutPricesOrPayments()
    {
        const QByteArray pdf = ReceiptPdfBuilder::build(test::sampleFullInvoice(english()), true);
        const QString text = PdfInspection::text(pdf);
        QVERIFY(text.contains(QLatin1String("GIFT INVOICE")));
        QVERIFY_ROW(text, "Quantity:", "1.5");
        QVERIFY_ROW(text, "Quantity:", "2");
        // The search is case-sensitive, so the word "Exchanges" in the sample's terms does not
        // count as the caption "Change".
        for (const char* absent : {"Total due", "384.50", "120.00", "VAT charged", "Cash", "Change"}) {
            QVERIFY2(!text.contains(QLatin1String(absent)), absent);
        }
    }

    // The limit of 31 includes the dots: a longer description keeps its first 28 characters and
    // gets three dots, while one of exactly 31 prints unchanged.
    void descriptionsLongerThan31CharactersAreCut()
    {
        ReceiptDocument document = test::sampleInvoice(english());
        document.lines[0].product.description = QStringLiteral("Forty character description of an item!!");
        document.lines[1].product.description = QStringLiteral("Exactly thirty-one characters!!");
        // Checking the lengths first keeps the test meaningful if someone rewords the samples,
        // since the case at the limit depends on exactly 31 characters.
        QCOMPARE(document.lines[0].product.description.size(), 40);
        QCOMPARE(document.lines[1].product.description.size(), 31);
        const QString text = PdfInspection::text(ReceiptPdfBuilder::build(document));
        QVERIFY(text.contains(QLatin1String("Forty character description ...")));
        QVERIFY(!text.contains(QLatin1String("of an item!")));
        QVERIFY(text.contains(QLatin1String("Exactly thirty-one characters!!")));
    }

    // Tax details replace the customer's passport and address, and the passenger's details in turn
    // push out both passport numbers given before. The second half reuses the document with the
    // tax details still set.
    void taxAndDutyFreeParticulars()
    {
        ReceiptDocument document = test::sampleFullInvoice(english());
        document.taxDetails = ReceiptTaxDetails{QStringLiteral("  TX998877 "), QStringLiteral("1 Tax Lane")};
        QString text = PdfInspection::text(ReceiptPdfBuilder::build(document));
        QVERIFY_ROW(text, "Passport no.:", "TX998877");
        QVERIFY_ROW(text, "Address:", "1 Tax Lane");
        QVERIFY(!text.contains(QLatin1String("P1234567")));
        QVERIFY(!text.contains(QLatin1String("Rue Royale")));

        // The surname holds only a blank, so its row is left out, caption included.
        document.dutyFree =
            ReceiptDutyFreeDetails{QStringLiteral("Ana"), QStringLiteral(" "),    QStringLiteral("PX1"),
                                   QStringLiteral("Y"),   QStringLiteral("F"),    QStringLiteral("12A"),
                                   QStringLiteral("MAD"), QStringLiteral("MK15"), QStringLiteral("Air M")};
        text = PdfInspection::text(ReceiptPdfBuilder::build(document));
        QVERIFY(text.contains(QLatin1String("DUTY-FREE PASSENGER")));
        QVERIFY_ROW(text, "First name:", "Ana");
        QVERIFY(!text.contains(QLatin1String("Surname:")));
        QVERIFY_ROW(text, "Flight no.:", "MK15");
        QVERIFY(!text.contains(QLatin1String("TX998877")));
        QVERIFY(!text.contains(QLatin1String("P1234567")));
    }

    // Logo bytes that cannot be decoded must not leave the receipt without a heading, so the
    // branch name is printed in that case. A readable image takes its place.
    void logoReplacesTheBranchNameOnlyWhenItIsAnImage()
    {
        ReceiptDocument document = test::sampleInvoice(english());
        document.configuration.branchLogo = QByteArray("not an image");
        QVERIFY(PdfInspection::text(ReceiptPdfBuilder::build(document)).contains(QLatin1String("Harbour Mall")));
        document.configuration.branchLogo = pngLogo();
        QVERIFY(!PdfInspection::text(ReceiptPdfBuilder::build(document)).contains(QLatin1String("Harbour Mall")));
    }

    // The slip names two documents: its own number, which is also the barcode and the title, and
    // the invoice it refers to. The amounts show the original value, this use and what is left,
    // each with two decimals although the samples are written shorter.
    void creditNoteSlip()
    {
        const CreditNotePrintDocument document = test::sampleCreditNote(english());
        const QByteArray pdf = CreditNotePdfBuilder::build(document);
        const QString text = PdfInspection::text(pdf);
        QVERIFY(text.contains(QLatin1String("Credit note")));
        QVERIFY_ROW(text, "Credit note number:", "CNHM2Z000045");
        QVERIFY_ROW(text, "Ref no.:", "INVHM2Z000101");
        QVERIFY_ROW(text, "Date:", "2025-02-03");
        QVERIFY_ROW(text, "Time:", "14:30:00");
        QVERIFY_ROW(text, "Original value:", "250.00");
        QVERIFY_ROW(text, "Amount used:", "80.00");
        QVERIFY_ROW(text, "Remaining balance:", "100.50");
        QVERIFY(text.contains(QLatin1String("Credit notes are valid for 12 months.")));
        QCOMPARE(PdfInspection::barcodes(pdf), QStringList{QStringLiteral("CODE-128:CNHM2Z000045")});
        QCOMPARE(PdfInspection::info(pdf).value(QStringLiteral("Title")), QStringLiteral("CNHM2Z000045"));
        const auto sizes = PdfInspection::pageSizes(pdf);
        QCOMPARE(sizes.size(), 1);
        // These are 76 x 150 mm in points: 76 x 72 / 25.4 = 215.433 and 150 x 72 / 25.4 = 425.197.
        QVERIFY(qAbs(sizes.first().width() - 215.433) < 0.6 && qAbs(sizes.first().height() - 425.197) < 0.6);

        const QString es = PdfInspection::text(CreditNotePdfBuilder::build(test::sampleCreditNote(spanish())));
        QVERIFY(es.contains(QStringLiteral("Nota de crédito")));
        QVERIFY_ROW(es, "Saldo restante:", "100.50");
    }

    // Writes ten documents to the artefact folder, five in each language: invoice, gift receipt,
    // credit note, quotation and lay-by. Their look is left to the viewer, and the test itself
    // checks only that output arrived.
    void rendersForAPersonToLookAt()
    {
        const QString folder = PdfInspection::artefactFolder(QStringLiteral("documents"));
        // Both pairs have the same type, so the braced list forms an initializer list that stays
        // alive for the whole loop, and the references bound to its elements remain valid.
        for (const auto& [language, labels] :
             {std::pair{QStringLiteral("en"), english()}, std::pair{QStringLiteral("es"), spanish()}}) {
            const ReceiptDocument invoice = test::sampleFullInvoice(labels);
            PdfInspection::keep(ReceiptPdfBuilder::build(invoice),
                                folder + QStringLiteral("/invoice-receipt-%1").arg(language));
            PdfInspection::keep(ReceiptPdfBuilder::build(invoice, true),
                                folder + QStringLiteral("/gift-receipt-%1").arg(language));
            PdfInspection::keep(CreditNotePdfBuilder::build(test::sampleCreditNote(labels)),
                                folder + QStringLiteral("/credit-note-slip-%1").arg(language));
            for (const auto& [kind, name] : {std::pair{LocalTransactionKind::quotation, QStringLiteral("quotation")},
                                             std::pair{LocalTransactionKind::layby, QStringLiteral("layby")}}) {
                ReceiptDocument document = test::sampleFullInvoice(labels);
                document.transaction.kind = kind;
                PdfInspection::keep(ReceiptPdfBuilder::build(document),
                                    folder + QStringLiteral("/%1-receipt-%2").arg(name, language));
            }
        }
        // The names passed to keep have no extension, and this looks for the PNG rendering of one
        // of them. The Spanish invoice belongs to the second round, so the loop must have got past
        // the English set.
        QVERIFY(QFile::exists(folder + QStringLiteral("/invoice-receipt-es.png")));
    }
};

// Unlike the guiless variant, this starts a GUI application when Qt Gui is part of the build,
// without which Qt's font database cannot be used.
QTEST_MAIN(TestReceiptPdfBuilder)
#include "tst_receipt_pdf_builder.moc"
