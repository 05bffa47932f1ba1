/*
 * Checks how receipt and credit note printers turn a document into named print jobs, without a
 * real printer. A document goes through the native printer and its slip print job into a recording
 * service, which keeps the jobs it is given; the tests then read back their names, order, printer,
 * format and bytes. The same service is also told which printers exist and when to refuse or fail,
 * so it has to be set up before printing. Bench holds these parts for the receipt tests, while the
 * credit note test builds its own. Refusals and failures are expected to surface as
 * ReceiptPrintingException.
 */
#include "support/doubles/recording_print_service.h"
#include "core/printing/slip_print_job.h"
#include "features/sales/data/receipts/credit_note_pdf_builder.h"
#include "features/sales/data/receipts/native_pdf_credit_note_printer.h"
#include "features/sales/data/receipts/native_pdf_receipt_printer.h"
#include "features/sales/data/receipts/receipt_pdf_builder.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "l10n/app_localizations.h"
#include "receipt_samples.h"
#include "support/await.h"

#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace valtora;
using Job = RecordingPrintService::Job;

namespace {

// The service is declared before the printer because members are initialised in that order and the
// printer is built from it. Both share the one service, so a test can still change its printers or
// answers after construction.
struct Bench {
    std::shared_ptr<RecordingPrintService> service = std::make_shared<RecordingPrintService>();
    NativePdfReceiptPrinter printer{makeSlipPrintJob(service)};
    int confirmations = 0;

    // One usable printer that is not the default, so a job reaches it only when the receipt names
    // it.
    Bench() { service->printers = {PrinterEntry{QStringLiteral("slip"), true, false}}; }

    // A callback answering `answer` and counting how often it was asked. The counter outlives the
    // callback's use within one test.
    ConfirmNextReceipt confirm(bool answer)
    {
        // The inner lambda captures nothing and takes its values as parameters, which are copied
        // into the coroutine's frame. A coroutine lambda with captures would read them from the
        // lambda object, which may be gone by the time the coroutine resumes.
        return [counter = &confirmations, answer]() -> QCoro::Task<bool> {
            return [](int* asked, bool reply) -> QCoro::Task<bool> {
                ++*asked;
                co_return reply;
            }(counter, answer);
        };
    }
};

ReceiptDocument document(LocalTransactionKind kind, qint64 copies)
{
    ReceiptDocument receipt = test::sampleInvoice(receiptLabels(AppLocalizationsEn()));
    receipt.transaction.kind = kind;
    receipt.configuration.invoiceCopies = copies;
    // Padding and capitals differ from the listed name "slip", so a test using this receipt also
    // needs the printer lookup to trim the name and ignore case.
    receipt.configuration.slipPrinter = QStringLiteral("  SLIP ");
    return receipt;
}

// Cuts the receipt number off by its length of 13 characters, so "INVHM2Z000123-copy-1" becomes
// "-copy-1". The number itself is not compared; if the sample's number changes length, the literal
// here has to change with it.
QStringList suffixes(const RecordingPrintService& service)
{
    QStringList found;
    for (const QString& name : service.jobNames())
        found << name.mid(QStringLiteral("INVHM2Z000123").size());
    return found;
}

} // namespace

// Lets the kind travel through QTest's data columns and QFETCH. The macro has to stand outside any
// namespace, with the type's full name, and before the first use.
Q_DECLARE_METATYPE(valtora::LocalTransactionKind)

class TestReceiptPrinters : public QObject {
    Q_OBJECT

private slots:
    // The rows fix two rules: a copy count below one still prints one copy, as with 0 and -4, and
    // a gift receipt follows the copies of an invoice or debtor sale but not of a lay-by or
    // quotation.
    void copiesAndGiftReceipt_data()
    {
        QTest::addColumn<LocalTransactionKind>("kind");
        QTest::addColumn<qint64>("copies");
        QTest::addColumn<QStringList>("jobs");
        QTest::newRow("invoice, copies 0")
            << LocalTransactionKind::invoice << qint64(0) << QStringList{"-copy-1", "-gift"};
        QTest::newRow("invoice, copies 3")
            << LocalTransactionKind::invoice << qint64(3) << QStringList{"-copy-1", "-copy-2", "-copy-3", "-gift"};
        QTest::newRow("debtor, copies 1")
            << LocalTransactionKind::debtor << qint64(1) << QStringList{"-copy-1", "-gift"};
        QTest::newRow("lay-by, copies 2")
            << LocalTransactionKind::layby << qint64(2) << QStringList{"-copy-1", "-copy-2"};
        QTest::newRow("quotation, copies -4")
            << LocalTransactionKind::quotation << qint64(-4) << QStringList{"-copy-1"};
    }

