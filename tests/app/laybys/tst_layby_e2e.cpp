// End to end, as a cashier and a supervisor work: the application over a fresh operational database
// whose config row holds a provisioned device, erp-sim with the demo catalogue and Naledi Khumalo's
// lay-by LBRB000301 (R 650.00 left) over TLS, card-terminal-sim on a port the system assigned (the
// seeded demo data names it) and the CUPS PDF queue as the slip printer. On the Lay-by payments
// section the cashier takes an instalment on the card terminal and its receipt arrives at the
// queue; the final instalment pays the lay-by off, and its receipt and the final invoice both
// arrive at the queue, or, while the ERP fails to give the receipt, the final invoice still does.
// From the reprints section the first instalment's receipt is found by its payment number and
// printed again. Every service is required: the test fails, never skips, without one.

#include "app/gate/provisioned_terminal.h"
#include "core/printing/pdf_inspection.h"
#include "support/await.h"
#include "support/cups_pdf_queue.h"
#include "support/keyboard.h"
#include "support/pointer.h"
#include "support/signed_in_till.h"
#include "support/visible_dialog.h"

#include "app/app_wiring.h"
#include "app/sqlite_pos_app.h"
#include "core/database/sqlite.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/reprints/view/reprints_page.h"
#include "features/sync/application/sync_controller.h"
#include "features/transactions/view/layby_payments_page.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/widgets/data_table.h"

#include "card_terminal_sim.h"
#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/laybys/laybys_state.h"
#include "erp-sim/server/erp_sim_faults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <memory>
#include <optional>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::PdfInspection;
using valtora::test::shownPage;
using valtora::test::visibleDialog;

