// Every kind of reprinted document as it comes out of the reprint printer, in English and Spanish:
// the printer renders the fixture payloads (the ERP's slip shape) and sends them to a recording
// printing service, and pdftoppm draws each page of what was sent as <kind>_<language>[-<page>].png.
// A kind the printer refuses or cannot render is reported with its failure and fails the capture.

#include "captures/capture_session.h"
#include "features/reprints/reprint_payloads.h"

#include "support/doubles/recording_print_service.h"
#include "features/reprints/data/native_pdf_reprint_printer.h"
#include "features/reprints/domain/reprint_labels.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

struct Sample {
    const char* name;
    ReprintJob job;
};

QList<Sample> samples()
{
    return {
        {"invoice", reprintJob(ReprintKind::invoice, invoicePayload())},
        {"gift_invoice", reprintJob(ReprintKind::giftInvoice, giftInvoicePayload())},
        {"shift_close", reprintJob(ReprintKind::shiftClose, shiftClosePayload())},
        {"payout", reprintJob(ReprintKind::payout, payoutPayload())},
        {"transfer", reprintJob(ReprintKind::ibt, ibtPayload())},
        {"debtor_receipt_a4",
         reprintJob(ReprintKind::debtorPayment, debtorReceiptPayload(), 1, false, ReprintFormat::a4)},
        {"debtor_receipt_roll", reprintJob(ReprintKind::debtorPayment, debtorReceiptPayload())},
        {"debtor_payment_slip", reprintJob(ReprintKind::debtorPayment, debtorSlipPayload())},
        {"layby_payment_slip", reprintJob(ReprintKind::laybyPayment, laybyPaymentPayload(), 1, false)},
    };
}

// The failure of the print, in a word, or nothing when it printed.
QString printOutcome(ReprintSlipPrinter& printer, const ReprintJob& job, const ReprintLabels& labels)
{
    QString outcome;
    bool done = false;
    QEventLoop loop;
    auto run = [](ReprintSlipPrinter& p, ReprintJob j, ReprintLabels l, QString& out, bool& finished,
                  QEventLoop& l2) -> QCoro::Task<> {
        try {
            co_await p.printJobs({j}, l, QStringLiteral("Slip"));
        } catch (const ReprintException& e) {
            out = toText(e.failure());
        } catch (const std::exception& e) {
            out = QString::fromUtf8(e.what());
        }
        finished = true;
        l2.quit();
    };
    auto task = run(printer, job, labels, outcome, done, loop);
    if (!done) loop.exec();
    return outcome;
}

bool drawPages(const QByteArray& pdf, const QString& pngBase)
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return false;
    file.close();
    QProcess tool;
    tool.start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), path, pngBase});
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    capture::CaptureSession session;
    int failures = 0;
    for (const QString& language : session.languages()) {
        session.useLanguage(language);
        const ReprintLabels labels =
            language == QLatin1String("es") ? reprintLabels(AppLocalizationsEs()) : reprintLabels(AppLocalizationsEn());
        for (const Sample& sample : samples()) {
            auto service = std::make_shared<RecordingPrintService>();
            service->printers = {PrinterEntry{QStringLiteral("Slip"), true, true}};
            NativePdfReprintPrinter printer(service);
            const QString name = QString::fromLatin1(sample.name) + QLatin1Char('_') + language;
            const QString failure = printOutcome(printer, sample.job, labels);
            if (!failure.isEmpty() || service->jobs.isEmpty()) {
                std::fprintf(stderr, "capture: %s was not printed (%s)\n", qPrintable(name), qPrintable(failure));
                ++failures;
                continue;
            }
            if (!drawPages(service->jobs.front().bytes, QDir(session.folder()).filePath(name))) {
                std::fprintf(stderr, "capture: pdftoppm could not draw %s\n", qPrintable(name));
                ++failures;
                continue;
            }
            std::printf("%s: %s, %g x %g mm\n", qPrintable(name), qPrintable(service->jobs.front().jobName),
                        service->jobs.front().format.widthMm, service->jobs.front().format.heightMm);
            session.noteWritten(QDir(session.folder()).filePath(name));
        }
    }
    return failures == 0 ? session.finish() : 1;
}
