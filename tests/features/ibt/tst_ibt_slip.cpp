// The transfer slip: its page, copies, quantities and labels as a reader of the PDF finds them, and
// the choice of printer through a recording printing service.

#include "core/printing/pdf_inspection.h"
#include "core/printing/roll_edges.h"
#include "support/doubles/recording_print_service.h"
#include "features/ibt/data/ibt_slip_pdf_builder.h"
#include "features/ibt/data/native_pdf_ibt_slip_printer.h"
#include "features/ibt/view/ibt_slip_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/app_translations.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QtTest>

#include <stdexcept>

using namespace valtora;
using valtora::test::dec;
using valtora::test::PdfInspection;

namespace {

IbtLine line(qint64 number, const char* quantity, std::optional<qint64> tag = std::nullopt)
{
    IbtLine out;
    out.line = number;
    out.productId = 30 + number;
    out.ean = QStringLiteral("600901480056%1").arg(number);
    out.description = QStringLiteral("Leather belt %1").arg(number);
    out.quantity = dec(quantity);
    out.rfidTagId = tag;
    return out;
}

// The slip the cases share, built anew on each call, so a case may change its own copy freely. The
// quantities 1, 1.50 and 3 add up to the 5.5 that the text cases look for. Other cases repeat the
// number, date and branch names literally, so a change here has to be made there too.
IbtSlipDocument document(const AppLocalizations& language = AppLocalizationsEn())
{
    IbtRecord record;
    record.id = 7;
    record.ibtNo = QStringLiteral("IBT-JHB01-000103");
    record.shiftNo = QStringLiteral("SFTJHB011-000012");
    record.branchFromName = QStringLiteral("Rosebank");
    record.branchToName = QStringLiteral("O.R. Tambo Duty Free");
    record.date = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    // Set by hand, not taken from the lines: a case that appends lines leaves it at 3.
    record.lineCount = 3;
    record.reference = QStringLiteral("Stock rebalance");
    record.lines = {line(1, "1"), line(2, "1.50"), line(3, "3", 501)};
    // No printer is named here; choosesThePrinter fills the name in for the rows that have one.
    return IbtSlipDocument{record, std::nullopt, ibtSlipLabels(language)};
}

// Turns the end of a print task into one string, so that success and each error message fit the
// same column of a data table. The await passes on what the task threw; an exception not derived
// from std::exception is not caught here and would reach the test framework.
QString outcomeOf(QCoro::Task<> task)
{
    try {
        test::await(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("printed");
}

} // namespace

class TestIbtSlip : public QObject {
    Q_OBJECT

private slots:
    void aCopyIsOneRollPageInLiberationSans()
    {
        const IbtSlipPdf pdf = IbtSlipPdfBuilder::render(document());
        PdfInspection::keep(pdf.bytes, PdfInspection::artefactFolder(QStringLiteral("ibt")) + QStringLiteral("/slip-en"));
        const auto info = PdfInspection::info(pdf.bytes);
        // The roll's 76 x 297 mm in points: 76 / 25.4 * 72 = 215.433 and 297 / 25.4 * 72 = 841.89.
        QCOMPARE(info.value(QStringLiteral("Page size")), QStringLiteral("215.433 x 841.89 pts"));
        QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("IBT-JHB01-000103"));
        QCOMPARE(info.value(QStringLiteral("Author")), QStringLiteral("Valtora Point of Sale"));
        QCOMPARE(pdf.format, PageFormat::roll(76, 297, 2));
        for (const auto& font : PdfInspection::fonts(pdf.bytes))
            QVERIFY2(font.name.contains(QLatin1String("LiberationSans")), qPrintable(font.name));
    }

    void aCopyKeepsClearOfTheRollsEdges()
    {
        // The helper returns the offending text, so an empty string means the slip passes and a
        // failure shows what strayed. The 2 is the same figure the slip's roll format carries as
        // its third argument.
        const QString past = test::textPastTheRollsEdges(IbtSlipPdfBuilder::render(document()).bytes, 2);
        QVERIFY2(past.isEmpty(), qPrintable(past));
    }

    void printsQuantitiesInTheirShortestForm()
    {
        const QString text = PdfInspection::flatText(IbtSlipPdfBuilder::render(document()).bytes);
        // The space after "Qty 1 " and "Qty 1.5 " is part of the check: without it "Qty 1" would
        // be found in "Qty 1.5" as well, and "Qty 1.5" in an unshortened "Qty 1.50". The third
        // line also shows the tag id following the quantity.
        for (const char* expected :
             {"INTER-BRANCH TRANSFER", "IBT-JHB01-000103", "From Rosebank", "To O.R. Tambo Duty Free",
              "Shift SFTJHB011-000012", "Reference Stock rebalance", "1. Leather belt 1", "6009014800561 Qty 1 ",
              "6009014800562 Qty 1.5 ", "6009014800563 Qty 3 RFID 501", "Lines 3", "Total quantity 5.5",
              "Sent by: __________ Received by: __________"})
            QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(QStringLiteral("%1 not in: %2").arg(expected, text)));
        // Uses the builder's own date text, so this only proves that the date is printed after its
        // label; the form itself is pinned by the literal below.
        QVERIFY2(text.contains(QLatin1String("Date ") + IbtSlipPdfBuilder::dateText(document().record.date)),
                 qPrintable(text));
        QCOMPARE(IbtSlipPdfBuilder::dateText(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
                 QStringLiteral("2024-03-05 14:07:09.000"));
    }

    void anEmptyReferencePrintsNoRow()
    {
        IbtSlipDocument slip = document();
        // Only the value is cleared and the label stays in the document, so the label's absence
        // from the text proves that the whole row was left out.
        slip.record.reference.clear();
        QVERIFY(!PdfInspection::flatText(IbtSlipPdfBuilder::render(slip).bytes).contains(QLatin1String("Reference")));
    }

    void printsSpanishLabels()
    {
        const QString text = PdfInspection::flatText(IbtSlipPdfBuilder::render(document(AppLocalizationsEs())).bytes);
        // The numbers keep their decimal point in Spanish: 1.5 and 5.5, not 1,5 and 5,5.
        for (const char* expected : {"TRANSFERENCIA ENTRE SUCURSALES", "Cant. 1.5", "RFID 501", "Cantidad total 5.5",
                                     "Enviado por: __________ Recibido por: __________"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QStringLiteral("%1 not in: %2").arg(expected, text)));
    }

    void everyCopyStartsOnAPageOfItsOwn()
    {
        IbtSlipDocument slip = document();
        const IbtSlipPdf one = IbtSlipPdfBuilder::render(slip, 1);
        const IbtSlipPdf two = IbtSlipPdfBuilder::render(slip, 2);
        QCOMPARE(PdfInspection::info(two.bytes).value(QStringLiteral("Pages")), QStringLiteral("2"));
        // The extracted text separates pages by form feeds. Empty parts are skipped, so that a
        // form feed after the last page does not count as a third page.
        const QStringList pages = PdfInspection::text(two.bytes).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).simplified(), pages.at(1).simplified());
        // simplified() treats a form feed as white space, so the single copy's text can be
        // compared without splitting it first.
        QCOMPARE(pages.at(0).simplified(), PdfInspection::text(one.bytes).simplified());

