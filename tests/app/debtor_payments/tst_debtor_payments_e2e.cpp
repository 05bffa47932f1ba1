// End to end, as a cashier works: the application over a fresh operational database whose config row
// holds a provisioned device, erp-sim with the demo data over TLS (Nkosi, D000001, owing on
// INVRB0000166 and INVRB0000202 among others), card-terminal-sim on a port the system assigned (the
// seeded demo data names it) and the CUPS PDF queue as the page printer. On the Debtor payments
// section the cashier pays both invoices by card on the terminal and with a credit note the terminal
// holds; the ERP posts the payment once, the terminal's mirror rows are taken over by the ERP's, the
// credit note holds the ERP's balance, and the A4 receipt arrives at the queue. The reprints section
// finds the receipt by its payment number and prints it again. Every service is required: the test
// fails, never skips, without one.

#include "app/gate/provisioned_terminal.h"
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
#include "features/transactions/view/debtor_payments_page.h"
#include "money/view/dialogs/payment_capture_dialog.h"
#include "money/view/dialogs/payment_collection_dialog.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/widgets/data_table.h"

#include "card_terminal_sim.h"
#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "erp-sim/reprints/erp_sim_reprints.h"
#include "erp-sim/sales/sales_state.h"
#include "erp-sim/transactions/returns_demo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::shownPage;
using valtora::test::visibleDialog;

namespace {

constexpr int erpTimeoutMs = 30000;
const QString creditNoteNo = QStringLiteral("CNRB000050");

// The system print dialog an A4 page opens; the queue is the machine's only printer.
QPrintDialog* visiblePrintDialog()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QPrintDialog*>(top); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

QString failureOf(const DebtorPaymentsController& controller)
{
    const auto& failure = controller.state().failure;
    return failure ? DebtorPaymentsPage::messageText(*failure) : QString();
}

} // namespace

