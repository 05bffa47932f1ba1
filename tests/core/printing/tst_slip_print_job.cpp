/*
 * Checks how a slip print job picks its way to paper: straight to a printer, through the dialog,
 * or not at all. RecordingPrintService stands in for the real service; a test sets its printers,
 * its answer or its failure, awaits the job and then reads the recorded jobs. The choice of
 * printer is a table of cases run through one test body, while the other tests cover refused jobs,
 * a failing printer list and a job bound to its service.
 */
#include "support/doubles/recording_print_service.h"
#include "core/printing/slip_print_job.h"
#include "support/await.h"

#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

using valtora::PageFormat;
using valtora::PrinterEntry;
using valtora::RecordingPrintService;
using valtora::SlipPrintRequest;
using Route = RecordingPrintService::Job::Route;

namespace {

// Bytes, job name and format are fixed so that the tests can compare them after the job; just the
// configured printer varies. The bytes need not be a readable PDF, because the recording service
// merely keeps them.
SlipPrintRequest request(std::optional<QString> configuredPrinter)
{
    return SlipPrintRequest{QByteArrayLiteral("%PDF-1.4 test"), QStringLiteral("INV01Z000001-copy-1"),
                            PageFormat::millimetres(72, 194), std::move(configuredPrinter)};
}

} // namespace

