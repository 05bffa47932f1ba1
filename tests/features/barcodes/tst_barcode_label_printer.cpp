// The label printer over a recording printing service: which printer a name chooses, when the
// system print dialog opens, and how every failure ends.

#include "barcode_samples.h"
#include "support/doubles/recording_print_service.h"
#include "features/barcodes/data/native_pdf_barcode_label_printer.h"
#include "support/await.h"

#include <QtTest>

#include <optional>
#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

// These declarations let test columns carry the types inside a QVariant. They have to stand at
// global scope, ahead of the addColumn and QFETCH calls that use them.
Q_DECLARE_METATYPE(QList<valtora::PrinterEntry>)
Q_DECLARE_METATYPE(valtora::BarcodePrintJob)
Q_DECLARE_METATYPE(valtora::BarcodeFailure)

namespace {

PrinterEntry printer(const char* name, bool available = true, bool isDefault = false)
{
    return PrinterEntry{QString::fromUtf8(name), available, isDefault};
}

// The bytes only need to be recognisable here, because the dispatch tests compare the job's
// printer, name and format and leave its content alone.
BarcodePrintRequest request(const QString& printerName)
{
    return BarcodePrintRequest{QByteArray("%PDF-1.4 labels"), QStringLiteral("Print barcodes"),
                               PageFormat::millimetres(55, 30), printerName};
}

// Runs the step and hands back the failure it was refused with, or nullopt when it finishes. Only
// BarcodeException is caught: a raw std::runtime_error from the print service passes straight
// through, so a test that expects a failure also proves the error was translated.
std::optional<BarcodeFailure> failureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const BarcodeException& refused) {
        return refused.failure();
    }
    return std::nullopt;
}

} // namespace

// The dispatch test calls nativeBarcodePrintDispatch directly, where a refusal shows as false. The
// other tests go through NativePdfBarcodeLabelPrinter, where the same refusal surfaces as
// BarcodeFailure::printing.
class TestBarcodeLabelPrinter : public QObject {
    Q_OBJECT

private slots:
    void dispatch_data()
    {
        QTest::addColumn<bool>("listable");
        QTest::addColumn<QList<PrinterEntry>>("printers");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("direct"); // the printer printed on; empty: none
        QTest::addColumn<bool>("dialog");

        // Two of these names contain "zebra" when case is ignored, but only one equals it, so the
        // first row passes only if an exact match is preferred to a containing one.
        const QList<PrinterEntry> office = {printer("Zebra-Office"), printer("zebra"), printer("Laser", true, true)};
        QTest::newRow("exact ignoring case wins over contains") << true << office << "ZEBRA" << true << "zebra" << false;
        QTest::newRow("one containing name") << true << QList{printer("Shop Zebra ZD421"), printer("Laser")} << "zd421"
                                             << true << "Shop Zebra ZD421" << false;
        QTest::newRow("blanks around the name") << true << office << "  Zebra  " << true << "zebra" << false;
        QTest::newRow("two containing names") << true << QList{printer("Zebra A"), printer("Zebra B")} << "Zebra" << false
                                              << "" << false;
        // Two names equal up to case are ambiguous, so nothing is printed; the choice neither
        // takes the first one nor falls back to containing names.
        QTest::newRow("two exact names") << true << QList{printer("zebra"), printer("ZEBRA"), printer("Zebra X")} << "Zebra"
                                         << false << "" << false;
        // An unavailable printer is no candidate, and the job is not diverted to the Laser that is
        // available.
        QTest::newRow("only match unavailable") << true << QList{printer("Zebra", false), printer("Laser")} << "Zebra"
                                                << false << "" << false;
        QTest::newRow("no match") << true << office << "Godex" << false << "" << false;
        // The list does hold "zebra", but it cannot be read, so a named printer is refused without
        // falling back to the dialog.
        QTest::newRow("cannot list printers") << false << office << "zebra" << false << "" << false;
        // Laser is the default printer in this list, yet the direct column stays empty: without a
        // name the choice is left to the dialog.
        QTest::newRow("empty name opens the dialog despite a default") << true << office << "" << true << "" << true;
        QTest::newRow("blank name opens the dialog") << true << office << "   " << true << "" << true;
        // The dialog path needs no printer list, so it works even where listing is unsupported.
        QTest::newRow("dialog without a printer list") << false << QList<PrinterEntry>() << "" << true << "" << true;
    }

    void dispatch()
    {
        QFETCH(bool, listable);
        QFETCH(QList<PrinterEntry>, printers);
        QFETCH(QString, name);
        QFETCH(bool, printed);
        QFETCH(QString, direct);
        QFETCH(bool, dialog);

        // A fresh service for each row keeps the recorded jobs of one row out of the counts of the
        // next.
        auto service = std::make_shared<RecordingPrintService>();
        service->listable = listable;
        service->printers = printers;
        QCOMPARE(test::await(nativeBarcodePrintDispatch(service, request(name))), printed);
        QCOMPARE(service->dialogJobs().size(), dialog ? 1 : 0);
        const auto directJobs = service->directJobs();
        QCOMPARE(directJobs.size(), direct.isEmpty() ? 0 : 1);
        const QList<RecordingPrintService::Job> jobs = service->jobs;
        // Refused rows record no job, so there is nothing to compare. For a dialog row `direct` is
        // empty, which also checks that the job carries no printer name.
        if (!jobs.isEmpty()) {
            QCOMPARE(jobs.first().printerName, direct);
            QCOMPARE(jobs.first().jobName, QStringLiteral("Print barcodes"));
            QCOMPARE(jobs.first().format, PageFormat::millimetres(55, 30));
        }
    }

