/*
 * Writes short slips with SlipDocumentWriter and checks the finished PDF with the poppler tools
 * and zbarimg: its information, paper size, fonts, text and bar code. A writer takes its format
 * and number first, then the content from top to bottom, and finish() hands over the bytes. Each
 * test builds its own writer, so nothing carries over from one to the next.
 */
#include "core/printing/slip_document_writer.h"
#include "pdf_inspection.h"

#include <QtTest>

using valtora::PageFormat;
using valtora::SlipDocumentWriter;
using valtora::SlipTextStyle;
using valtora::test::PdfInspection;

class TestSlipDocumentWriter : public QObject {
    Q_OBJECT

private slots:
    void namesTheTerminalAsAuthorAndTheNumberAsTitle()
    {
        SlipDocumentWriter writer(PageFormat::millimetres(76, 150, 2), QStringLiteral("PAYTEST1Z-000042"));
        writer.text(QStringLiteral("Hello"), SlipTextStyle{8, false, 0}, Qt::AlignLeft);
        const auto info = PdfInspection::info(writer.finish());
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("PAYTEST1Z-000042"));
        // The test passes no author, so this value comes from the writer itself; the title is the
        // second constructor argument.
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("Valtora Point of Sale"));
    }

    void pageHasTheFormatInMillimetres()
    {
        SlipDocumentWriter writer(PageFormat::millimetres(76, 297, 2), QStringLiteral("X"));
        writer.text(QStringLiteral("x"), SlipTextStyle{}, Qt::AlignLeft);
        const auto sizes = PdfInspection::pageSizes(writer.finish());
        QCOMPARE(sizes.size(), 1);
        // 76 mm are 215.433 pt and 297 mm are 841.890 pt. A tolerance of 0.6 lets sizes rounded to
        // whole points pass: 215 is off by 0.433 and 842 by 0.11.
        QVERIFY2(qAbs(sizes.first().width() - 215.433) < 0.6, qPrintable(QString::number(sizes.first().width())));
        QVERIFY2(qAbs(sizes.first().height() - 841.890) < 0.6, qPrintable(QString::number(sizes.first().height())));
    }

    // The second style value selects the typeface: false is expected to bring in IBMPlexSans and
    // true SpaceGrotesk-Bold, so the slip needs a line of each.
    void embedsBothTypefaces()
    {
        SlipDocumentWriter writer(PageFormat::millimetres(72, 150), QStringLiteral("X"));
        writer.text(QStringLiteral("Regular text"), SlipTextStyle{8, false, 0}, Qt::AlignLeft);
        writer.text(QStringLiteral("BOLD TEXT"), SlipTextStyle{11, true, 0.8}, Qt::AlignHCenter);
        const auto fonts = PdfInspection::fonts(writer.finish());
        QStringList names;
        for (const auto& font : fonts) {
            QVERIFY2(font.embedded, qPrintable(font.name + QStringLiteral(" is not embedded")));
            names << font.name;
        }
        // pdffonts puts a tag such as "ABCDEF+" in front of the name of a subset font, so the
        // names are searched and not compared whole. An empty font list would pass the loop above
        // but fails here.
        QVERIFY2(names.join(QLatin1Char(' ')).contains(QLatin1String("IBMPlexSans")), qPrintable(names.join(u',')));
        QVERIFY2(names.join(QLatin1Char(' ')).contains(QLatin1String("SpaceGrotesk-Bold")),
                 qPrintable(names.join(u',')));
    }

    void textReadsBackAsWritten()
    {
        // Ligatures ("ff", "fi") would read back as gaps.
        SlipDocumentWriter writer(PageFormat::millimetres(76, 150, 2), QStringLiteral("X"));
        writer.text(QStringLiteral("Difference Office fifty"), SlipTextStyle{7, true, 0}, Qt::AlignLeft);
        writer.text(QStringLiteral("Difference Office fifty"), SlipTextStyle{8, false, 0}, Qt::AlignLeft);
        writer.text(QStringLiteral("SPACED OUT"), SlipTextStyle{9, true, 0.8}, Qt::AlignLeft);
        const QString text = PdfInspection::text(writer.finish());
        // The same words are written once in bold and once in regular, so a count of 2 means that
        // both typefaces read back without gaps.
        QCOMPARE(text.count(QStringLiteral("Difference Office fifty")), 2);
        QVERIFY(text.contains(QLatin1String("SPACED OUT")));
    }

    void code128DecodesToItsDataWithoutPrintingIt()
    {
        SlipDocumentWriter writer(PageFormat::millimetres(72, 150), QStringLiteral("INV01Z000123"));
        writer.gap(8);
        writer.barcode(QStringLiteral("INV01Z000123"), 180, 34);
        const QByteArray pdf = writer.finish();
        // Comparing the whole list also rules out a second symbol on the page. zbarimg puts the
        // kind of code before the colon.
        QCOMPARE(PdfInspection::barcodes(pdf), QStringList{QStringLiteral("CODE-128:INV01Z000123")});
        // The same string is the document's title, but pdftotext extracts page content and not the
        // document information, so the title cannot disturb this check.
        QVERIFY(!PdfInspection::text(pdf).contains(QLatin1String("INV01Z000123")));
    }

    void contentLongerThanAPageContinuesOnPagesOfTheSameFormat()
    {
        SlipDocumentWriter writer(PageFormat::millimetres(76, 150, 2), QStringLiteral("X"));
        // 80 lines of 8 pt text need at least 640 pt, and a 150 mm page has 425.197, so one page
        // cannot hold them.
        for (int i = 1; i <= 80; ++i) {
            writer.text(QStringLiteral("Line %1").arg(i), SlipTextStyle{8, false, 0}, Qt::AlignLeft, 2);
        }
        const QByteArray pdf = writer.finish();
        const auto sizes = PdfInspection::pageSizes(pdf);
        QVERIFY2(sizes.size() >= 2, qPrintable(QString::number(sizes.size())));
        // 425.197 rounds to 425 on each page, the last one included: it is not cut to the length
        // of its content.
        for (const QSizeF& size : sizes)
            QCOMPARE(qRound(size.height()), 425);
        const QString text = PdfInspection::text(pdf);
        QVERIFY(text.contains(QLatin1String("Line 1\n")));
        QVERIFY(text.contains(QLatin1String("Line 80")));
        // No line is cut between two pages: every one of them is found whole.
        for (int i = 1; i <= 80; ++i)
            QVERIFY(text.contains(QStringLiteral("Line %1").arg(i)));
    }

    // Empty data is the case tried here. finish() is not called, so the writer must also cope with
    // being destroyed unfinished.
    void refusesDataCode128CannotCarry()
    {
        SlipDocumentWriter writer(PageFormat::millimetres(72, 150), QStringLiteral("X"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, writer.barcode(QString(), 180, 34));
    }
};

QTEST_MAIN(TestSlipDocumentWriter)
#include "tst_slip_document_writer.moc"
