// What a return puts on the slip printer: the negative invoice in as many copies as the terminal
// prints of an invoice, and never a gift receipt (a gift receipt belongs to a sale). Normal and
// debtor returns print through the till's receipt printer; the jobs it sends are recorded.

#include "support/doubles/recording_print_service.h"
#include "core/printing/slip_print_job.h"
#include "features/sales/data/receipts/native_pdf_receipt_printer.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "features/transactions/application/debtor_returns_controller.h"
#include "features/transactions/application/return_documents.h"
#include "l10n/app_localizations.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QtTest>

#include <memory>

using namespace valtora;
using valtora::test::dec;

namespace {

// Builds one return of two lines, turns it into a receipt document as either a refund or a debtor
// return, and prints it through the real receipt printer into a recording service. The helpers
// must agree with each other: the command selects the line ids that the invoice holds, and the
// command and the result carry the same return number, on which the expected job names are built.
// The test then compares the complete list of recorded jobs.
ReturnInvoice invoice(const char* type, qint64 customerId)
{
    ReturnInvoice invoice;
    invoice.invoiceId = 41;
    invoice.originalInvoiceNo = QStringLiteral("INVJHB1Z000041");
    invoice.invoiceType = QString::fromLatin1(type);
    invoice.customerId = customerId;
    invoice.customerName = QStringLiteral("Karoo Outfitters");
    // These ids are the ones the command selects. They also give each line its own detail number
    // and product: D1 with 101, D2 with 102.
    for (const qint64 id : {1, 2}) {
        ReturnInvoiceLine line;
        line.lineId = id;
        line.originalInvoiceDetNo = QStringLiteral("D%1").arg(id);
        line.productId = 100 + id;
        line.description = QStringLiteral("Line %1").arg(id);
        line.quantity = dec("2");
        line.unitPrice = dec("50");
        // The amounts fit together: 2 x 50 is 100 with tax, and 86.96 + 13.04 is 100 again.
        line.lineTotalAt = dec("100");
        line.lineTotalBt = dec("86.96");
        line.vatAmount = dec("13.04");
        invoice.lines.append(line);
    }
    return invoice;
}

ReturnCommand command(ReturnDisposition disposition)
{
    ReturnCommand command;
    command.originalInvoiceId = 41;
    command.selectedLineIds = {1, 2};
    command.disposition = disposition;
    command.returnInvoiceNo = QStringLiteral("INVJHB1Z000042");
    // Only a refund gets a payment. Its 200 in cash covers both lines at 100 each; for a debtor
    // return the field keeps its default.
    if (disposition == ReturnDisposition::refund) {
        LocalSalePayment cash;
        cash.payType = LocalPayType{1, QStringLiteral("CASH"), QStringLiteral("Cash"), true};
        cash.amount = dec("200");
        command.refundPayment = cash;
    }
    return command;
}

ReturnResult result()
{
    ReturnResult result;
    result.invoiceNo = QStringLiteral("INVJHB1Z000042");
    // The total matches the two invoice lines of 100 and the cash amount in the command.
    result.totalAt = dec("200");
    result.source = ReturnSource::online;
    return result;
}

TerminalSalesConfiguration configuration(qint64 copies)
{
    TerminalSalesConfiguration configuration;
    configuration.invoiceCopies = copies;
    // This name must match the printer the recording service lists in the test.
    configuration.slipPrinter = QStringLiteral("slip");
    return configuration;
}

} // namespace

class TestReturnReceipts : public QObject {
    Q_OBJECT

private slots:
    void aReturnPrintsNoGiftReceipt_data()
    {
        QTest::addColumn<bool>("debtor");
        QTest::addColumn<qint64>("copies");
        QTest::addColumn<QStringList>("jobs");
        // Each row names every job expected, in order, so a gift receipt would show up as one job
        // too many.
        QTest::newRow("refund, one copy") << false << qint64(1) << QStringList{"INVJHB1Z000042-copy-1"};
        QTest::newRow("refund, two copies")
            << false << qint64(2) << QStringList{"INVJHB1Z000042-copy-1", "INVJHB1Z000042-copy-2"};
        QTest::newRow("debtor return, one copy") << true << qint64(1) << QStringList{"INVJHB1Z000042-copy-1"};
        QTest::newRow("debtor return, two copies")
            << true << qint64(2) << QStringList{"INVJHB1Z000042-copy-1", "INVJHB1Z000042-copy-2"};
    }

    void aReturnPrintsNoGiftReceipt()
    {
        QFETCH(bool, debtor);
        QFETCH(qint64, copies);
        QFETCH(QStringList, jobs);
        // The test keeps its own share of the service, because the printer works on the same
        // object and the recorded jobs are read from it afterwards.
        const auto service = std::make_shared<RecordingPrintService>();
        service->printers = {PrinterEntry{QStringLiteral("slip"), true, false}};
        NativePdfReceiptPrinter printer(makeSlipPrintJob(service));
        const ReceiptLabels labels = receiptLabels(AppLocalizationsEn());
        // A fixed time keeps the document independent of the clock.
        const QDateTime now(QDate(2026, 12, 16), QTime(10, 30));

        // The two kinds of return have separate builders. The debtor return names customer 301 and
        // type DRS, the refund uses customer 0 and type INV; both get the same result and
        // configuration.
        const ReceiptDocument document =
            debtor ? DebtorReturnsController::receiptDocument(command(ReturnDisposition::debtorReturn),
                                                              invoice("DRS", 301), result(), configuration(copies),
                                                              QStringLiteral("thandi"), labels, now)
                   : negativeInvoiceDocument(command(ReturnDisposition::refund), invoice("INV", 0), result(),
                                             configuration(copies), QStringLiteral("thandi"), labels, now);
        // The negative invoice it is: both lines given back.
        QCOMPARE(document.lines.size(), 2);
        // Decimal() is zero. The invoice lines hold a quantity of plus 2, so the minus sign has to
        // come from the document builder.
        QVERIFY(document.lines.front().quantity < Decimal());
        // Printing must have finished before the job names are read, or the list could still be
        // short.
        test::await(printer.printReceipt(document));

        QCOMPARE(service->jobNames(), jobs);
    }
};

// Unlike the neighbouring tests that use the guiless main, this one runs with Qt's GUI application
// object where the GUI module is linked.
QTEST_MAIN(TestReturnReceipts)
#include "tst_return_receipts.moc"
