/*
 * Runs QtPrintService without a real printer or a visible dialog. answeringDialog() builds the
 * dialog function handed to the service: it counts its calls, and when it accepts it redirects the
 * QPrinter to a PDF file. test::await() waits for the service's answer, after which the printed
 * file can be inspected like any other PDF.
 */
#include "core/printing/qt_print_service.h"
#include "core/printing/slip_document_writer.h"
#include "pdf_inspection.h"
#include "support/await.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace valtora;
using valtora::test::PdfInspection;

namespace {

// A 150 mm page is 425.197 pt high, so after a gap of 420 the second line no longer fits and goes
// to page two. The page count checked below depends on this.
QByteArray twoPageSlip()
{
    SlipDocumentWriter writer(PageFormat::millimetres(76, 150, 2), QStringLiteral("SLIP-1"));
    writer.text(QStringLiteral("first page"), SlipTextStyle{8, false, 0}, Qt::AlignLeft);
    writer.gap(420);
    writer.text(QStringLiteral("second page"), SlipTextStyle{8, false, 0}, Qt::AlignLeft);
    return writer.finish();
}

// A print dialog that answers at once; when it prints, it points the printer at a PDF file.
QtPrintService::PrintDialog answeringDialog(bool print, QString file, int* shown)
{
    return [print, file, shown](QPrinter* printer) -> QCoro::Task<bool> {
        // The values go in as parameters because a coroutine copies those into its own frame.
        // Captures would stay in the lambda object, which may be gone when the body resumes. The
        // printer and the counter are plain pointers and must outlive the task.
        return [](QPrinter* target, bool accept, QString output, int* counter) -> QCoro::Task<bool> {
            // Counted before the answer is looked at, so a cancelled dialog counts as well.
            ++*counter;
            if (accept) {
                target->setOutputFormat(QPrinter::PdfFormat);
                target->setOutputFileName(output);
            }
            co_return accept;
        }(printer, print, file, shown);
    };
}

} // namespace

class TestQtPrintService : public QObject {
    Q_OBJECT

private slots:
    void dialogPrintsEveryPageOnPaperOfTheFormat()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("printed.pdf"));
        int shown = 0;
        QtPrintService service(answeringDialog(true, output, &shown));
        const PageFormat format = PageFormat::millimetres(76, 150, 2);
        QVERIFY(test::await(service.printWithDialog(twoPageSlip(), QStringLiteral("SLIP-1-copy-1"), format)));
        QCOMPARE(shown, 1);

        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray printed = file.readAll();
        const auto sizes = PdfInspection::pageSizes(printed);
        QCOMPARE(sizes.size(), 2);
        for (const QSizeF& size : sizes) {
            // 76 x 150 mm are 215.433 x 425.197 pt. One point of tolerance accepts 215 x 425 but
            // not a default paper such as A4 (595 x 842).
            QVERIFY(qAbs(size.width() - 215.433) < 1 && qAbs(size.height() - 425.197) < 1);
        }
        QCOMPARE(PdfInspection::info(printed).value(QStringLiteral("Title")), QStringLiteral("SLIP-1-copy-1"));
    }

    void cancelledDialogPrintsNothing()
    {
        int shown = 0;
        QtPrintService service(answeringDialog(false, QString(), &shown));
        QVERIFY(!test::await(
            service.printWithDialog(twoPageSlip(), QStringLiteral("X"), PageFormat::millimetres(72, 150))));
        // Shows that the false answer came from the dialog and not from an earlier failure.
        QCOMPARE(shown, 1);
    }

    void bytesThatAreNotAPdfDoNotPrint()
    {
        QTemporaryDir dir;
        int shown = 0;
        // This dialog would accept, so the refusal has to come from the bytes.
        QtPrintService service(answeringDialog(true, dir.filePath(QStringLiteral("x.pdf")), &shown));
        QVERIFY(!test::await(service.printWithDialog(QByteArrayLiteral("not a pdf"), QStringLiteral("X"),
                                                     PageFormat::millimetres(72, 150))));
    }

    void anUnknownPrinterDoesNotPrint()
    {
        // The counter is null, so the test relies on printDirect not falling back to the dialog,
        // which would write through it.
        QtPrintService service(answeringDialog(true, QString(), nullptr));
        QVERIFY(!test::await(service.printDirect(twoPageSlip(), QStringLiteral("no printer of this name"),
                                                 QStringLiteral("X"), PageFormat::millimetres(72, 150))));
    }
};

QTEST_MAIN(TestQtPrintService)
#include "tst_qt_print_service.moc"
