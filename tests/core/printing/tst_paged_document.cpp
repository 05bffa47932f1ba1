/*
 * Lays out small documents with PagedDocument, renders them to PDF and reads the result back
 * through PdfInspection, so the checks apply to what ends up on the pages and not to the layout's
 * inner state. The tests set heading and footer and add blocks first, then call render() once for
 * the bytes. pages() cuts the extracted text into one string per page, and numberedTable()
 * supplies rows whose text can be predicted from their number.
 */
#include "core/printing/paged_document.h"
#include "pdf_inspection.h"

#include <QtTest>

using namespace valtora;
using valtora::test::PdfInspection;

namespace {

// pdftotext ends a page with a form feed, so two pages "a\fb\f" split into "a", "b" and an empty
// rest. Just that one rest is removed: a blank page at the end of the document still counts.
QStringList pages(const QByteArray& pdf)
{
    QStringList texts = PdfInspection::text(pdf).split(QLatin1Char('\f'));
    if (!texts.isEmpty() && texts.last().trimmed().isEmpty()) texts.removeLast();
    return texts;
}

// The row number stands in both cells, so row 7 reads back as "Row 7 7" once white space is
// simplified.
PagedTable numberedTable(int rows)
{
    PagedTable table;
    table.columns = {{QStringLiteral("Item"), 2, Qt::AlignLeft}, {QStringLiteral("Value"), 1, Qt::AlignRight}};
    for (int i = 1; i <= rows; ++i)
        table.rows << QStringList{QStringLiteral("Row %1").arg(i), QString::number(i)};
    return table;
}

} // namespace

class TestPagedDocument : public QObject {
    Q_OBJECT

private slots:
    void tablesRunOnWithTheirHeaderAndEveryFooterKnowsThePageCount()
    {
        PagedDocument document(
            PageFormat::millimetres(100, 100), QMarginsF(10, 10, 10, 10),
            PagedDocumentInfo{QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("C")});
        document.setHeading(pageblocks::text(QStringLiteral("HEADING"), PagedTextStyle{10, true}));
        // The footer receives the total as well as the page number, and the check below compares
        // that total with the pages really found. A count taken while pages are still being added
        // would fail on the first sheet.
        document.setFooter([](int page, int count) {
            return pageblocks::text(QStringLiteral("Sheet %1 of %2").arg(page).arg(count), PagedTextStyle{6});
        });
        document.add(pageblocks::text(QStringLiteral("Table title"), PagedTextStyle{8}), true);
        document.add(numberedTable(40));
        const QByteArray pdf = document.render();
        const QStringList texts = pages(pdf);
        // Three pages give a first, a middle and a last one, so the loop also sees a page on which
        // the table neither starts nor ends.
        QVERIFY2(texts.size() >= 3, qPrintable(QString::number(texts.size())));
        for (int i = 0; i < texts.size(); ++i) {
            const QString page = texts[i].simplified();
            QVERIFY2(page.startsWith(QLatin1String("HEADING")), qPrintable(page));
            QVERIFY2(page.contains(QLatin1String("Item Value")), qPrintable(page));
            QVERIFY2(page.endsWith(QStringLiteral("Sheet %1 of %2").arg(i + 1).arg(texts.size())), qPrintable(page));
        }
        // Every row exactly once, in order.
        const QString all = texts.join(QLatin1Char(' ')).simplified();
        qsizetype at = 0;
        for (int i = 1; i <= 40; ++i) {
            // The search starts at the previous row's position, so a row out of order is reported
            // as -1, just like a missing one. The blank at the end keeps "Row 1 " from matching
            // "Row 10 "; row 40 has one too, because the footer follows it.
            const qsizetype found = all.indexOf(QStringLiteral("Row %1 %1 ").arg(i), at);
            QVERIFY2(found >= at, qPrintable(QStringLiteral("row %1 missing or out of order").arg(i)));
            QCOMPARE(all.count(QStringLiteral("Row %1 ").arg(i)), 1);
            at = found;
        }
    }

    void aTitleKeptWithItsTableMovesToTheNextPageWithIt()
    {
        PagedDocument document(PageFormat::millimetres(100, 60), QMarginsF(10, 10, 10, 10), PagedDocumentInfo{});
        // The filler has to leave too little of page one for the title and its table together. A
        // change to the page height, the margins or the gap can move the break, and the test then
        // no longer shows that the two stay together.
        document.add(
            pageblocks::column({pageblocks::text(QStringLiteral("Filler"), PagedTextStyle{8}), pageblocks::gap(100)}));
        document.add(pageblocks::text(QStringLiteral("Table title"), PagedTextStyle{8}), true);
        document.add(numberedTable(1));
        const QStringList texts = pages(document.render());
        QCOMPARE(texts.size(), 2);
        QVERIFY2(!texts[0].contains(QLatin1String("Table title")), qPrintable(texts[0]));
        QVERIFY2(texts[1].simplified().startsWith(QLatin1String("Table title Item Value Row 1 1")),
                 qPrintable(texts[1]));
    }

    void pagesHaveTheExactPaperAndTheDocumentItsInformation()
    {
        PagedDocument document(PageFormat::millimetres(76, 179, 2), QMarginsF(),
                               PagedDocumentInfo{QStringLiteral("Recibo de pago Ñ1"), QStringLiteral("Karoo Retail"),
                                                 QStringLiteral("Karoo Outfitters"),
                                                 QStringLiteral("Valtora Point of Sale")});
        document.add(pageblocks::text(QStringLiteral("x"), PagedTextStyle{}));
        const QByteArray pdf = document.render();
        const auto sizes = PdfInspection::pageSizes(pdf);
        QCOMPARE(sizes.size(), 1);
        // One millimetre is 72 / 25.4 points: 76 mm give 215.433 and 179 mm give 507.402. The
        // tolerance of 0.01 rejects a size rounded to whole points.
        QVERIFY2(qAbs(sizes[0].width() - 215.433) < 0.01 && qAbs(sizes[0].height() - 507.402) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(sizes[0].width()).arg(sizes[0].height())));
        const auto info = PdfInspection::info(pdf);
        // The four values differ, so two swapped entries would show, and the Ñ checks that a
        // character outside ASCII survives.
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("Recibo de pago Ñ1"));
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("Karoo Retail"));
        QCOMPARE(info.value(QStringLiteral("Subject")), QStringLiteral("Karoo Outfitters"));
        QCOMPARE(info.value(QStringLiteral("Creator")), QStringLiteral("Valtora Point of Sale"));
    }
};

QTEST_MAIN(TestPagedDocument)
#include "tst_paged_document.moc"
