// End to end, as a cashier and a supervisor work: the application over a fresh operational database
// whose config row holds a provisioned device, erp-sim with the demo catalogue and its supervisors
// over TLS, card-terminal-sim on a port the system assigned (the seeded demo data names it) and the
// CUPS PDF queue as the slip printer. After registration and sign-in a sale is made on the sale
// screen and paid on the card terminal; the next synchronisation uploads it, so the ERP knows it.
// On the Returns section the cashier looks the invoice up, selects every line, types the
// supervisor's code and refunds the whole amount on the card terminal: the terminal is asked for
// one refund of that amount, the ERP holds the return once with every line returned, and the
// negative invoice arrives at the queue as a PDF. Every service is required: the test fails, never
// skips, without one.

#include "app/gate/provisioned_terminal.h"
#include "core/printing/pdf_inspection.h"
#include "support/await.h"
#include "support/cups_pdf_queue.h"
#include "support/keyboard.h"
#include "support/pointer.h"
#include "support/signed_in_till.h"
#include "support/visible_dialog.h"

#include "app/app_wiring.h"
#include "app/money_workflows.h"
#include "app/shared_till_ports.h"
#include "app/sqlite_pos_app.h"
#include "core/database/sqlite.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/view/local_sales_page.h"
#include "features/sales/view/sales_posted_dialog.h"
#include "features/sales/view/sales_workspace.h"
#include "features/sync/application/sync_controller.h"
#include "features/transactions/view/returns_page.h"
#include "money/domain/money_journal.h"
#include "money/domain/pending_card_evidence.h"

#include "card_terminal_sim.h"
#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/sync/sync_state.h"
#include "erp-sim/transactions/returns_demo.h"
#include "erp-sim/transactions/returns_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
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

// One tender through the capture dialog: its method and amount, then its confirmation; returns once
// the dialog has closed.
void captureTender(const LocalPayType& payType, const Decimal& amount)
{
    QWidget* capture = nullptr;
    QTRY_VERIFY((capture = visibleDialog(QStringLiteral("payment_capture_dialog"))) != nullptr);
    auto* method = capture->findChild<QComboBox*>(QStringLiteral("payment_method_input"));
    const int index = method->findText(payType.description);
    QStringList offered;
    for (int i = 0; i < method->count(); ++i)
        offered.append(method->itemText(i));
    QVERIFY2(index >= 0, qPrintable(payType.description + QStringLiteral(" is not among ") + offered.join(u',')));
    method->setCurrentIndex(index);
    emit method->activated(index);
    auto* amountField = capture->findChild<QLineEdit*>(QStringLiteral("payment_amount_input"));
    amountField->selectAll();
    amountField->del();
    QTest::keyClicks(amountField, QString::fromStdString(amount.toString()));
    QTest::mouseClick(capture->findChild<QAbstractButton*>(QStringLiteral("payment_confirm")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(QStringLiteral("payment_capture_dialog")) == nullptr, erpTimeoutMs);
}

QString codeOf(const QString& description)
{
    for (const DemoBarcode& barcode : describeDemoCatalogue().barcodes)
        if (barcode.what == description) return barcode.code;
    qFatal("no demo barcode \"%s\"", qPrintable(description));
}

// The card pay type, the one a refund on the card terminal is taken with.
std::optional<LocalPayType> cardPayType(const QList<LocalPayType>& payTypes)
{
    for (const LocalPayType& payType : payTypes)
        if (payType.code.trimmed().toUpper() == QLatin1String("CC")) return payType;
    return std::nullopt;
}

QString failureOf(const LocalSalesController& controller)
{
    const auto& failure = controller.state().failure;
    return failure ? toText(*failure) : QString();
}

QString failureOf(const ReturnsController& controller)
{
    const auto& failure = controller.state().failure;
    return failure ? ReturnsPage::failureText(*failure) : QString();
}

} // namespace