        // A long transfer runs over a second page of the same copy; the next copy starts after it.
        for (qint64 n = 4; n <= 40; ++n)
            slip.record.lines.append(line(n, "1"));
        // Forty lines now, three from the shared document and 37 from the loop.
        QCOMPARE(PdfInspection::info(IbtSlipPdfBuilder::render(slip, 1).bytes).value(QStringLiteral("Pages")),
                 QStringLiteral("2"));
        // Two copies of two pages make four. If the second copy began in the space left by the
        // first, the count could come out lower.
        QCOMPARE(PdfInspection::info(IbtSlipPdfBuilder::render(slip, 2).bytes).value(QStringLiteral("Pages")),
                 QStringLiteral("4"));
    }

    void zeroCopiesFailBeforePrinting()
    {
        auto service = std::make_shared<RecordingPrintService>();
        NativePdfIbtSlipPrinter printer(service);
        // The builder throws directly, while the printer below delivers its error through the
        // task, so the two are checked in different ways.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, IbtSlipPdfBuilder::render(document(), 0));
        QVERIFY(outcomeOf(printer.printSlip(document(), 0)).contains(QLatin1String("copies")));
        QVERIFY(service->jobs.isEmpty());
    }

    void choosesThePrinter_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QList<PrinterEntry>>("printers");
        QTest::addColumn<bool>("listable");
        QTest::addColumn<bool>("dialogConfirms");
        // The string outcomeOf returns: "printed" or the error's message.
        QTest::addColumn<QString>("expected");
        // The way the job went, then a colon and the printer's name; empty when no job may reach
        // the service.
        QTest::addColumn<QString>("route");
        // The two flags tell whether the printer is available and whether it is the default, in
        // that order.
        const PrinterEntry slip{QStringLiteral("Slip-Printer"), true, false};
        const PrinterEntry office{QStringLiteral("Office"), true, true};
        const PrinterEntry slipOff{QStringLiteral("Slip-Printer"), false, false};
        // The job carries the name as the system lists it, not as it was configured.
        QTest::newRow("configured, differing in case") << "SLIP-printer" << QList<PrinterEntry>{office, slip} << true
                                                      << true << "printed" << "direct:Slip-Printer";
        // A named printer that is unavailable is an error. The slip does not go to Office instead,
        // although that one is available and the default.
        QTest::newRow("configured, only unavailable") << "slip-printer" << QList<PrinterEntry>{office, slipOff} << true
                                                     << true << "Configured printer unavailable" << "";
        QTest::newRow("no name: the default") << "" << QList<PrinterEntry>{slip, office} << true << true << "printed"
                                              << "direct:Office";
        QTest::newRow("no name, no default: the dialog") << "" << QList<PrinterEntry>{slip} << true << true
                                                         << "printed" << "dialog:";
        // The service still records the job, since the refusal comes from the dialog it was handed
        // to; hence a route together with an error.
        QTest::newRow("dialog cancelled") << "" << QList<PrinterEntry>{slip} << true << false
                                          << "IBT slip was not printed" << "dialog:";
        // Without a list the configured name cannot be matched, so the user chooses in the dialog.
        QTest::newRow("printers cannot be listed") << "Slip-Printer" << QList<PrinterEntry>{slip} << false << true
                                                   << "printed" << "dialog:";
    }

    void choosesThePrinter()
    {
        QFETCH(QString, configured);
        QFETCH(QList<PrinterEntry>, printers);
        QFETCH(bool, listable);
        QFETCH(bool, dialogConfirms);
        QFETCH(QString, expected);
        QFETCH(QString, route);
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = printers;
        service->listable = listable;
        // Direct jobs are accepted in each row; the dialogConfirms column decides only for jobs
        // sent through the dialog.
        service->answer = [dialogConfirms](const RecordingPrintService::Job& job) {
            return job.route == RecordingPrintService::Job::Route::direct || dialogConfirms;
        };
        IbtSlipDocument slip = document();
        // An empty column leaves the name unset rather than set to an empty string.
        if (!configured.isEmpty()) slip.printerName = configured;

        NativePdfIbtSlipPrinter printer(service);
        QCOMPARE(outcomeOf(printer.printSlip(slip, 2)), expected);

        if (route.isEmpty()) {
            QVERIFY(service->jobs.isEmpty());
            return;
        }
        // Two copies were asked for, yet one job is expected: the copies are pages of a single
        // PDF, as the page count at the end confirms.
        QCOMPARE(service->jobs.size(), 1);
        const auto& job = service->jobs.front();
        // A dialog job names no printer, so its route ends at the colon.
        QCOMPARE((job.route == RecordingPrintService::Job::Route::direct ? QStringLiteral("direct:")
                                                                          : QStringLiteral("dialog:")) +
                     job.printerName,
                 route);
        QCOMPARE(job.jobName, QStringLiteral("IBT IBT-JHB01-000103"));
        QCOMPARE(job.format, IbtSlipPdfBuilder::pageFormat());
        QCOMPARE(PdfInspection::info(job.bytes).value(QStringLiteral("Pages")), QStringLiteral("2"));
    }
};

QTEST_MAIN(TestIbtSlip)
#include "tst_ibt_slip.moc"
