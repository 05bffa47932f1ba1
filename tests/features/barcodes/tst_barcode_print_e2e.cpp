// End to end: a 55 x 30 mm label sheet printed through the Qt printing service to the CUPS PDF queue
// that scripts/start-cups-pdf sets up arrives as a PDF of 155.91 x 85.04 pt pages.

#include "support/cups_pdf_queue.h"
#include "barcode_samples.h"
#include "core/printing/pdf_inspection.h"
#include "core/printing/qt_print_service.h"
#include "features/barcodes/data/native_pdf_barcode_label_printer.h"
#include "support/await.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QThread>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

class TestBarcodePrintE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VALTORA_REQUIRE_CUPS_PDF_QUEUE("run scripts/start-cups-pdf, or the tests through scripts/test.");
    }

    void aLabelSheetArrivesAtItsPageSize()
    {
        // A job name of its own, so that this run's file is told from earlier ones.
        const QString jobName = QStringLiteral("Labels") + QString::number(QDateTime::currentMSecsSinceEpoch());
        BarcodePrintJob job = sampleJob({{detailedProduct(), 2}});
        job.settings.printerName = QStringLiteral("valtorapdf"); // an exact match ignoring case

        const QString folder = test::cupsPdfFolder();
        const QSet<QString> before = test::pdfsIn(folder);
        NativePdfBarcodeLabelPrinter printer(makeBarcodePrintDispatch(std::make_shared<QtPrintService>()));
        test::await(printer.printLabels(job, jobName));

        const QString path = test::awaitPdf(folder, before, jobName);
        QVERIFY2(!path.isEmpty(), qPrintable(QStringLiteral("no PDF of the job %1 arrived in %2").arg(jobName, folder)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        const auto sizes = PdfInspection::pageSizes(pdf);
        QCOMPARE(sizes.size(), 2);
        for (const QSizeF& size : sizes) {
            QVERIFY2(qAbs(size.width() - 155.91) < 0.01 && qAbs(size.height() - 85.04) < 0.01,
                     qPrintable(QStringLiteral("%1 arrived %2 x %3 pt").arg(path).arg(size.width()).arg(size.height())));
        }
        QCOMPARE(PdfInspection::barcodes(pdf), QStringList{QStringLiteral("CODE-128:6001000000028")});
        file.close();
        QFile::remove(path);
    }
};

QTEST_MAIN(TestBarcodePrintE2e)
#include "tst_barcode_print_e2e.moc"