namespace {

constexpr int erpTimeoutMs = 30000;
const QString khumalo = QStringLiteral("LBRB000301");

// The card pay type, the one the card terminal takes.
std::optional<LocalPayType> cardPayType(const QList<LocalPayType>& payTypes)
{
    for (const LocalPayType& payType : payTypes)
        if (payType.code.trimmed().toUpper() == QLatin1String("CC")) return payType;
    return std::nullopt;
}

QString failureOf(const LaybyPaymentsController& controller)
{
    const auto& failure = controller.state().failure;
    return failure ? LaybyPaymentsPage::messageText(*failure) : QString();
}

// The new, finished PDF whose name carries the lay-by's number but no payment number: the final
// invoice, not a receipt.
QString awaitFinalInvoice(const QString& folder, const QSet<QString>& before)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        for (const QString& path : test::pdfsIn(folder) - before) {
            const QString name = QFileInfo(path).fileName();
            if (!name.contains(khumalo) || name.contains(khumalo + QStringLiteral("-"))) continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed().endsWith("%%EOF")) return path;
        }
        QCoreApplication::processEvents();
        QThread::msleep(200);
    }
    return QString();
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLaybyE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::startMoneyEndToEndServices(terminalSim_); }

    void cleanupTestCase() { test::stopMoneyEndToEndServices(terminalSim_); }

    void khumalosLaybyPaidOffOnTheCardTerminal_data()
    {
        QTest::addColumn<bool>("receiptFails");
        QTest::newRow("receipt and final invoice") << false;
        QTest::newRow("receipt route fails") << true;
    }

    void khumalosLaybyPaidOffOnTheCardTerminal()
    {
        QFETCH(bool, receiptFails);
        // Each run's documents kept apart, named after the run.
        const QString kept = PdfInspection::artefactFolder(QStringLiteral("layby")) + QLatin1Char('/') +
                             QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) +
                             QLatin1Char('_');
        // Rosebank terminal 1 (card terminal, lay-bys on), signed in as the cashier.
        test::SignedInTill till;
        if (!till.listen(terminalSim_->port())) return;
        ErpSimulator& erp = till.erp;
        seedDemoLaybys(erp.store());
        if (!till.open()) return;
        SqlitePosApp& app = *till.app;
        DashboardPage* dashboard = till.dashboard;
        till.printSlipsToCupsPdfQueue();

        // The Lay-by payments section: Khumalo's lay-by found by her name and selected.
        dashboard->select(DashboardSection::laybyPayments);
        LaybyPaymentsPage* page = nullptr;
        QTRY_VERIFY((page = shownPage<LaybyPaymentsPage>(app)) != nullptr);
        LaybyPaymentsController& laybys = page->controller();
        QTRY_VERIFY_WITH_TIMEOUT(!laybys.state().busy, erpTimeoutMs);
        QVERIFY2(!laybys.state().failure, qPrintable(failureOf(laybys)));
        // The section was made when the dashboard started, before the first synchronisation brought
        // the pay types and the slip printer was set; shown, it has them.
        QTRY_VERIFY_WITH_TIMEOUT(cardPayType(laybys.state().payTypes), erpTimeoutMs);
        const std::optional<LocalPayType> card = cardPayType(laybys.state().payTypes);
        QTRY_COMPARE(
            laybys.state().configuration.value_or(TerminalSalesConfiguration()).slipPrinter.value_or(QString()),
            test::cupsPdfQueue);
        auto* search = page->findChild<QLineEdit*>(QStringLiteral("layby_search_field"));
        QTRY_COMPARE(QApplication::focusWidget(), search);
        test::type(app, QStringLiteral("Khumalo"));
        test::press(app, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!laybys.state().busy && (!laybys.state().results.isEmpty() || laybys.state().failure),
                                 erpTimeoutMs);
        QVERIFY2(!laybys.state().failure, qPrintable(failureOf(laybys)));
        QLabel* row = nullptr;
        for (QLabel* cell : page->findChild<DataTable*>(QStringLiteral("layby_results"))
                                ->findChildren<QLabel*>(QStringLiteral("operations_table_cell")))
            if (cell->text() == khumalo) row = cell;
        QVERIFY2(row, "Khumalo's lay-by is not among the results");
        QVERIFY(test::click(row));
        QTRY_VERIFY_WITH_TIMEOUT(!laybys.state().busy && laybys.state().selected, erpTimeoutMs);
        QCOMPARE(laybys.state().selected->invoiceNo, khumalo);
        QCOMPARE(laybys.state().selected->balance, *Decimal::parse("650"));

        const QString folder = test::cupsPdfFolder();
        QSet<QString> seen = test::pdfsIn(folder);
        const qsizetype requestsBefore = terminalSim_->requests().size();

        // An instalment of R 200.00 on the card terminal: the ERP holds it, its receipt is printed.
        const LaybyPaymentResult first = receiveInstalment(*page, *card, *Decimal::parse("200"));
        if (QTest::currentTestFailed()) return;
        QVERIFY2(!laybys.state().failure, qPrintable(failureOf(laybys)));
        QCOMPARE(first.remainingBalance, *Decimal::parse("450"));
        QVERIFY(!first.fullyPaid);
        QVERIFY(!first.paymentNo.isEmpty());
        QCOMPARE(terminalSim_->requests().size(), requestsBefore + 1);
        QCOMPARE(terminalSim_->requests().last().transactionType, QStringLiteral("PURCHASE"));
        QCOMPARE(Decimal::parseLenient(terminalSim_->requests().last().amount.toStdString()),
                 std::optional<Decimal>(*Decimal::parse("200")));
        const QString receipt = test::awaitPdf(folder, seen, first.paymentNo);
        QVERIFY2(!receipt.isEmpty(),
                 qPrintable(QStringLiteral("no receipt of %1 arrived in %2").arg(first.paymentNo, folder)));
        seen.insert(receipt);
        const QByteArray receiptBytes = contentOf(receipt);
        QCOMPARE(PdfInspection::pageSizes(receiptBytes).size(), 1);
        PdfInspection::keep(receiptBytes, kept + QStringLiteral("instalment_receipt_from_queue"));

        // The final R 450.00 pays the lay-by off: its receipt and then the final invoice are printed.
        // While the ERP cannot give the receipt, the payment stands, the cashier is told printing
        // failed, and the final invoice is printed all the same.
        if (receiptFails) erp.faults().push(Method::Post, routes::laybyPaymentReceipt, ErpSimFault::respond(500));
        const LaybyPaymentResult last = receiveInstalment(*page, *card, *Decimal::parse("450"));
        if (QTest::currentTestFailed()) return;
        QVERIFY(last.fullyPaid || last.remainingBalance.signum() == 0);
        if (receiptFails) {
            QCOMPARE(failureOf(laybys), QStringLiteral("The payment was saved in ERP, but printing failed. Print the "
                                                       "lay-by documents again without submitting another payment."));
        } else {
            QVERIFY2(!laybys.state().failure, qPrintable(failureOf(laybys)));
            QVERIFY(!last.paymentNo.isEmpty());
            const QString lastReceipt = test::awaitPdf(folder, seen, last.paymentNo);
            QVERIFY2(!lastReceipt.isEmpty(),
                     qPrintable(QStringLiteral("no receipt of %1 arrived in %2").arg(last.paymentNo, folder)));
            seen.insert(lastReceipt);
            const QByteArray lastReceiptBytes = contentOf(lastReceipt);
            QCOMPARE(PdfInspection::pageSizes(lastReceiptBytes).size(), 1);
            PdfInspection::keep(lastReceiptBytes, kept + QStringLiteral("final_instalment_receipt_from_queue"));
        }
        const QString finalInvoice = awaitFinalInvoice(folder, seen);
        QVERIFY2(!finalInvoice.isEmpty(),
                 qPrintable(QStringLiteral("no final invoice of %1 arrived in %2").arg(khumalo, folder)));
        seen.insert(finalInvoice);
        QVERIFY(!PdfInspection::pageSizes(contentOf(finalInvoice)).isEmpty());
        PdfInspection::keep(contentOf(finalInvoice), kept + QStringLiteral("final_invoice_from_queue"));
        const QList<ErpSimLaybyLedgerEntry> ledger = erp.laybys().ledger();
        QCOMPARE(ledger.size(), 2);
        QCOMPARE(ledger[0].paymentNo, first.paymentNo);
        QCOMPARE(ledger[0].amount, 200.0);
        QCOMPARE(ledger[1].amount, 450.0);

        // The reprints section finds the first instalment by its payment number and prints it again.
        dashboard->select(DashboardSection::reprints);
        ReprintsPage* reprints = nullptr;
        QTRY_VERIFY((reprints = shownPage<ReprintsPage>(app)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!reprints->busy(), erpTimeoutMs);
        auto* kind = reprints->findChild<QComboBox*>(QStringLiteral("reprint_kind"));
        const int laybyIndex = kind->findText(QStringLiteral("Lay-by payment receipt"));
        QVERIFY(laybyIndex >= 0);
        kind->setCurrentIndex(laybyIndex);
        emit kind->activated(laybyIndex);
        QCOMPARE(reprints->kind(), ReprintKind::laybyPayment);
        auto* number = reprints->findChild<QLineEdit*>(QStringLiteral("reprint_document_number"));
        number->setFocus();
        QTest::keyClicks(number, first.paymentNo);
        QTest::keyClick(number, Qt::Key_Return);
        SupervisorCodeDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = reprints->findChild<SupervisorCodeDialog*>()) != nullptr && dialog->isVisible());
        auto* code = dialog->findChild<QLineEdit*>(QStringLiteral("reprint_authorisation_code"));
        QTRY_COMPARE(QApplication::focusWidget(), code);
        QTest::keyClicks(code, QStringLiteral("4826"));
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!reprints->busy(), erpTimeoutMs);
        QVERIFY2(!reprints->errorText(), qPrintable(reprints->errorText().value_or(QString())));
        const QString again = test::awaitPdf(folder, seen, first.paymentNo);
        QVERIFY2(!again.isEmpty(),
                 qPrintable(QStringLiteral("the reprint of %1 did not arrive in %2").arg(first.paymentNo, folder)));
        QCOMPARE(PdfInspection::pageSizes(contentOf(again)).size(), 1);
    }

