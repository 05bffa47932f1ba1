// End to end, as a cashier works: the application over a fresh operational database whose config
// row holds a provisioned device, erp-sim with the demo catalogue over TLS, card-terminal-sim on a
// port the system assigned (the seeded demo data names it) and the CUPS PDF queue as the slip
// printer. Registration, sign-in and three scans (a plain product, a weighed label, an RFID tag)
// go through the keyboard; part is paid on the card terminal and the rest in cash with change; the
// receipt arrives at the queue as a PDF; the next synchronisation uploads the invoice, the
// terminal's counters and the sold tag, and the ERP holds the invoice exactly once with the sale's
// totals, lines and tenders. A second road goes through the customer picker to a debtor sale, and
// through the duty-free details dialog and the payment dialogs to a duty-free sale, each reaching
// the ERP once.

#include "support/cups_pdf_queue.h"
#include "app/gate/gate_fixture.h"
#include "app/gate/provisioned_terminal.h"
#include "support/await.h"
#include "support/keyboard.h"

#include "app/app_wiring.h"
#include "app/sqlite_pos_app.h"
#include "core/database/sqlite.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/access/view/terminal_registration_page.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/view/local_sales_page.h"
#include "features/sales/view/sales_posted_dialog.h"
#include "features/sales/view/sales_workspace.h"
#include "features/sync/application/sync_controller.h"

#include "card_terminal_sim.h"
#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/sync/sync_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::shownPage;

namespace {

constexpr int erpTimeoutMs = 30000;

// The shown dialog of that name, wherever it was parented.
QWidget* visibleDialog(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible()) return top;
        for (QWidget* child : top->findChildren<QWidget*>(name))
            if (child->isVisible() && child->isWindow()) return child;
    }
    return nullptr;
}