// Test table columns store their values through Qt's metatype system, which needs this declaration
// before addColumn and QFETCH use the type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSlipPrintJob : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this function first and then runs choosesThePrinter() once per row. The values
    // of a row must follow the order and the types of the columns.
    void choosesThePrinter_data()
    {
        QTest::addColumn<bool>("listable");
        QTest::addColumn<QList<PrinterEntry>>("printers");
        QTest::addColumn<std::optional<QString>>("configured");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("route"); // "direct:<printer>", "dialog" or "none"

        // The two flags mean available and default, in that order, as the cases below use them.
        const PrinterEntry slip{QStringLiteral("slip"), true, false};
        const PrinterEntry slipOff{QStringLiteral("slip"), false, false};
        const PrinterEntry office{QStringLiteral("Office"), true, true};
        const PrinterEntry officeOff{QStringLiteral("Office"), false, true};
        const std::optional<QString> none;

        // The job must go out under the name in the list, "slip", and not under the configured
        // spelling "SLIP".
        QTest::newRow("configured name matches ignoring case")
            << true << QList<PrinterEntry>{office, slip} << std::optional<QString>(QStringLiteral("SLIP")) << true
            << QStringLiteral("direct:slip");
        // A configured printer is binding: if it cannot print, the answer is false, even though
        // the default printer Office is available.
        QTest::newRow("configured printer not available")
            << true << QList<PrinterEntry>{office, slipOff} << std::optional<QString>(QStringLiteral("SLIP")) << false
            << QStringLiteral("none");
        QTest::newRow("configured printer not listed: no default, no dialog")
            << true << QList<PrinterEntry>{office} << std::optional<QString>(QStringLiteral("SLIP")) << false
            << QStringLiteral("none");
        // The first entry matches but is not available, so it is passed over. Of the two that
        // remain, "Slip" stands before "slip" and is taken.
        QTest::newRow("first available match wins")
            << true << QList<PrinterEntry>{slipOff, PrinterEntry{QStringLiteral("Slip"), true, false}, slip}
            << std::optional<QString>(QStringLiteral("slip")) << true << QStringLiteral("direct:Slip");
        // Without a usable list the configured name cannot be checked, so the user is asked,
        // although the service does hold a matching entry.
        QTest::newRow("configured name but printers cannot be listed")
            << false << QList<PrinterEntry>{slip} << std::optional<QString>(QStringLiteral("slip")) << true
            << QStringLiteral("dialog");
        // The default flag decides and not the position: slip comes first and is available, yet
        // Office prints.
        QTest::newRow("no configured printer: the available default")
            << true << QList<PrinterEntry>{slip, office} << none << true << QStringLiteral("direct:Office");
        // The available slip is not picked in place of the default, because nobody chose it.
        QTest::newRow("no configured printer, default not available: dialog")
            << true << QList<PrinterEntry>{slip, officeOff} << none << true << QStringLiteral("dialog");
        QTest::newRow("no printers at all: dialog")
            << true << QList<PrinterEntry>{} << none << true << QStringLiteral("dialog");
    }

    void choosesThePrinter()
    {
        QFETCH(bool, listable);
        QFETCH(QList<PrinterEntry>, printers);
        QFETCH(std::optional<QString>, configured);
        QFETCH(bool, printed);
        QFETCH(QString, route);

        auto service = std::make_shared<RecordingPrintService>();
        service->listable = listable;
        service->printers = printers;
        const bool answer = valtora::test::await(valtora::nativeReceiptPrintJob(service, request(configured)));

        QCOMPARE(answer, printed);
        // Returns early because no job exists here, and first() below needs a list that is not
        // empty.
        if (route == QLatin1String("none")) {
            QVERIFY2(service->jobs.isEmpty(), "nothing may be printed and no dialog may open");
            return;
        }
        QCOMPARE(service->jobs.size(), 1);
        const auto& job = service->jobs.first();
        if (route == QLatin1String("dialog")) {
            QCOMPARE(job.route, Route::dialog);
        } else {
            QCOMPARE(job.route, Route::direct);
            // Puts the expected route together again from the recorded name, so the comparison is
            // exact, upper and lower case included.
            QCOMPARE(QStringLiteral("direct:") + job.printerName, route);
        }
        // Name, format and bytes must arrive unchanged by either route.
        QCOMPARE(job.jobName, QStringLiteral("INV01Z000001-copy-1"));
        QCOMPARE(job.format, PageFormat::millimetres(72, 194));
        QCOMPARE(job.bytes, QByteArrayLiteral("%PDF-1.4 test"));
    }

    void answersWhatThePrinterOrTheDialogAnswered_data()
    {
        QTest::addColumn<std::optional<QString>>("configured");
        QTest::newRow("direct") << std::optional<QString>(QStringLiteral("slip"));
        QTest::newRow("dialog cancelled") << std::optional<QString>();
    }

    void answersWhatThePrinterOrTheDialogAnswered()
    {
        QFETCH(std::optional<QString>, configured);
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("slip"), true, false}};
        // The service records the job but answers false, like a printer that refuses or a dialog
        // that is cancelled. The result must be false too, and the single job shows that no second
        // attempt follows.
        service->answer = [](const RecordingPrintService::Job&) { return false; };
        QVERIFY(!valtora::test::await(valtora::nativeReceiptPrintJob(service, request(configured))));
        QCOMPARE(service->jobs.size(), 1);
    }

    void aListingFailureReachesTheCaller()
    {
        auto service = std::make_shared<RecordingPrintService>();
        // A listing that fails is not the same as printers that cannot be listed: the latter leads
        // to the dialog, while this exception must come out through await() with nothing printed.
        service->listFailure = std::make_exception_ptr(std::runtime_error("cups is down"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 valtora::test::await(valtora::nativeReceiptPrintJob(service, request(std::nullopt))));
        QVERIFY(service->jobs.isEmpty());
    }

    void theBoundJobUsesItsService()
    {
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("Slip"), true, true}};
        // makeSlipPrintJob() ties the service to the job, so the caller passes just the request.
        const valtora::SlipPrintJob job = valtora::makeSlipPrintJob(service);
        QVERIFY(valtora::test::await(job(request(std::nullopt))));
        QCOMPARE(service->jobNames(), QStringList{QStringLiteral("INV01Z000001-copy-1")});
    }
};

// The recording service paints nothing and opens no dialog, so an application object without a GUI
// is enough.
QTEST_GUILESS_MAIN(TestSlipPrintJob)
#include "tst_slip_print_job.moc"
