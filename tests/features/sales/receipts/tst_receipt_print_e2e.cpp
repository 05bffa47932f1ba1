// End to end: a receipt printed through the Qt printing service to the CUPS PDF queue that
// scripts/start-cups-pdf sets up arrives as a PDF of the receipt's page size.

#include "support/cups_pdf_queue.h"
#include "core/printing/pdf_inspection.h"
#include "core/printing/qt_print_service.h"
#include "core/printing/slip_print_job.h"
#include "features/sales/data/receipts/native_pdf_receipt_printer.h"
#include "features/sales/data/receipts/receipt_pdf_builder.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "l10n/app_localizations.h"
#include "receipt_samples.h"
#include "support/await.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace valtora;
using valtora::test::PdfInspection;

class TestReceiptPrintE2e : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the test slot, so the queue requirement is settled before
    // anything is printed.
    void initTestCase()
    {
        VALTORA_REQUIRE_CUPS_PDF_QUEUE("run scripts/start-cups-pdf, or the tests through scripts/test.");
    }

    void receiptArrivesAsAPdfOfItsPageSize()
    {
        ReceiptDocument receipt = test::sampleFullInvoice(receiptLabels(AppLocalizationsEn()));
        // A number of its own, so that this run's files are told from earlier ones.
        const QString number = QStringLiteral("INVE2E") + QString::number(QDateTime::currentMSecsSinceEpoch());
        receipt.transaction.number = number;
        receipt.configuration.slipPrinter = test::cupsPdfQueue.toLower(); // the name is matched ignoring case
        // One copy of this invoice makes two print jobs, the copy and the gift receipt, which are
        // the two suffixes the loop below looks for.
        receipt.configuration.invoiceCopies = 1;

        const QString folder = test::cupsPdfFolder();
        // The snapshot has to come before printing. Taken afterwards, it could already hold a PDF
        // of this run, which the search below would then count among the old files.
        const QSet<QString> before = test::pdfsIn(folder);
        NativePdfReceiptPrinter printer(makeSlipPrintJob(std::make_shared<QtPrintService>()));
        test::await(printer.printReceipt(receipt));

        struct Expected {
            QString suffix;
            PageFormat format;
        };
        // Each expected size is worked out from the same receipt that was printed; the gift
        // receipt has a layout of its own, asked for with the second argument.
        for (const Expected& expected :
             {Expected{QStringLiteral("-copy-1"), ReceiptPdfBuilder::pageFormat(receipt)},
              Expected{QStringLiteral("-gift"), ReceiptPdfBuilder::pageFormat(receipt, true)}}) {
            const QString path = test::awaitPdf(folder, before, number + expected.suffix);
            QVERIFY2(
                !path.isEmpty(),
                qPrintable(QStringLiteral("no PDF of the job %1 arrived in %2").arg(number + expected.suffix, folder)));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const auto sizes = PdfInspection::pageSizes(file.readAll());
            QVERIFY(!sizes.isEmpty());
            const QSizeF points = expected.format.sizePoints();
            // Sizes are in points, 72 to the inch, so the tolerance of 1.5 pt is about half a
            // millimetre: a 76 mm side is 215.4 pt and may arrive as 214 or 216.5. Only the first
            // page is measured.
            QVERIFY2(qAbs(sizes.first().width() - points.width()) < 1.5 &&
                         qAbs(sizes.first().height() - points.height()) < 1.5,
                     qPrintable(QStringLiteral("%1 arrived %2 x %3 pt, laid out for %4 x %5 pt")
                                    .arg(path)
                                    .arg(sizes.first().width())
                                    .arg(sizes.first().height())
                                    .arg(points.width())
                                    .arg(points.height())));
            file.close();
            // Reached only when the checks above hold. A failing check leaves the slot early, so
            // the PDF stays in the folder and can be looked at.
            QFile::remove(path);
        }
    }
};

QTEST_MAIN(TestReceiptPrintE2e)
#include "tst_receipt_print_e2e.moc"