class TestDebtorPaymentsE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::startMoneyEndToEndServices(terminalSim_); }

    void cleanupTestCase() { test::stopMoneyEndToEndServices(terminalSim_); }

    void nkosiPaysTwoInvoicesByCardAndCreditNote()
    {
        // Rosebank terminal 1 (card terminal, debtors on), signed in as the cashier.
        test::SignedInTill till;
        if (!till.listen(terminalSim_->port())) return;
        ErpSimulator& erp = till.erp;
        seedDemoReturns(erp.returns());
        seedDemoReprints(erp.reprints(), erp.shifts(), erp.state().nowUtc());
        seedDemoDebtorPayments(erp.debtorPayments(), erp.store(), erp.reprints(), erp.state().nowUtc());
        // A credit note Rosebank issued earlier: the ERP and the terminal both hold it.
        erp.sales().putCreditNote(QJsonObject{{QStringLiteral("id"), 50},
                                              {QStringLiteral("credNoteNumber"), creditNoteNo},
                                              {QStringLiteral("amount"), 500},
                                              {QStringLiteral("balance"), 500},
                                              {QStringLiteral("used"), false}});
        if (!till.open()) return;
        SqlitePosApp& app = *till.app;
        DashboardPage* dashboard = till.dashboard;
        sqlite::Connection& database = till.database();
        database.execute("INSERT INTO credit_note (cred_note_number, date, branch_id, name, amount, balance, used, "
                         "guid_credit_note, sync_status, server_version, last_modified_source) "
                         "VALUES (?, '2026-12-01 10:00:00', 1, 'Karoo Outfitters', 500, 500, 0, 'erp-cn-rb-50', "
                         "'SYNCED', 1, 'SYNC')",
                         {sqlite::Value(creditNoteNo.toStdString())});

        // The Debtor payments section: Nkosi found by his name, both invoices ticked.
        dashboard->select(DashboardSection::debtorPayments);
        DebtorPaymentsPage* page = nullptr;
        QTRY_VERIFY((page = shownPage<DebtorPaymentsPage>(app)) != nullptr);
        DebtorPaymentsController& payments = page->controller();
        QTRY_VERIFY_WITH_TIMEOUT(!payments.state().busy && payments.state().online(), erpTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!payments.state().payTypes.isEmpty(), erpTimeoutMs);
        auto* search = page->findChild<QLineEdit*>(QStringLiteral("debtor_search_field"));
        QVERIFY(test::click(search));
        test::type(app, QStringLiteral("Nkosi"));
        test::press(app, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            !payments.state().busy && (!payments.state().results.isEmpty() || payments.state().failure), erpTimeoutMs);
        QVERIFY2(!payments.state().failure, qPrintable(failureOf(payments)));
        QLabel* row = nullptr;
        for (QLabel* cell : page->findChild<DataTable*>(QStringLiteral("debtor_results"))
                                ->findChildren<QLabel*>(QStringLiteral("operations_table_cell")))
            if (cell->text().startsWith(QLatin1String("D000001"))) row = cell;
        QVERIFY2(row, "Nkosi is not among the results");
        QVERIFY(test::click(row));
        QTRY_VERIFY_WITH_TIMEOUT(!payments.state().busy && !payments.state().invoices.isEmpty(), erpTimeoutMs);
        const Decimal balanceBefore = payments.state().selected->balance;
        for (const qint64 invoice : {166, 202}) {
            auto* tick = page->findChild<QCheckBox*>(QStringLiteral("debtor_invoice_%1").arg(invoice));
            QVERIFY2(tick, qPrintable(QStringLiteral("invoice %1 is not listed").arg(invoice)));
            QVERIFY(test::click(tick));
            QTRY_VERIFY(tick->isChecked());
        }
        QCOMPARE(payments.state().selectedTotal(), *Decimal::parse("1730.3"));
        QVERIFY(test::click(page->findChild<QLineEdit*>(QStringLiteral("debtor_code_field"))));
        test::type(app, QStringLiteral("4826"));

        // The tender dialog: R 1 500.00 on the card terminal, the rest from the credit note.
        const QString folder = test::cupsPdfFolder();
        QSet<QString> seen = test::pdfsIn(folder);
        QVERIFY(test::click(page->findChild<QAbstractButton*>(QStringLiteral("debtor_capture"))));
        QPointer<QWidget> collection;
        QTRY_VERIFY_WITH_TIMEOUT((collection = visibleDialog(QStringLiteral("payment_collection_dialog"))) != nullptr,
                                 erpTimeoutMs);
        addTender(*collection, QStringLiteral("Credit card"), QStringLiteral("1500"), QString());
        if (QTest::currentTestFailed()) return;
        addTender(*collection, QStringLiteral("Credit note"), QStringLiteral("230.30"), creditNoteNo);
        if (QTest::currentTestFailed()) return;
        // A part payment may be completed: the credit note is waited for before the dialog is.
        auto* tenders = qobject_cast<PaymentCollectionDialog*>(collection.data());
        QVERIFY(tenders);
        QTRY_COMPARE_WITH_TIMEOUT(tenders->parameters().tenders.size(), 2, erpTimeoutMs);
        auto* complete = collection->findChild<QAbstractButton*>(QStringLiteral("payment_complete_sale"));
        QTRY_VERIFY(complete->isEnabled());
        QTest::mouseClick(complete, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!payments.state().busy && payments.state().pendingCommand, erpTimeoutMs);
        QStringList captured;
        for (const LocalSalePayment& tender : payments.state().pendingCommand->payments)
            captured.append(tender.payType.code + QLatin1Char(' ') + QString::fromStdString(tender.amount.toString()));
        QVERIFY2(captured == (QStringList{QStringLiteral("CC 1500"), QStringLiteral("CN 230.3")}),
                 qPrintable(captured.join(QStringLiteral(", "))));

        // Posted: the A4 receipt opens the print dialog, whose one printer is the PDF queue.
        QVERIFY(test::click(page->findChild<QAbstractButton*>(QStringLiteral("debtor_post"))));
        QPrintDialog* print = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((print = visiblePrintDialog()) != nullptr, erpTimeoutMs);
        print->accept();
        QTRY_VERIFY_WITH_TIMEOUT(!payments.state().busy && (payments.state().outcome || payments.state().failure),
                                 erpTimeoutMs);
        QVERIFY2(payments.state().outcomeComplete(), qPrintable(failureOf(payments)));
        QVERIFY2(!payments.state().failure, qPrintable(failureOf(payments)));
        const QString number = payments.state().outcome->receipt.paymentNumber.value_or(QString());
        QVERIFY(!number.isEmpty());

        // The ERP posted it once; the card was charged once.
        QCOMPARE(erp.debtorPayments().postedCount(), 1);
        QCOMPARE(terminalSim_->requests().size(), 1);
        QCOMPARE(terminalSim_->requests().front().transactionType, QStringLiteral("PURCHASE"));
        QCOMPARE(Decimal::parseLenient(terminalSim_->requests().front().amount.toStdString()),
                 std::optional<Decimal>(*Decimal::parse("1500")));
        // The ERP's rows took over the terminal's mirror rows, and the invoices are paid.
        const auto rows = database.query("SELECT invoice_no, amount, jparams FROM invoice_payment "
                                         "WHERE invoice_payment_no = ? AND deleted_at IS NULL",
                                         {sqlite::Value(number.toStdString())});
        QVERIFY2(!rows.empty(), "the payment has no local rows");
        for (const auto& paid : rows)
            QVERIFY2(paid["jparams"].toText().value_or("").find("\"debtorReceiptMirror\":true") == std::string::npos,
                     "a mirror row of the payment was not taken over by the ERP's");
        QVERIFY2(payments.state().invoices.size() == 1, "a paid invoice is still listed");
        QCOMPARE(payments.state().selected->balance, balanceBefore - *Decimal::parse("1730.3"));
        // The credit note holds what the ERP left of it.
        const auto note = database.query("SELECT balance, used FROM credit_note WHERE cred_note_number = ?",
                                         {sqlite::Value(creditNoteNo.toStdString())});
        QCOMPARE(note.size(), std::size_t{1});
        QCOMPARE(note.front()["balance"].toDouble().value_or(-1), 269.7);
        QCOMPARE(note.front()["used"].integer(), 0);
        QCOMPARE(erp.sales().creditNote(creditNoteNo)->value(QStringLiteral("balance")).toDouble(), 269.7);

        const QString receipt = test::awaitPdf(folder, seen, number);
        QVERIFY2(!receipt.isEmpty(), qPrintable(QStringLiteral("no receipt of %1 arrived in %2").arg(number, folder)));
        seen.insert(receipt);

        // The reprints section finds the receipt by its payment number and the debtor's account.
        dashboard->select(DashboardSection::reprints);
        ReprintsPage* reprints = nullptr;
        QTRY_VERIFY((reprints = shownPage<ReprintsPage>(app)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!reprints->busy(), erpTimeoutMs);
        auto* kind = reprints->findChild<QComboBox*>(QStringLiteral("reprint_kind"));
        const int debtorIndex = kind->findText(QStringLiteral("Debtor payment receipt"));
        QVERIFY(debtorIndex >= 0);
        kind->setCurrentIndex(debtorIndex);
        emit kind->activated(debtorIndex);
        QCOMPARE(reprints->kind(), ReprintKind::debtorPayment);
        auto* format = reprints->findChild<QComboBox*>(QStringLiteral("reprint_format"));
        const int a4 = format->findData(QVariant::fromValue(ReprintFormat::a4));
        format->setCurrentIndex(a4);
        emit format->activated(a4);
        auto* customer = reprints->findChild<QLineEdit*>(QStringLiteral("reprint_customer_number"));
        customer->setFocus();
        QTest::keyClicks(customer, QStringLiteral("D000001"));
        auto* document = reprints->findChild<QLineEdit*>(QStringLiteral("reprint_document_number"));
        document->setFocus();
        QTest::keyClicks(document, number);
        QTest::keyClick(document, Qt::Key_Return);
        SupervisorCodeDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = reprints->findChild<SupervisorCodeDialog*>()) != nullptr && dialog->isVisible());
        auto* code = dialog->findChild<QLineEdit*>(QStringLiteral("reprint_authorisation_code"));
        QTRY_COMPARE(QApplication::focusWidget(), code);
        QTest::keyClicks(code, QStringLiteral("4826"));
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT((print = visiblePrintDialog()) != nullptr || !reprints->busy(), erpTimeoutMs);
        QVERIFY2(print, qPrintable(reprints->errorText().value_or(QStringLiteral("no print dialog opened"))));
        print->accept();
        QTRY_VERIFY_WITH_TIMEOUT(!reprints->busy(), erpTimeoutMs);
        QVERIFY2(!reprints->errorText(), qPrintable(reprints->errorText().value_or(QString())));
        const QString again = test::awaitPdf(folder, seen, number);
        QVERIFY2(!again.isEmpty(),
                 qPrintable(QStringLiteral("the reprint of %1 did not arrive in %2").arg(number, folder)));
    }

