// The label sheet read back as a person or a scanner would: pdfinfo, pdffonts, pdftotext, zbarimg
// and the pixels of a 300 dpi render. PNG renders stay under test-artefacts/barcodes.

#include "barcode_samples.h"
#include "core/printing/pdf_inspection.h"
#include "features/barcodes/data/native_pdf_barcode_label_printer.h"
#include "support/await.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

Q_DECLARE_METATYPE(valtora::BarcodeProduct)

namespace {

// At 300 dpi a pixel is 25.4 / 300, about 0.085 mm, so the tolerances of 0.15 and 0.2 mm used
// below allow roughly two pixels.
constexpr int renderDpi = 300;

double pixelsToMm(int pixels)
{
    return pixels * 25.4 / renderDpi;
}

// Pages count from 1. The PNG lives in a temporary folder that is deleted on return, so the image
// is loaded into memory before the function ends.
QImage render(const QByteArray& pdf, int page = 1)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.png"));
    PdfInspection::renderPng(pdf, path, page, renderDpi);
    return QImage(path).convertToFormat(QImage::Format_Grayscale8);
}

// Splitting at mid grey assigns the smoothed edge pixels of a render to either ink or paper.
bool dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The tallest run of dark pixels in any column between two x positions (in millimetres): the bars.
double tallestBarMm(const QImage& image, double fromMm, double toMm)
{
    int tallest = 0;
    // The range is cut to the image width, and 5 to 50 mm becomes columns 59 to 589. A light pixel
    // resets the run, so separate pieces of ink above each other, such as text over a bar, are not
    // added together.
    for (int x = int(fromMm / 25.4 * renderDpi); x < int(toMm / 25.4 * renderDpi) && x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            run = dark(image, x, y) ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
    }
    return pixelsToMm(tallest);
}

// The leftmost and rightmost dark pixel on the row at `yMm`, in millimetres.
std::pair<double, double> darkExtentMm(const QImage& image, double yMm)
{
    const int y = int(yMm / 25.4 * renderDpi);
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (!dark(image, x, y)) continue;
        if (left < 0) left = x;
        right = x;
    }
    // A pixel covers the space up to the start of the next one, hence the + 1: dark pixels 59 to
    // 590 span 59 to 591. A row with no ink keeps both at -1 and gives about {-0.085, 0}, which no
    // expected extent matches.
    return {pixelsToMm(left), pixelsToMm(right + 1)};
}

// Builds without a printer or print service; an invalid job leaves here as a BarcodeException.
BarcodeLabelSheet build(const BarcodePrintJob& job)
{
    return test::await(BarcodeLabelPdfBuilder().build(job));
}

} // namespace

// The sheets are checked from the finished PDF bytes, so layout, fonts and barcodes are judged by
// outside tools and not by the builder's own figures.
class TestBarcodeLabelSheet : public QObject {
    Q_OBJECT

private slots:
    void aDefaultLabelIs55By30Millimetres()
    {
        const BarcodeLabelSheet sheet = build(sampleJob({{sampleProduct(1, QStringLiteral("6001000000011"), QStringLiteral("Linen shirt")), 1}}));
        QCOMPARE(sheet.format, PageFormat::millimetres(55, 30));
        // Stores this sheet as an artefact for looking at by eye; the checks below read the bytes
        // directly.
        PdfInspection::keep(sheet.bytes, PdfInspection::artefactFolder(QStringLiteral("barcodes")) +
                                             QStringLiteral("/label_55x30"), renderDpi);
        const auto sizes = PdfInspection::pageSizes(sheet.bytes);
        QCOMPARE(sizes.size(), 1);
        // PDF sizes are in points, 72 to the inch: 55 * 72 / 25.4 = 155.91 and 30 * 72 / 25.4 =
        // 85.04.
        QVERIFY2(qAbs(sizes.first().width() - 155.91) < 0.01 && qAbs(sizes.first().height() - 85.04) < 0.01,
                 qPrintable(QStringLiteral("the page is %1 x %2 pt").arg(sizes.first().width()).arg(sizes.first().height())));
    }