class TestReturnsE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::startMoneyEndToEndServices(terminalSim_); }

    void cleanupTestCase() { test::stopMoneyEndToEndServices(terminalSim_); }

    void aSaleOfTheTillRefundedOnTheCardTerminal()
    {
        // Rosebank terminal 1 (card terminal, returns on), signed in as the cashier.
        test::SignedInTill till;
        if (!till.listen(terminalSim_->port())) return;
        ErpSimulator& erp = till.erp;
        seedDemoReturns(erp.returns());
        if (!till.open()) return;
        SqlitePosApp& app = *till.app;
        DashboardPage* dashboard = till.dashboard;
        AppWiring* wiring = till.wiring;
        till.printSlipsToCupsPdfQueue();

        // The sale: one product scanned, paid in full on the card terminal.
        dashboard->select(DashboardSection::pointOfSale);
        LocalSalesPage* salesPage = nullptr;
        QTRY_VERIFY((salesPage = shownPage<LocalSalesPage>(app)) != nullptr);
        SalesWorkspace& workspace = salesPage->workspace();
        LocalSalesController& sale = workspace.controller();
        QTRY_VERIFY_WITH_TIMEOUT(!sale.state().isLoading, erpTimeoutMs);
        QTRY_COMPARE(QApplication::focusWidget(), app.findChild<QLineEdit*>(QStringLiteral("sales_scan_input")));
        test::type(app, codeOf(QStringLiteral("a plain product")));
        test::press(app, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(sale.state().lines.size() == 1 || sale.state().failure, erpTimeoutMs);
        QVERIFY2(!sale.state().failure, qPrintable(failureOf(sale)));
        const std::optional<LocalPayType> card = cardPayType(sale.state().payTypes);
        QVERIFY(card);
        const Decimal total = sale.state().total();
        QSignalSpy posted(&workspace, &SalesWorkspace::postedDialogOpened);
        app.findChild<QAbstractButton*>(QStringLiteral("sales_open_payments"))->click();
        QPointer<QWidget> collection;
        QTRY_VERIFY((collection = visibleDialog(QStringLiteral("payment_collection_dialog"))) != nullptr);
        QTest::mouseClick(collection->findChild<QAbstractButton*>(QStringLiteral("payment_add")), Qt::LeftButton);
        captureTender(*card, total);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE_WITH_TIMEOUT(sale.state().payments.size(), 1, erpTimeoutMs);
        QVERIFY2(!sale.state().failure, qPrintable(failureOf(sale)));
        QVERIFY(sale.state().payments[0].isApprovedTerminalCard());
        // A tender that covers the sale completes it; otherwise the collection dialog is asked to.
        if (collection && collection->isVisible() && posted.isEmpty())
            QTest::mouseClick(collection->findChild<QAbstractButton*>(QStringLiteral("payment_complete_sale")),
                              Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 1, erpTimeoutMs);
        const QString saleNo = sale.state().posted->number;
        posted[0][0]
            .value<SalesPostedDialog*>()
            ->findChild<QAbstractButton*>(QStringLiteral("sales_posted_new_sale"))
            ->click();
        QTRY_VERIFY(!sale.state().posted);
        QTRY_COMPARE(app.focusWidget(), app.findChild<QLineEdit*>(QStringLiteral("sales_scan_input")));
        // The platform may leave the window inactive after the dialogs; the cashier clicks into it.
        app.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app));

        // The ERP returns only what it holds: the sale goes up first. A request made while the run the
        // sale started is still under way is dropped, so it is made again until a run took the sale up.
        const auto uploaded = [&] {
            int count = 0;
            for (const ErpSimSyncDocument& document : erp.sync().uploads().documents())
                if (document.command == QLatin1String("POST_INVOICE") && document.commits > 0) ++count;
            return count;
        };
        QTRY_VERIFY_WITH_TIMEOUT((test::await(wiring->syncController().synchronize()), uploaded() > 0), erpTimeoutMs);
        QCOMPARE(uploaded(), 1);

        // The Returns section: the invoice looked up by the number typed into the focused search.
        dashboard->select(DashboardSection::returns);
        ReturnsPage* page = nullptr;
        QTRY_VERIFY((page = shownPage<ReturnsPage>(app)) != nullptr);
        ReturnsController& returns = page->controller();
        // The section was made when the dashboard started, before the first synchronisation brought
        // the pay types; shown, it has them.
        QTRY_VERIFY_WITH_TIMEOUT(cardPayType(returns.state().payTypes) || returns.state().failure, erpTimeoutMs);
        QVERIFY2(!returns.state().failure, qPrintable(failureOf(returns)));
        QVERIFY(returns.state().configuration);
        QTRY_COMPARE(QApplication::focusWidget(), page->findChild<QLineEdit*>(QStringLiteral("return_invoice_search")));
        test::type(app, saleNo);
        test::press(app, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!returns.state().busy && (returns.state().invoice || returns.state().failure),
                                 erpTimeoutMs);
        QVERIFY2(!returns.state().failure, qPrintable(failureOf(returns)));
        const ReturnInvoice invoice = *returns.state().invoice;
        QCOMPARE(invoice.originalInvoiceNo, saleNo);
        QCOMPARE(invoice.lines.size(), 1);

        // Every line, the supervisor's code, and a refund of the whole invoice on the card terminal.
        QVERIFY(test::click(page->findChild<QAbstractButton*>(QStringLiteral("return_select_all"))));
        QVERIFY(returns.state().allLinesSelected());
        QCOMPARE(returns.state().selectedTotal(), total);
        QCOMPARE(returns.state().disposition, ReturnDisposition::refund);
        auto* code = page->findChild<QLineEdit*>(QStringLiteral("return_authorisation"));
        // The offscreen platform does not hand the window its activation back after a dialog
        // closed, as a desktop would; without it a click gives no focus.
        code->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(code->window()));
        QVERIFY(test::click(code));
        QTRY_COMPARE(QApplication::focusWidget(), code);
        test::type(app, QStringLiteral("4826"));
        const qsizetype requestsBefore = terminalSim_->requests().size();
        const QString folder = test::cupsPdfFolder();
        const QSet<QString> before = test::pdfsIn(folder);
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("return_process")), Qt::LeftButton);
        captureTender(*card, total);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY_WITH_TIMEOUT(!returns.state().busy && (returns.state().notice || returns.state().failure),
                                 erpTimeoutMs);
        QVERIFY2(!returns.state().failure, qPrintable(failureOf(returns)));
        const QString returnNo = returns.state().notice->returnInvoiceNo;
        QVERIFY(!returnNo.isEmpty());
        QVERIFY(!returns.state().heldRefund);
        QVERIFY(!returns.state().pendingCommand);
        QVERIFY(!returns.recoveryPending());
        // The return's command, kept in the money journal while the return was posted, ended with the
        // recording: nothing is open there any more.
        QVERIFY(dashboard->accessState().terminal);
        QVERIFY(
            !test::await(wiring->tillPorts().moneyJournal().open(dashboard->accessState().terminal->id)).holdsMoney());

        // One refund of the whole amount on the terminal; one return at the ERP, every line returned.
        QCOMPARE(terminalSim_->requests().size(), requestsBefore + 1);
        const CardTerminalSimRequest refund = terminalSim_->requests().last();
        QCOMPARE(refund.transactionType, QStringLiteral("REFUND"));
        QCOMPARE(Decimal::parseLenient(refund.amount.toStdString()), std::optional<Decimal>(total));
        QCOMPARE(erp.returns().postedCount(), 1);
        for (const ReturnInvoiceLine& line : invoice.lines)
            QVERIFY(erp.returns().lineReturned(saleNo, line.originalInvoiceDetNo));

        // The negative invoice at the queue: the print job bears the return's number.
        const QString pdf = test::awaitPdf(folder, before, returnNo + QStringLiteral("-copy-1"));
        QVERIFY2(!pdf.isEmpty(),
                 qPrintable(QStringLiteral("no negative invoice of %1 arrived in %2").arg(returnNo, folder)));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The queue's PDF carries its glyphs as outlines, so only its pages are checked here; the
        // negative invoice's content is the receipt builder's tests' business.
        QVERIFY(!PdfInspection::pageSizes(bytes).isEmpty());
        PdfInspection::keep(bytes, PdfInspection::artefactFolder(QStringLiteral("returns")) +
                                       QStringLiteral("/negative_invoice_from_queue"));
    }

private:
    std::unique_ptr<CardTerminalSim> terminalSim_;
};

QTEST_MAIN(TestReturnsE2e)
#include "tst_returns_e2e.moc"
