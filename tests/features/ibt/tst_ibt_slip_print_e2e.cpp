// End to end: a transfer slip printed through the Qt printing service to the CUPS PDF queue that
// scripts/start-cups-pdf sets up arrives as one PDF of the slip's page size, both copies in it.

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

namespace {

const QString queue = QStringLiteral("ValtoraPDF");

// cups-pdf writes to "${HOME}/PDF" of the job's owner unless configured otherwise.
QString outputFolder()
{
    const QString configured = qEnvironmentVariable("VALTORA_CUPS_PDF_OUT");
    return configured.isEmpty() ? QDir::home().filePath(QStringLiteral("PDF")) : configured;
}

QSet<QString> pdfsIn(const QString& folder)
{
    QSet<QString> found;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
        found.insert(info.absoluteFilePath());
    }
    return found;
}

// The new PDF whose name carries `marker`, once cups-pdf has finished writing it (bounded wait).
QString awaitPdf(const QString& folder, const QSet<QString>& before, const QString& marker)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        for (const QString& path : pdfsIn(folder) - before) {
            if (!QFileInfo(path).fileName().contains(marker)) continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed().endsWith("%%EOF")) return path;
        }
        QThread::msleep(200);
    }
    return QString();
}

} // namespace

class TestIbtSlipPrintE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QPrinterInfo::printerInfo(queue).isNull()) {
            QSKIP("No CUPS PDF queue \"ValtoraPDF\": run scripts/start-cups-pdf to print end to end.");
        }
    }

    void theSlipArrivesAsAPdfOfItsPageSize()
    {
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
        const IbtSlipDocument slip{record, queue.toLower(), ibtSlipLabels(AppLocalizationsEn())};

        const QString folder = outputFolder();
        const QSet<QString> before = pdfsIn(folder);
        NativePdfIbtSlipPrinter printer(std::make_shared<QtPrintService>());
        test::await(printer.printSlip(slip, 2));

        const QString path = awaitPdf(folder, before, number);
        QVERIFY2(!path.isEmpty(), qPrintable(QStringLiteral("no PDF of the job IBT %1 arrived in %2").arg(number, folder)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto sizes = PdfInspection::pageSizes(bytes);
        QCOMPARE(sizes.size(), 2);
        const QSizeF points = IbtSlipPdfBuilder::pageFormat().sizePoints();
        QVERIFY2(qAbs(sizes.first().width() - points.width()) < 1.5 && qAbs(sizes.first().height() - points.height()) < 1.5,
                 qPrintable(QStringLiteral("arrived %1 x %2 pt").arg(sizes.first().width()).arg(sizes.first().height())));
        file.close();
        QFile::remove(path);
    }
};

QTEST_MAIN(TestIbtSlipPrintE2e)
#include "tst_ibt_slip_print_e2e.moc"