    void pagesAreRowsOfLabels_data()
    {
        QTest::addColumn<QList<int>>("copies");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("pageWidth"); // points
        // One page is one row, so 3 labels on 2 columns need 2 pages. The width is two labels and
        // one gap, 112 mm or 317.48 pt, even though the second row is only half full.
        QTest::newRow("3 labels on 2 columns") << QList<int>{3} << 2 << 2 << (55 * 2 + 2) * 72 / 25.4;
        // The copies of both products run on in one sequence: 7 labels on 4 columns make 2 pages.
        // If each product started its own row, 5 and 2 would make 3.
        QTest::newRow("5 + 2 labels on 4 columns") << QList<int>{5, 2} << 4 << 2 << (55 * 4 + 2 * 3) * 72 / 25.4;
        QTest::newRow("4 labels on 4 columns") << QList<int>{4} << 4 << 1 << (55 * 4 + 2 * 3) * 72 / 25.4;
        // A single column has no gap, so the page is exactly as wide as the label.
        QTest::newRow("2 labels on 1 column") << QList<int>{1, 1} << 1 << 2 << 55 * 72 / 25.4;
    }

    void pagesAreRowsOfLabels()
    {
        QFETCH(QList<int>, copies);
        QFETCH(int, columns);
        QFETCH(int, pages);
        QFETCH(double, pageWidth);
        QList<BarcodeQueueEntry> entries;
        for (int i = 0; i < copies.size(); ++i) {
            // Every entry gets its own id and barcode, so the entries count as different products.
            entries.append({sampleProduct(i + 1, QStringLiteral("600100000%1").arg(i + 1), QStringLiteral("Item %1").arg(i + 1)),
                            copies.at(i)});
        }
        const BarcodeLabelSheet sheet = build(sampleJob(entries, columns));
        const auto sizes = PdfInspection::pageSizes(sheet.bytes);
        QCOMPARE(sizes.size(), pages);
        for (const QSizeF& size : sizes)
            QVERIFY(qAbs(size.width() - pageWidth) < 0.01);
    }

    void theLastRowEndsInBlankCells()
    {
        // 5 labels of the first product and 2 of the second on 4 columns: page 2 holds the fifth of
        // the first, both of the second, and a blank cell.
        const BarcodePrintJob job = sampleJob({{sampleProduct(1, QStringLiteral("1111"), QStringLiteral("First")), 5},
                                               {sampleProduct(2, QStringLiteral("2222"), QStringLiteral("Second")), 2}},
                                              4);
        const BarcodeLabelSheet sheet = build(job);
        QCOMPARE(PdfInspection::pageSizes(sheet.bytes).size(), 2);
        // zbarimg reports a symbol once per page however often it appears, so the cells are counted
        // by their ink: cells of 55 mm with 2 mm gaps begin at 0, 57, 114 and 171 mm.
        const auto inkedCells = [](const QImage& image) {
            // Tells for each of the 4 cells whether it holds any ink. The scan leaves out 0.2 mm
            // at both edges of a cell, so the last cell is read from 171.2 to 225.8 mm and ink
            // bleeding over a border is not credited to the neighbour.
            QList<bool> inked;
            for (int cell = 0; cell < 4; ++cell) {
                bool any = false;
                const int from = int((cell * 57 + 0.2) / 25.4 * renderDpi);
                const int to = std::min(image.width(), int((cell * 57 + 54.8) / 25.4 * renderDpi));
                for (int x = from; x < to && !any; ++x) {
                    for (int y = 0; y < image.height() && !any; ++y)
                        any = dark(image, x, y);
                }
                inked << any;
            }
            return inked;
        };
        QCOMPARE(inkedCells(render(sheet.bytes, 1)), (QList<bool>{true, true, true, true}));
        QCOMPARE(inkedCells(render(sheet.bytes, 2)), (QList<bool>{true, true, true, false}));
        // All four cells of page 1 hold the first product, which is reported as one symbol.
        QCOMPARE(PdfInspection::barcodes(sheet.bytes, 1), QStringList{QStringLiteral("CODE-128:1111")});
        QStringList second = PdfInspection::barcodes(sheet.bytes, 2);
        // Sorting keeps the comparison independent of the order in which the scanner reports the
        // symbols.
        second.sort();
        QCOMPARE(second, (QStringList{QStringLiteral("CODE-128:1111"), QStringLiteral("CODE-128:2222")}));
        // The text of the second page, left to right: the fifth label of the first product, then
        // the two of the second.
        const QString text = PdfInspection::text(sheet.bytes).section(QLatin1Char('\f'), 1, 1);
        // pdftotext ends each page with a form feed, so section 1, counted from 0, is the second
        // page.
        QCOMPARE(text.count(QStringLiteral("First")), 1);
        QCOMPARE(text.count(QStringLiteral("Second")), 2);
    }