// One tender through the payment dialogs: Add payment in the collection dialog, then the capture
// dialog's method, amount and confirmation; returns once the capture dialog has closed.
void addTender(QWidget& collection, const LocalPayType& payType, const Decimal& amount)
{
    QTest::mouseClick(collection.findChild<QAbstractButton*>(QStringLiteral("payment_add")), Qt::LeftButton);
    QWidget* capture = nullptr;
    QTRY_VERIFY((capture = visibleDialog(QStringLiteral("payment_capture_dialog"))) != nullptr);
    auto* method = capture->findChild<QComboBox*>(QStringLiteral("payment_method_input"));
    const int index = method->findText(payType.description);
    QVERIFY(index >= 0);
    method->setCurrentIndex(index);
    emit method->activated(index);
    auto* amountField = capture->findChild<QLineEdit*>(QStringLiteral("payment_amount_input"));
    amountField->selectAll();
    amountField->del();
    QTest::keyClicks(amountField, QString::fromStdString(amount.toString()));
    QTest::mouseClick(capture->findChild<QAbstractButton*>(QStringLiteral("payment_confirm")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(QStringLiteral("payment_capture_dialog")) == nullptr, erpTimeoutMs);
}

// The customer picker's result rows, as shown.
QList<QAbstractButton*> resultRows(QWidget& picker)
{
    QList<QAbstractButton*> rows;
    for (QAbstractButton* button : picker.findChildren<QAbstractButton*>())
        if (button->objectName().startsWith(QLatin1String("customer_result_")) && button->isVisible()) rows.append(button);
    return rows;
}

// The controller's failure as text, or nothing: a check's message is built even when the check
// passes, so it must not read a failure that is not there.
QString failureText(const LocalSalesController& controller)
{
    const auto& failure = controller.state().failure;
    return failure ? toText(*failure) : QString();
}

QString codeOf(const QString& description)
{
    for (const DemoBarcode& barcode : describeDemoCatalogue().barcodes)
        if (barcode.what == description) return barcode.code;
    qFatal("no demo barcode \"%s\"", qPrintable(description));
}

Decimal decimalOf(const QJsonValue& value)
{
    if (value.isDouble()) return Decimal::fromDouble(value.toDouble());
    return Decimal::parseLenient(value.toString().toStdString()).value_or(Decimal());
}

// One till: its own erp-sim with the demo catalogue, its own operational database with the demo
// device's config row, and the application, registered and signed in with keys alone, the first
// synchronisation done, the slip printer set to the PDF queue and the point-of-sale section open.
struct Till {
    std::unique_ptr<ErpSimulator> erp;
    std::unique_ptr<test::GateFixture> fixture;
    OperationalDatabaseGateEnvironment environment;
    std::unique_ptr<SqlitePosApp> app;
    AppWiring* wiring = nullptr;
    DashboardPage* dashboard = nullptr;
    SalesWorkspace* workspace = nullptr;

    // The port the card terminal stand-in was given, which the seeded demo data hands the till.
    quint16 cardTerminalPort = 0;

    LocalSalesController& controller() const { return workspace->controller(); }
    sqlite::Connection& database() const { return app->gate()->resources()->operationalDatabase->connection(); }

    void open(int branch, int terminal, const QString& loginName, const QString& password)
    {
        erp = std::make_unique<ErpSimulator>();
        QVERIFY(erp->listen(0));
        DemoCatalogueOptions options;
        options.cardTerminalPort = cardTerminalPort;
        seedDemoCatalogue(erp->sync(), options);
        fixture = std::make_unique<test::GateFixture>();
        const QString path = fixture->path(QStringLiteral("shared/pos.sqlite3"));
        environment = test::provisionedTerminal(*fixture, path, *erp);

        app = std::make_unique<SqlitePosApp>(environment);
        app->resize(1280, 800);
        app->show();
        QVERIFY(QTest::qWaitForWindowActive(app.get()));

        test::registerAndSignIn(*app, branch, terminal, loginName, password, dashboard);
        if (!dashboard) return;

        // The dashboard's first synchronisation brings the catalogue down (sign-in does not wait for
        // it; the first scan must); the sale's upload is a run of its own.
        wiring = app->gate()->wiring();
        QVERIFY(wiring);
        QVERIFY(test::awaitFirstSynchronization(wiring->syncController()));
        test::await(wiring->syncController().synchronize());
        database().execute("UPDATE branch_terminal SET slip_printer = ? WHERE branch_id = ? AND terminal_no = ?",
                           {sqlite::Value(test::cupsPdfQueue.toStdString()), sqlite::Value(qint64(branch)),
                            sqlite::Value(qint64(terminal))});

        dashboard->select(DashboardSection::pointOfSale);
        LocalSalesPage* page = nullptr;
        QTRY_VERIFY((page = shownPage<LocalSalesPage>(*app)) != nullptr);
        workspace = &page->workspace();
        QTRY_VERIFY_WITH_TIMEOUT(!controller().state().isLoading, erpTimeoutMs);
        QVERIFY(controller().state().configuration);
    }

    void close()
    {
        app.reset();
        fixture.reset();
        erp.reset();
    }

    // The committed documents of the command, by the ERP's ledger.
    QList<ErpSimSyncDocument> committed(const QString& command) const
    {
        QList<ErpSimSyncDocument> found;
        for (const ErpSimSyncDocument& document : erp->sync().uploads().documents())
            if (document.command == command && document.commits > 0) found.append(document);
        return found;
    }
};

} // namespace