    void copiesAndGiftReceipt()
    {
        QFETCH(LocalTransactionKind, kind);
        QFETCH(qint64, copies);
        QFETCH(QStringList, jobs);
        Bench bench;
        const ReceiptDocument receipt = document(kind, copies);
        // No callback is passed here, and the whole series is expected to print without a
        // question.
        test::await(bench.printer.printReceipt(receipt));

        QCOMPARE(suffixes(*bench.service), jobs);
        for (const Job& job : bench.service->jobs) {
            QCOMPARE(job.route, Job::Route::direct);
            // The job carries the name as the system lists it, not the "  SLIP " of the
            // configuration.
            QCOMPARE(job.printerName, QStringLiteral("slip"));
            const bool gift = job.jobName.endsWith(QLatin1String("-gift"));
            QCOMPARE(job.format, ReceiptPdfBuilder::pageFormat(receipt, gift));
            QCOMPARE(job.bytes.left(5), QByteArrayLiteral("%PDF-"));
        }
        // Every copy is the same document, built once.
        for (const Job& job : bench.service->jobs) {
            // The first job is a copy in every row, so it can serve as the reference; the gift
            // receipt is left out as a different document.
            if (job.jobName.contains(QLatin1String("-copy-"))) QCOMPARE(job.bytes, bench.service->jobs.first().bytes);
        }
    }

    // A question falls between two documents, never after the last, so a series answered yes
    // throughout asks one time fewer than it prints: two copies and a gift receipt make three jobs
    // and two questions. A no ends the series there, which leaves one job and one question.
    void callbackIsAskedBetweenDocuments_data()
    {
        QTest::addColumn<LocalTransactionKind>("kind");
        QTest::addColumn<qint64>("copies");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QStringList>("jobs");
        QTest::newRow("lay-by asks once, after the first copy")
            << LocalTransactionKind::layby << qint64(2) << true << 1 << QStringList{"-copy-1", "-copy-2"};
        QTest::newRow("debtor asks before the gift receipt")
            << LocalTransactionKind::debtor << qint64(1) << true << 1 << QStringList{"-copy-1", "-gift"};
        QTest::newRow("debtor: no stops the gift receipt")
            << LocalTransactionKind::debtor << qint64(1) << false << 1 << QStringList{"-copy-1"};
        QTest::newRow("invoice: no after the first of three copies")
            << LocalTransactionKind::invoice << qint64(3) << false << 1 << QStringList{"-copy-1"};
        QTest::newRow("invoice of two copies asks twice")
            << LocalTransactionKind::invoice << qint64(2) << true << 2 << QStringList{"-copy-1", "-copy-2", "-gift"};
        QTest::newRow("quotation of one copy is never asked")
            << LocalTransactionKind::quotation << qint64(1) << true << 0 << QStringList{"-copy-1"};
    }

    void callbackIsAskedBetweenDocuments()
    {
        QFETCH(LocalTransactionKind, kind);
        QFETCH(qint64, copies);
        QFETCH(bool, answer);
        QFETCH(int, asked);
        QFETCH(QStringList, jobs);
        Bench bench;
        test::await(bench.printer.printReceipt(document(kind, copies), bench.confirm(answer)));
        QCOMPARE(bench.confirmations, asked);
        QCOMPARE(suffixes(*bench.service), jobs);
    }

    void aCopyThatDoesNotPrintStopsTheSeries()
    {
        Bench bench;
        // Refuses the second copy only. The refused job is still recorded, so the list below ends
        // with it, while the third copy and the gift receipt must not appear.
        bench.service->answer = [](const Job& job) { return !job.jobName.endsWith(QLatin1String("-copy-2")); };
        QVERIFY_THROWS_EXCEPTION(ReceiptPrintingException,
                                 test::await(bench.printer.printReceipt(document(LocalTransactionKind::invoice, 3))));
        // The extra parentheses keep the comma inside the braces from being read as a separator of
        // macro arguments.
        QCOMPARE(suffixes(*bench.service), (QStringList{"-copy-1", "-copy-2"}));
    }