    void bandsShareThePaddedHeight_data()
    {
        QTest::addColumn<bool>("details");
        QTest::addColumn<double>("barsMm");
        // Padded 51 x 26 mm: the barcode band is 5 parts of 10 (13 mm) or of 11 (11.82 mm).
        QTest::newRow("without details: 10 parts") << false << 13.0;
        // The padding of 2 mm on each side leaves 30 - 4 = 26 mm of height. The detail line takes
        // one part more, which lowers the bars from 13 to 11.82 mm.
        QTest::newRow("with details: 11 parts") << true << 26.0 * 5 / 11;
    }

    void bandsShareThePaddedHeight()
    {
        QFETCH(bool, details);
        QFETCH(double, barsMm);
        const BarcodeProduct product =
            details ? detailedProduct() : sampleProduct(1, QStringLiteral("6001000000011"), QStringLiteral("Linen shirt"));
        const QImage image = render(build(sampleJob({{product, 1}})).bytes);
        // The bars are much taller than any stroke of the texts, so the longest dark run in this
        // range is a bar.
        const double tallest = tallestBarMm(image, 5, 50);
        QVERIFY2(qAbs(tallest - barsMm) < 0.2,
                 qPrintable(QStringLiteral("bars %1 mm high, expected %2 mm").arg(tallest).arg(barsMm)));
        // The bars fill the band between 3 mm of clear space on either side inside the 2 mm padding.
        const double barTop = 2 + 26.0 * (details ? 5.0 / 11 : 4.0 / 10);
        // Measured halfway down the bars, where no text lies. Without details the band starts at 2
        // + 10.4 = 12.4 mm and the row is at 18.9 mm; with details it starts at 13.82 mm and the
        // row is at 19.73 mm.
        const auto [left, right] = darkExtentMm(image, barTop + barsMm / 2);
        QVERIFY2(qAbs(left - 5) < 0.15 && qAbs(right - 50) < 0.15,
                 qPrintable(QStringLiteral("bars from %1 to %2 mm, expected 5 to 50 mm").arg(left).arg(right)));
    }

    void labelsCarryTheirTexts_data()
    {
        QTest::addColumn<BarcodeProduct>("product");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("every detail") << detailedProduct()
                                      << QStringList{QStringLiteral("Chino trousers"), QStringLiteral("SS26 / NAVY / M / SR-100"),
                                                     QStringLiteral("499.99"), QStringLiteral("6001000000028")};
        // Style and colour stay unset, so the detail line must join only what is there: "L / SK-9"
        // with no stray separators. The price 12.5 is printed with two decimals.
        BarcodeProduct some = sampleProduct(3, QStringLiteral("6001000000035"), QStringLiteral("Socks"), "12.5");
        some.size = QStringLiteral("L");
        some.suppRef = QStringLiteral("SK-9");
        QTest::newRow("size and supplier reference") << some << QStringList{QStringLiteral("L / SK-9"), QStringLiteral("12.50")};
        // Tags and the ampersand must come out as typed, not be interpreted as rich text. A price
        // of 0 still prints, as 0.00.
        QTest::newRow("markup as plain text")
            << sampleProduct(4, QStringLiteral("6001000000042"), QStringLiteral("<b>Tee</b> & co"), "0")
            << QStringList{QStringLiteral("<b>Tee</b> & co"), QStringLiteral("0.00")};
        QTest::newRow("long description on one line")
            << sampleProduct(5, QStringLiteral("6001000000059"),
                             QStringLiteral("Organic cotton relaxed-fit crew neck long sleeve tee, washed charcoal"))
            << QStringList{QStringLiteral("Organic cotton relaxed-fit crew neck long sleeve tee, washed charcoal")};
    }

