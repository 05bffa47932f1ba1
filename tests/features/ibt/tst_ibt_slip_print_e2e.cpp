// End to end: a transfer slip printed through the Qt printing service to the CUPS PDF queue that
// scripts/start-cups-pdf sets up arrives as one PDF of the slip's page size, both copies in it.

#include "support/cups_pdf_queue.h"
#include "core/printing/pdf_inspection.h"
#include "core/printing/qt_print_service.h"
#include "features/ibt/data/ibt_slip_pdf_builder.h"
#include "features/ibt/data/native_pdf_ibt_slip_printer.h"
#include "features/ibt/view/ibt_slip_labels.h"
#include "l10n/app_localizations.h"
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

class TestIbtSlipPrintE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Checked once before the test, which needs a real queue to print to.
        VALTORA_REQUIRE_CUPS_PDF_QUEUE("run scripts/start-cups-pdf, or the tests through scripts/test.");
    }

    void theSlipArrivesAsAPdfOfItsPageSize()
    {
        // The current time in milliseconds makes the number differ from run to run, so this job's
        // PDF can be told from those of earlier runs.
        const QString number = QStringLiteral("IBTE2E") + QString::number(QDateTime::currentMSecsSinceEpoch());
        IbtRecord record;
        record.ibtNo = number;
        record.branchFromName = QStringLiteral("Rosebank");
        record.branchToName = QStringLiteral("O.R. Tambo Duty Free");
        record.date = QDateTime::currentDateTime();
        record.lineCount = 1;
        IbtLine line;
        line.line = 1;
        line.ean = QStringLiteral("6009014800563");
        line.description = QStringLiteral("Leather belt");
        line.quantity = Decimal::fromInt(2);
        record.lines = {line};
        // The name is matched ignoring case.
        const IbtSlipDocument slip{record, test::cupsPdfQueue.toLower(), ibtSlipLabels(AppLocalizationsEn())};

        const QString folder = test::cupsPdfFolder();
        // Taken before printing: a listing made afterwards could already hold the new PDF, which
        // would then pass for an old one.
        const QSet<QString> before = test::pdfsIn(folder);
        NativePdfIbtSlipPrinter printer(std::make_shared<QtPrintService>());
        test::await(printer.printSlip(slip, 2));

        const QString path = test::awaitPdf(folder, before, number);
        QVERIFY2(!path.isEmpty(), qPrintable(QStringLiteral("no PDF of the job IBT %1 arrived in %2").arg(number, folder)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto sizes = PdfInspection::pageSizes(bytes);
        // Both copies arrive in the one file, a page each, as the slip has a single short line.
        QCOMPARE(sizes.size(), 2);
        const QSizeF points = IbtSlipPdfBuilder::pageFormat().sizePoints();
        // The size may differ by less than 1.5 points, about half a millimetre, on each side,
        // which leaves room for rounding on the way through the print system. Only the first page
        // is measured.
        QVERIFY2(qAbs(sizes.first().width() - points.width()) < 1.5 && qAbs(sizes.first().height() - points.height()) < 1.5,
                 qPrintable(QStringLiteral("arrived %1 x %2 pt").arg(sizes.first().width()).arg(sizes.first().height())));
        // Closed before it is removed, because some platforms refuse to delete an open file. A
        // failed check returns earlier, so the PDF then stays in the folder for a look.
        file.close();
        QFile::remove(path);
    }
};

QTEST_MAIN(TestIbtSlipPrintE2e)
#include "tst_ibt_slip_print_e2e.moc"