    void missingSlipPrinterFailsWithoutADialog()
    {
        Bench bench;
        // The named printer is listed but not usable, while a usable default stands beside it. The
        // job must fail rather than move to the default, since a slip printer was asked for by
        // name.
        bench.service->printers = {PrinterEntry{QStringLiteral("slip"), false, false},
                                   PrinterEntry{QStringLiteral("Office"), true, true}};
        QVERIFY_THROWS_EXCEPTION(ReceiptPrintingException,
                                 test::await(bench.printer.printReceipt(document(LocalTransactionKind::invoice, 1))));
        QVERIFY(bench.service->jobs.isEmpty());
    }

    void blankSlipPrinterPrintsOnTheDefaultPrinter()
    {
        Bench bench;
        bench.service->printers = {PrinterEntry{QStringLiteral("slip"), true, false},
                                   PrinterEntry{QStringLiteral("Office"), true, true}};
        // A quotation of one copy has no gift receipt, so exactly one job is expected.
        ReceiptDocument receipt = document(LocalTransactionKind::quotation, 1);
        receipt.configuration.slipPrinter = QStringLiteral("   ");
        test::await(bench.printer.printReceipt(receipt));
        QCOMPARE(bench.service->jobs.size(), 1);
        QCOMPARE(bench.service->jobs.first().printerName, QStringLiteral("Office"));
    }

    // The number picks the stage that fails; the test slot turns it into a failing service call or
    // a throwing callback.
    void failuresOnTheWayBecomeReceiptPrintingException_data()
    {
        QTest::addColumn<int>("where");
        QTest::newRow("listing printers") << 0;
        QTest::newRow("printing") << 1;
        QTest::newRow("the callback") << 2;
    }

    void failuresOnTheWayBecomeReceiptPrintingException()
    {
        QFETCH(int, where);
        Bench bench;
        const auto failure = std::make_exception_ptr(std::runtime_error("printing system failure"));
        // Stays empty unless the callback is the stage under test.
        ConfirmNextReceipt confirm;
        if (where == 0) bench.service->listFailure = failure;
        if (where == 1) bench.service->printFailure = failure;
        if (where == 2) {
            confirm = []() -> QCoro::Task<bool> {
                return []() -> QCoro::Task<bool> {
                    throw std::runtime_error("the screen went away");
                    // Never reached, but it makes the lambda a coroutine. The exception is
                    // therefore kept in the task and thrown when the printer awaits it, not when
                    // the callback is called.
                    co_return true;
                }();
            };
        }
        // An invoice of one copy still has its gift receipt to come, so the callback is reached; a
        // quotation of one copy would end without asking.
        QVERIFY_THROWS_EXCEPTION(ReceiptPrintingException, test::await(bench.printer.printReceipt(
                                                               document(LocalTransactionKind::invoice, 1), confirm)));
    }

    void creditNoteSlipIsSentAsItsBalanceJob()
    {
        auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("Slip-1"), true, false}};
        NativePdfCreditNotePrinter printer(makeSlipPrintJob(service));
        CreditNotePrintDocument slip = test::sampleCreditNote(receiptLabels(AppLocalizationsEn()));
        slip.creditNote.number = QStringLiteral("CN1");
        slip.configuration.slipPrinter = QStringLiteral("slip-1");
        test::await(printer.printCreditNote(slip));
        QCOMPARE(service->jobs.size(), 1);
        QCOMPARE(service->jobs.first().jobName, QStringLiteral("CN1-balance"));
        QCOMPARE(service->jobs.first().printerName, QStringLiteral("Slip-1"));
        QCOMPARE(service->jobs.first().format, PageFormat::roll(76, 150, 2));

        // From here on the service refuses jobs, so the same slip that has just printed must now
        // throw.
        service->answer = [](const Job&) { return false; };
        QVERIFY_THROWS_EXCEPTION(ReceiptPrintingException, test::await(printer.printCreditNote(slip)));
    }
};

QTEST_MAIN(TestReceiptPrinters)
#include "tst_receipt_printers.moc"