private:
    // One instalment of `amount` on the card terminal through the "Receive payment" tender dialog;
    // returns the ERP's answer once the page is idle again.
    LaybyPaymentResult receiveInstalment(LaybyPaymentsPage& page, const LocalPayType& card, const Decimal& amount)
    {
        LaybyPaymentsController& laybys = page.controller();
        auto* receive = page.findChild<QAbstractButton*>(QStringLiteral("layby_receive_payment"));
        [&] { QTRY_VERIFY(receive->isVisible() && receive->isEnabled()); }();
        if (QTest::currentTestFailed()) return {};
        [&] { QVERIFY(test::click(receive)); }();
        if (QTest::currentTestFailed()) return {};
        QPointer<QWidget> collection;
        [&] { QTRY_VERIFY((collection = visibleDialog(QStringLiteral("payment_collection_dialog"))) != nullptr); }();
        if (QTest::currentTestFailed()) return {};
        [&] { QVERIFY(test::click(collection->findChild<QAbstractButton*>(QStringLiteral("payment_add")))); }();
        if (QTest::currentTestFailed()) return {};
        [&] {
            QWidget* capture = nullptr;
            QTRY_VERIFY((capture = visibleDialog(QStringLiteral("payment_capture_dialog"))) != nullptr);
            auto* method = capture->findChild<QComboBox*>(QStringLiteral("payment_method_input"));
            const int index = method->findText(card.description);
            QVERIFY(index >= 0);
            method->setCurrentIndex(index);
            emit method->activated(index);
            auto* amountField = capture->findChild<QLineEdit*>(QStringLiteral("payment_amount_input"));
            amountField->selectAll();
            amountField->del();
            QTest::keyClicks(amountField, QString::fromStdString(amount.toString()));
            QVERIFY(test::click(capture->findChild<QAbstractButton*>(QStringLiteral("payment_confirm"))));
            QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(QStringLiteral("payment_capture_dialog")) == nullptr, erpTimeoutMs);
        }();
        if (QTest::currentTestFailed()) return {};
        // The one tender is the instalment; the dialog is asked to take it.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                !collection || !collection->isVisible() ||
                    collection->findChild<QAbstractButton*>(QStringLiteral("payment_complete_sale"))->isEnabled(),
                erpTimeoutMs);
        }();
        if (QTest::currentTestFailed()) return {};
        if (collection && collection->isVisible()) {
            [&] {
                QVERIFY(test::click(collection->findChild<QAbstractButton*>(QStringLiteral("payment_complete_sale"))));
            }();
            if (QTest::currentTestFailed()) return {};
        }
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!laybys.state().busy && !laybys.state().dialogOpen &&
                                         (laybys.state().lastPaymentResult || laybys.state().failure),
                                     erpTimeoutMs);
            QVERIFY2(laybys.state().lastPaymentResult, qPrintable(failureOf(laybys)));
            QVERIFY(!laybys.state().pendingPaymentCommand);
        }();
        if (QTest::currentTestFailed()) return {};
        return *laybys.state().lastPaymentResult;
    }

    std::unique_ptr<CardTerminalSim> terminalSim_;
};

QTEST_MAIN(TestLaybyE2e)
#include "tst_layby_e2e.moc"