class TestSaleScreenE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VALTORA_REQUIRE_CUPS_PDF_QUEUE("run scripts/start-cups-pdf, or the tests through scripts/test.");
        qputenv("VALTORA_LANGUAGE", "en");
        terminalSim_ = std::make_unique<CardTerminalSim>();
        QVERIFY2(terminalSim_->listen(0), "card-terminal-sim could not listen on 127.0.0.1");
    }

    void cleanupTestCase()
    {
        terminalSim_.reset();
        qunsetenv("VALTORA_LANGUAGE");
    }

    void aSaleFromRegistrationToTheErp()
    {
        Till till;
        till.cardTerminalPort = terminalSim_->port();
        till.open(1, 1, QStringLiteral("thandi"), QStringLiteral("thandi2026"));
        if (QTest::currentTestFailed()) return;
        SqlitePosApp& app = *till.app;
        LocalSalesController& controller = till.controller();
        auto* scanField = app.findChild<QLineEdit*>(QStringLiteral("sales_scan_input"));
        QTRY_COMPARE(QApplication::focusWidget(), scanField);

        // Three scans as a wedge scanner types them.
        const QStringList codes{codeOf(QStringLiteral("a plain product")),
                                codeOf(QStringLiteral("350 g of a product sold by weight")),
                                codeOf(QStringLiteral("an RFID tag of that product, scanned directly"))};
        for (const QString& code : codes) {
            const qsizetype before = controller.state().lines.size();
            test::type(app, code);
            test::press(app, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(controller.state().lines.size() == before + 1 || controller.state().failure,
                                     erpTimeoutMs);
            QVERIFY2(!controller.state().failure, qPrintable(code + QStringLiteral(": ") + failureText(controller)));
        }
        const QList<LocalSaleLine> lines = controller.state().lines;
        QCOMPARE(lines[1].quantity, *Decimal::parse("0.35"));

        // Leaving the section and coming back shows the same sale: the dashboard keeps its controller.
        till.dashboard->select(DashboardSection::shiftManagement);
        QTRY_VERIFY(shownPage<LocalSalesPage>(app) == nullptr);
        till.dashboard->select(DashboardSection::pointOfSale);
        LocalSalesPage* again = nullptr;
        QTRY_VERIFY((again = shownPage<LocalSalesPage>(app)) != nullptr);
        QCOMPARE(&again->workspace().controller(), &controller);
        QTRY_VERIFY(app.findChild<QWidget*>(QStringLiteral("sales_cart_line_2")) != nullptr);
        SalesWorkspace& shown = again->workspace();
        QVERIFY(lines[2].rfidTag);
        const Decimal total = controller.state().total();

        // Part on the card terminal, the rest in cash with change.
        std::optional<LocalPayType> card;
        std::optional<LocalPayType> cash;
        for (const LocalPayType& payType : controller.state().payTypes) {
            if (payType.isCard() && !card) card = payType;
            if (payType.isCash && !cash) cash = payType;
        }
        QVERIFY(card && cash);
        const Decimal cardPart = Decimal::fromInt(100);
        QVERIFY(total > cardPart);
        const Decimal cashGiven = (total - cardPart).roundedHalfAwayFromZero(0) + Decimal::fromInt(20);

        // Complete sale opens the payment dialog; each tender goes through the capture dialog.
        const QString folder = test::cupsPdfFolder();
        const QSet<QString> before = test::pdfsIn(folder);
        QSignalSpy posted(&shown, &SalesWorkspace::postedDialogOpened);
        app.findChild<QAbstractButton*>(QStringLiteral("sales_open_payments"))->click();
        QWidget* collection = nullptr;
        QTRY_VERIFY((collection = visibleDialog(QStringLiteral("payment_collection_dialog"))) != nullptr);
        // Part on the card terminal (its default for a card when the till has one), the rest in cash.
        addTender(*collection, *card, cardPart);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE_WITH_TIMEOUT(controller.state().payments.size(), 1, erpTimeoutMs);
        QVERIFY2(!controller.state().failure, qPrintable(failureText(controller)));
        QCOMPARE(controller.state().payments[0].cardCaptureMode, std::optional<CardCaptureMode>(CardCaptureMode::terminal));
        QVERIFY(controller.state().payments[0].cardEvidence);
        addTender(*collection, *cash, cashGiven);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE(controller.state().payments.size(), 2);
        const Decimal change = controller.state().change();
        QVERIFY(change.signum() > 0);
        QTest::mouseClick(collection->findChild<QAbstractButton*>(QStringLiteral("payment_complete_sale")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 1, erpTimeoutMs);
        const LocalPostedTransaction invoice = *controller.state().posted;
        QVERIFY(!controller.state().receiptPrintFailed);
        QCOMPARE(invoice.total, total);
        QCOMPARE(invoice.change, change);
        auto* dialog = posted[0][0].value<SalesPostedDialog*>();
        dialog->findChild<QAbstractButton*>(QStringLiteral("sales_posted_new_sale"))->click();
        QTRY_VERIFY(!controller.state().posted);
        // The scan field holds the window's focus again (the platform gives the window back its
        // activation after the dialogs).
        QTRY_COMPARE(app.focusWidget(), app.findChild<QLineEdit*>(QStringLiteral("sales_scan_input")));

        const QString pdf = test::awaitPdf(folder, before, invoice.number + QStringLiteral("-copy-1"));
        QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no receipt PDF of %1 arrived in %2").arg(invoice.number, folder)));

        // The next synchronisation uploads the sale.
        test::await(till.wiring->syncController().synchronize());

        int invoices = 0;
        int counters = 0;
        int tags = 0;
        QJsonObject invoicePayload;
        for (const ErpSimSyncDocument& document : till.erp->sync().uploads().documents()) {
            if (document.commits == 0) continue;
            if (document.command == QLatin1String("POST_INVOICE")) {
                ++invoices;
                invoicePayload = document.payload;
            }
            if (document.command == QLatin1String("UPDATE_BRANCH_TERMINAL")) ++counters;
            if (document.command == QLatin1String("APPLY_RFID_TAG")) ++tags;
        }
        QVERIFY2(invoices == 1, qPrintable(QStringLiteral("invoice %1 reached the ERP %2 times").arg(invoice.number).arg(invoices)));
        QVERIFY2(counters >= 1, "the terminal's counters were not uploaded");
        QVERIFY2(tags >= 1, "the sold RFID tag was not uploaded");
        verifyInvoicePayload(invoicePayload, invoice, lines, total, cardPart, cashGiven);
    }

    // A debtor sale to a customer found by the ERP's search in the customer picker, charged to the
    // account from the sale screen without tenders; then, at the airport's duty-free till, a cash sale
    // whose passenger details the checkout asks for and a scanned boarding pass fills. Each reaches
    // the ERP once.
    void aDebtorSaleAndADutyFreeSale()
    {
        {
            Till till;
            till.cardTerminalPort = terminalSim_->port();
            till.open(1, 1, QStringLiteral("thandi"), QStringLiteral("thandi2026"));
            if (QTest::currentTestFailed()) return;
            SqlitePosApp& app = *till.app;
            LocalSalesController& controller = till.controller();
            test::type(app, codeOf(QStringLiteral("a plain product")));
            test::press(app, Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(controller.state().lines.size(), 1, erpTimeoutMs);

            // The customer picker: the name typed into its search, Enter, the one match chosen and
            // applied to the sale.
            QTest::mouseClick(app.findChild<QAbstractButton*>(QStringLiteral("sales_select_customer")), Qt::LeftButton);
            QWidget* picker = nullptr;
            QTRY_VERIFY((picker = visibleDialog(QStringLiteral("customer_picker_dialog"))) != nullptr);
            auto* search = picker->findChild<QLineEdit*>(QStringLiteral("customer_search_input"));
            QTRY_COMPARE(QApplication::focusWidget(), search);
            test::type(*picker, QStringLiteral("Nkosi"));
            test::press(*picker, Qt::Key_Return);
            QList<QAbstractButton*> results;
            QTRY_VERIFY_WITH_TIMEOUT(!(results = resultRows(*picker)).isEmpty() ||
                                         picker->findChild<QWidget*>(QStringLiteral("customer_no_results"))->isVisible() ||
                                         controller.state().failure,
                                     erpTimeoutMs);
            QVERIFY2(!controller.state().failure, qPrintable(failureText(controller)));
            QCOMPARE(results.size(), 1);
            QTest::mouseClick(results[0], Qt::LeftButton);
            QVERIFY(results[0]->isChecked());
            QTest::mouseClick(picker->findChild<QAbstractButton*>(QStringLiteral("customer_details_apply")), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(QStringLiteral("customer_picker_dialog")) == nullptr, erpTimeoutMs);
            // The screen applies the picker's answer to the sale after the dialog has closed.
            QTRY_VERIFY_WITH_TIMEOUT(controller.state().customer.has_value() || controller.state().failure, erpTimeoutMs);
            QVERIFY2(!controller.state().failure, qPrintable(failureText(controller)));
            const std::optional<LocalCustomer> customer = controller.state().customer;
            QVERIFY(customer && customer->isDebtor());
            QCOMPARE(customer->customerNo, QStringLiteral("D000001"));
            QTRY_COMPARE(app.findChild<QLabel*>(QStringLiteral("sales_customer_title"))->text(), customer->customerNo);

            auto* complete = app.findChild<QAbstractButton*>(QStringLiteral("sales_open_payments"));
            QTRY_COMPARE(complete->text(), QStringLiteral("Charge debtor account"));
            QSignalSpy posted(till.workspace, &SalesWorkspace::postedDialogOpened);
            QTest::mouseClick(complete, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 1, erpTimeoutMs);
            const LocalPostedTransaction invoice = *controller.state().posted;
            QCOMPARE(invoice.kind, LocalTransactionKind::debtor);
            QCOMPARE(posted[0][0].value<SalesPostedDialog*>()->findChild<QLabel*>(QStringLiteral("sales_posted_text"))->text(),
                     QStringLiteral("Debtor invoice %1 was saved locally.").arg(invoice.number));
            posted[0][0].value<SalesPostedDialog*>()->findChild<QAbstractButton*>(QStringLiteral("sales_posted_new_sale"))->click();
            QTRY_VERIFY(!controller.state().posted);

            test::await(till.wiring->syncController().synchronize());
            const QList<ErpSimSyncDocument> invoices = till.committed(QStringLiteral("POST_INVOICE"));
            QCOMPARE(invoices.size(), 1);
            QCOMPARE(invoices[0].payload.value(QStringLiteral("invoice_no")).toString(), invoice.number);
            QCOMPARE(invoices[0].payload.value(QStringLiteral("customer_id")).toInteger(), customer->id);
            QCOMPARE(decimalOf(invoices[0].payload.value(QStringLiteral("total_at"))), invoice.total);
            QCOMPARE(invoices[0].repeats, 0);
            till.close();
        }
        {
            Till till;
            till.cardTerminalPort = terminalSim_->port();
            till.open(2, 1, QStringLiteral("lerato"), QStringLiteral("lerato2026"));
            if (QTest::currentTestFailed()) return;
            SqlitePosApp& app = *till.app;
            LocalSalesController& controller = till.controller();
            QVERIFY(!controller.state().configuration->vatBranch);
            QVERIFY(app.findChild<QWidget*>(QStringLiteral("sales_duty_free_bar"))->isVisible());
            test::type(app, codeOf(QStringLiteral("an RFID tag carrying its bill of entry (BOE202604, line 1)")));
            test::press(app, Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(controller.state().lines.size(), 1, erpTimeoutMs);
            QCOMPARE(controller.state().lines[0].boeRef, std::optional<QString>(QStringLiteral("BOE202604")));
            const Decimal total = controller.state().total();

            // Complete sale asks for the passenger first: the boarding pass is scanned into its field
            // (a wedge scanner's keys and Enter), the passport number and gender typed.
            QTest::mouseClick(app.findChild<QAbstractButton*>(QStringLiteral("sales_open_payments")), Qt::LeftButton);
            QWidget* details = nullptr;
            QTRY_VERIFY((details = visibleDialog(QStringLiteral("duty-free-details-dialog"))) != nullptr);
            QTRY_COMPARE(QApplication::focusWidget(),
                         details->findChild<QLineEdit*>(QStringLiteral("boarding_pass_scan_input")));
            const QString pass = QStringLiteral("M1") + QStringLiteral("DLAMINI/LERATO").leftJustified(20, u' ') +
                                 QStringLiteral("EABC123 JNBLHRSA 0234 326Y014C0025 100");
            test::type(*details, pass);
            test::press(*details, Qt::Key_Return);
            const auto field = [details](const char* name) {
                return details->findChild<QLineEdit*>(QString::fromLatin1(name));
            };
            QCOMPARE(field("duty_free_surname")->text(), QStringLiteral("DLAMINI"));
            QCOMPARE(field("duty_free_first_name")->text(), QStringLiteral("LERATO"));
            QCOMPARE(field("duty_free_flight_number")->text(), QStringLiteral("0234"));
            QVERIFY(field("duty_free_passport_number")->text().isEmpty());
            QTest::keyClicks(field("duty_free_passport_number"), QStringLiteral("a12345678"));
            QTest::keyClicks(field("duty_free_gender"), QStringLiteral("F"));
            QTest::mouseClick(details->findChild<QAbstractButton*>(QStringLiteral("duty_free_continue")), Qt::LeftButton);

            // Then the tenders: cash to the total.
            QWidget* collection = nullptr;
            QTRY_VERIFY((collection = visibleDialog(QStringLiteral("payment_collection_dialog"))) != nullptr);
            QVERIFY(visibleDialog(QStringLiteral("duty-free-details-dialog")) == nullptr);
            QCOMPARE(app.findChild<QLabel*>(QStringLiteral("sales_duty_free_text"))->text(),
                     QStringLiteral("Passport ending 5678 · Flight 0234"));
            std::optional<LocalPayType> cash;
            for (const LocalPayType& payType : controller.state().payTypes)
                if (payType.isCash && !cash) cash = payType;
            QVERIFY(cash);
            addTender(*collection, *cash, total);
            if (QTest::currentTestFailed()) return;
            QTRY_COMPARE(controller.state().payments.size(), 1);
            QCOMPARE(controller.state().change(), Decimal());
            QSignalSpy posted(till.workspace, &SalesWorkspace::postedDialogOpened);
            QTest::mouseClick(collection->findChild<QAbstractButton*>(QStringLiteral("payment_complete_sale")), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 1, erpTimeoutMs);
            const LocalPostedTransaction invoice = *controller.state().posted;
            QCOMPARE(invoice.total, total);

            test::await(till.wiring->syncController().synchronize());
            const QList<ErpSimSyncDocument> invoices = till.committed(QStringLiteral("POST_INVOICE"));
            QCOMPARE(invoices.size(), 1);
            const QJsonObject payload = invoices[0].payload;
            QCOMPARE(payload.value(QStringLiteral("invoice_no")).toString(), invoice.number);
            QCOMPARE(payload.value(QStringLiteral("flight_no")).toString(), QStringLiteral("0234"));
            QCOMPARE(payload.value(QStringLiteral("passport")).toString(), QStringLiteral("A12345678"));
            QCOMPARE(decimalOf(payload.value(QStringLiteral("total_at"))), total);
            QCOMPARE(payload.value(QStringLiteral("lines")).toArray()[0].toObject().value(QStringLiteral("boeref")).toString(),
                     QStringLiteral("BOE202604"));
            QCOMPARE(invoices[0].repeats, 0);
            till.close();
        }
    }

private:
    // The invoice as the ERP holds it: the sale's total, its lines as sold and its tenders, the change
    // paid back as a negative cash row.
    void verifyInvoicePayload(const QJsonObject& payload, const LocalPostedTransaction& invoice,
                              const QList<LocalSaleLine>& lines, const Decimal& total, const Decimal& cardPart,
                              const Decimal& cashGiven)
    {
        QCOMPARE(payload.value(QStringLiteral("invoice_no")).toString(), invoice.number);
        QCOMPARE(decimalOf(payload.value(QStringLiteral("total_at"))), total);
        const QJsonArray details = payload.value(QStringLiteral("lines")).toArray();
        QCOMPARE(details.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject detail = details[i].toObject();
            QCOMPARE(detail.value(QStringLiteral("product_id")).toInteger(), lines[i].product.id);
            QCOMPARE(decimalOf(detail.value(QStringLiteral("qty"))), lines[i].quantity);
            QCOMPARE(decimalOf(detail.value(QStringLiteral("line_at"))), lines[i].totalAt());
        }
        QCOMPARE(details[2].toObject().value(QStringLiteral("rfidtag_id")).toInteger(), lines[2].rfidTag->id);
        const QJsonArray tenders = payload.value(QStringLiteral("payments")).toArray();
        QCOMPARE(tenders.size(), 3);
        QCOMPARE(decimalOf(tenders[0].toObject().value(QStringLiteral("amount"))), cardPart);
        QCOMPARE(tenders[0].toObject().value(QStringLiteral("pay_type")).toString(), QStringLiteral("CC"));
        QCOMPARE(decimalOf(tenders[1].toObject().value(QStringLiteral("amount"))), cashGiven);
        QCOMPARE(decimalOf(tenders[2].toObject().value(QStringLiteral("amount"))), -(cardPart + cashGiven - total));
    }

    std::unique_ptr<CardTerminalSim> terminalSim_;
};

QTEST_MAIN(TestSaleScreenE2e)
#include "tst_sale_screen_e2e.moc"