    void labelsCarryTheirTexts()
    {
        QFETCH(BarcodeProduct, product);
        QFETCH(QStringList, texts);
        const QByteArray pdf = build(sampleJob({{product, 1}})).bytes;
        const QString text = PdfInspection::flatText(pdf);
        for (const QString& expected : texts)
            QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("\"%1\" is not on the label: %2").arg(expected, text)));
        // The scanner puts the symbol type before the content, so this checks both that Code 128
        // is used and that the EAN is encoded unchanged.
        QCOMPARE(PdfInspection::barcodes(pdf), QStringList{QStringLiteral("CODE-128:") + product.ean});
    }

    void everyBarcodeDecodesToItsEan_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // The three products fill 2 pages here, 3 pages on one column and 1 page on three columns,
        // so symbols are read both alone and side by side.
        QTest::newRow("55 x 30, 2 columns") << 2 << 55.0 << 30.0;
        QTest::newRow("110 x 150, 1 column") << 1 << 110.0 << 150.0;
        QTest::newRow("40 x 25, 3 columns") << 3 << 40.0 << 25.0;
    }

    void everyBarcodeDecodesToItsEan()
    {
        QFETCH(int, columns);
        QFETCH(double, width);
        QFETCH(double, height);
        // The last product mixes capitals, digits, a hyphen, a blank and small letters, so the
        // encoder is tried on more than plain digits.
        const QList<BarcodeProduct> products = {
            sampleProduct(1, QStringLiteral("6001000000011"), QStringLiteral("Linen shirt")), detailedProduct(),
            sampleProduct(3, QStringLiteral("ABC-123 xyz"), QStringLiteral("Mixed code set")),
        };
        // One copy of each is enough, and it keeps the count exact: a symbol repeated on a page
        // would be reported once, but repeated across pages it would be listed again.
        QList<BarcodeQueueEntry> entries;
        for (const BarcodeProduct& product : products)
            entries.append({product, 1});
        const QByteArray pdf = build(sampleJob(entries, columns, width, height)).bytes;
        QStringList decoded;
        const int pages = PdfInspection::pageSizes(pdf).size();
        for (int page = 1; page <= pages; ++page)
            decoded += PdfInspection::barcodes(pdf, page);
        // Both lists are sorted, as only the set of decoded codes matters here and not their place
        // on the sheet.
        decoded.sort();
        QStringList expected;
        for (const BarcodeProduct& product : products)
            expected << QStringLiteral("CODE-128:") + product.ean;
        expected.sort();
        QCOMPARE(decoded, expected);
    }

    void oneFontIsEmbedded()
    {
        const QByteArray pdf = build(sampleJob({{detailedProduct(), 2}}, 2)).bytes;
        // One embedded font for all the texts means the labels look the same whatever fonts the
        // printing machine has.
        const QList<PdfFont> fonts = PdfInspection::fonts(pdf);
        QCOMPARE(fonts.size(), 1);
        QVERIFY(fonts.first().embedded);
        QVERIFY2(fonts.first().name.contains(QStringLiteral("Plex")), qPrintable(fonts.first().name));
        const auto info = PdfInspection::info(pdf);
        // value() gives an empty string for a missing key, so an absent title and a blank one both
        // pass.
        QVERIFY(info.value(QStringLiteral("Title")).isEmpty());
        QVERIFY(info.value(QStringLiteral("Author")).isEmpty());
    }

    void anInvalidJobIsRefusedWithItsOwnFailure()
    {
        // An entry of 0 copies has no label to print, and the builder must refuse it instead of
        // returning an empty sheet.
        BarcodePrintJob job = sampleJob({{detailedProduct(), 0}});
        try {
            // Reaching the next line means nothing was thrown, and QFAIL ends the test there. An
            // exception of another type is not caught, so it cannot pass for the expected refusal.
            build(job);
            QFAIL("an entry of 0 copies was built");
        } catch (const BarcodeException& refused) {
            QCOMPARE(refused.failure(), BarcodeFailure::invalidQueue);
        }
    }
};

// QTEST_MAIN also creates the application object before the tests run.
QTEST_MAIN(TestBarcodeLabelSheet)
#include "tst_barcode_label_sheet.moc"