private:
    // Adds one tender in the collection dialog: the pay type, the amount and, for a credit note,
    // its number, checked with the ERP first. A card is charged on the terminal.
    void addTender(QWidget& collection, const QString& method, const QString& amount, const QString& noteNo)
    {
        auto* add = collection.findChild<QAbstractButton*>(QStringLiteral("payment_add"));
        QTRY_VERIFY2(add->isEnabled(), qPrintable(method + QStringLiteral(": no payment can be added")));
        QTest::mouseClick(add, Qt::LeftButton);
        PaymentCaptureDialog* capture = nullptr;
        QTRY_VERIFY2((capture = qobject_cast<PaymentCaptureDialog*>(
                          visibleDialog(QStringLiteral("payment_capture_dialog")))) != nullptr,
                     qPrintable(method + QStringLiteral(": the capture dialog did not open")));
        auto* choice = capture->findChild<QComboBox*>(QStringLiteral("payment_method_input"));
        const int index = choice->findText(method);
        QVERIFY2(index >= 0, qPrintable(method + QStringLiteral(" is not offered")));
        choice->setCurrentIndex(index);
        emit choice->activated(index);
        if (!noteNo.isEmpty()) {
            auto* reference = capture->findChild<QLineEdit*>(QStringLiteral("payment_reference_input"));
            reference->setFocus();
            QTest::keyClicks(reference, noteNo);
            QTest::mouseClick(capture->findChild<QAbstractButton*>(QStringLiteral("validate_credit_note")),
                              Qt::LeftButton);
            QTRY_VERIFY2_WITH_TIMEOUT(capture->validation().has_value(), qPrintable(capture->errorText()),
                                      erpTimeoutMs);
        }
        auto* amountField = capture->findChild<QLineEdit*>(QStringLiteral("payment_amount_input"));
        amountField->selectAll();
        amountField->del();
        QTest::keyClicks(amountField, amount);
        QTest::mouseClick(capture->findChild<QAbstractButton*>(QStringLiteral("payment_confirm")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(QStringLiteral("payment_capture_dialog")) == nullptr, erpTimeoutMs);
    }

    std::unique_ptr<CardTerminalSim> terminalSim_;
};

QTEST_MAIN(TestDebtorPaymentsE2e)
#include "tst_debtor_payments_e2e.moc"