    void aCancelledDialogIsAPrintingFailure()
    {
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {printer("Laser", true, true)};
        // An answer of false plays the user closing the dialog without printing.
        service->answer = [](const RecordingPrintService::Job&) { return false; };
        NativePdfBarcodeLabelPrinter labels(makeBarcodePrintDispatch(service));
        BarcodePrintJob job = sampleJob({{detailedProduct(), 1}});
        // sampleJob names "Zebra"; clearing the name is what sends the job to the dialog.
        job.settings.printerName.clear();
        QCOMPARE(failureOf([&] { test::await(labels.printLabels(job, QStringLiteral("Print barcodes"))); }),
                 BarcodeFailure::printing);
        // A search for a missing printer would end in the same failure, so this count proves that
        // the dialog really opened.
        QCOMPARE(service->dialogJobs().size(), 1);
    }

    void theSheetGoesToTheNamedPrinter()
    {
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {printer("Zebra ZD421")};
        NativePdfBarcodeLabelPrinter labels(makeBarcodePrintDispatch(service));
        BarcodePrintJob job = sampleJob({{detailedProduct(), 3}}, 2);
        // Blanks and case differ from the listed name on purpose; the recorded job must carry the
        // name as the service lists it.
        job.settings.printerName = QStringLiteral(" zebra zd421 ");
        test::await(labels.printLabels(job, QStringLiteral("Imprimir códigos de barras")));
        QCOMPARE(service->directJobs().size(), 1);
        const RecordingPrintService::Job printed = service->directJobs().first();
        QCOMPARE(printed.printerName, QStringLiteral("Zebra ZD421"));
        QCOMPARE(printed.jobName, QStringLiteral("Imprimir códigos de barras"));
        // Two columns of 55 mm and one 2 mm gap make 55 * 2 + 2 = 112 mm. The third label adds a
        // page, not width.
        QCOMPARE(printed.format, PageFormat::millimetres(112, 30));
        QVERIFY(printed.bytes.startsWith("%PDF"));
    }

    void failuresEndAsPrinting_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("no such printer") << 0;
        QTest::newRow("listing fails") << 1;
        QTest::newRow("printing fails") << 2;
        QTest::newRow("printer refuses the job") << 3;
    }

    void failuresEndAsPrinting()
    {
        QFETCH(int, fault);
        auto service = std::make_shared<RecordingPrintService>();
        // The sample job asks for "Zebra". Only case 0 leaves it out of the list; the other cases
        // must find the printer first so that their own fault is reached.
        service->printers = {printer(fault == 0 ? "Laser" : "Zebra")};
        if (fault == 1) service->listFailure = std::make_exception_ptr(std::runtime_error("cups down"));
        if (fault == 2) service->printFailure = std::make_exception_ptr(std::runtime_error("cups down"));
        if (fault == 3) service->answer = [](const RecordingPrintService::Job&) { return false; };
        NativePdfBarcodeLabelPrinter labels(makeBarcodePrintDispatch(service));
        QCOMPARE(failureOf([&] {
                     test::await(labels.printLabels(sampleJob({{detailedProduct(), 1}}), QStringLiteral("Print barcodes")));
                 }),
                 BarcodeFailure::printing);
    }

    void anInvalidJobIsRefusedBeforeAnythingIsAsked_data()
    {
        QTest::addColumn<BarcodePrintJob>("job");
        QTest::addColumn<BarcodeFailure>("expected");
        // Each row breaks one thing and keeps the rest valid: a label 19 mm wide on 1 column, 501
        // copies of one product, and a tab inside the barcode.
        QTest::newRow("settings") << sampleJob({{detailedProduct(), 1}}, 1, 19) << BarcodeFailure::invalidSettings;
        QTest::newRow("queue") << sampleJob({{detailedProduct(), 501}}) << BarcodeFailure::invalidQueue;
        BarcodeProduct tab = detailedProduct();
        tab.ean = QStringLiteral("60\t01");
        QTest::newRow("barcode") << sampleJob({{tab, 1}}) << BarcodeFailure::invalidBarcode;
    }

    void anInvalidJobIsRefusedBeforeAnythingIsAsked()
    {
        QFETCH(BarcodePrintJob, job);
        QFETCH(BarcodeFailure, expected);
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {printer("Zebra")};
        int calls = 0;
        // The counter wraps the real dispatch. An empty job list alone would not be enough, since
        // a dispatch that finds no printer records no job either; zero calls shows the refusal
        // came before dispatching.
        NativePdfBarcodeLabelPrinter labels([service, &calls](BarcodePrintRequest request) {
            ++calls;
            return nativeBarcodePrintDispatch(service, std::move(request));
        });
        QCOMPARE(failureOf([&] { test::await(labels.printLabels(job, QStringLiteral("Print barcodes"))); }), expected);
        QCOMPARE(calls, 0);
        QVERIFY(service->jobs.isEmpty());
    }
};

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestBarcodeLabelPrinter)
#include "tst_barcode_label_printer.moc"
