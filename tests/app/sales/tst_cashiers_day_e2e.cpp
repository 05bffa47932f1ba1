// A cashier's day with the keyboard alone, end to end: the application over a fresh operational
// database holding a provisioned device, erp-sim with the demo catalogue over TLS, card-terminal-sim
// on a port the system assigned and the CUPS PDF queue as the slip printer. Every key goes through
// the window to whatever has the focus. Sign-in; Enter on the dashboard keeps the cashier signed in;
// a refused code, then a good scan; a promotion; a service at a typed price; the card terminal, then
// cash, each by Enter, the change shown; the receipt at the queue, every line's unit price, discount,
// quantity and total agreeing with each other and with the sale; the invoice reprinted with the
// original's figures; a payout saved by Enter; the shift closed, its slip agreeing with the overview.
// The print service hands the printer pictures of the pages, so the slips' texts are read from the
// documents the printers built. A missing service fails the test: it never skips.

#include "app/gate/gate_fixture.h"
#include "app/gate/provisioned_terminal.h"
#include "core/printing/pdf_inspection.h"
#include "support/await.h"
#include "support/cups_pdf_queue.h"
#include "support/keyboard.h"

#include "app/app_wiring.h"
#include "app/sqlite_pos_app.h"
#include "core/database/sqlite.h"
#include "core/support/clock.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/dashboard/view/dashboard_navigation.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/dashboard/view/hover_navigation_rail.h"
#include "features/dashboard/view/navigation_pane.h"
#include "features/reprints/data/receipt_reprint_pdf_builder.h"
#include "features/reprints/data/sqlite_reprints_gateway.h"
#include "features/reprints/domain/reprint_labels.h"
#include "features/reprints/view/reprints_page.h"
#include "features/sales/application/local_sales_controller.h"
#include "features/sales/domain/receipts/receipt_computations.h"
#include "features/sales/view/local_sales_page.h"
#include "features/sales/view/sales_posted_dialog.h"
#include "features/sales/view/sales_workspace.h"
#include "features/shift/data/slips/shift_slip_pdf_builder.h"
#include "features/shift/domain/slips/shift_slip_documents.h"
#include "features/shift/domain/slips/shift_slip_labels.h"
#include "features/shift/view/local_shift_management_page.h"
#include "features/sync/application/sync_controller.h"
#include "l10n/app_localizations.h"

#include "card_terminal_sim.h"
#include "erp-sim/demo_catalogue.h"
#include "erp-sim/erp_simulator.h"
#include "erp-sim/shift/shift_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::erpsim;
using valtora::test::PdfInspection;
using valtora::test::shownPage;

namespace {

constexpr int erpTimeoutMs = 30000;

QString codeOf(const QString& description)
{
    for (const DemoBarcode& barcode : describeDemoCatalogue().barcodes)
        if (barcode.what == description) return barcode.code;
    qFatal("no demo barcode \"%s\"", qPrintable(description));
}

// The till's window. A desktop activates a dialog as it opens and gives the window back its
// activation when the dialog closes; the offscreen platform does neither every time, so the next key
// first activates the window a desktop would have: the open modal dialog, else the till's window.
QWidget* tillWindow = nullptr;

// What the keyboard reaches: the active window's focus.
QWidget* focused()
{
    QWidget* expected = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : tillWindow;
    if (expected != nullptr && QApplication::activeWindow() != expected) {
        expected->activateWindow();
        if (!QTest::qWaitForWindowActive(expected)) return nullptr;
    }
    return QApplication::focusWidget();
}

QString focusName()
{
    QWidget* focus = focused();
    return focus ? focus->objectName() + QStringLiteral(" (") + QString::fromLatin1(focus->metaObject()->className()) +
                       QLatin1Char(')')
                 : QStringLiteral("nothing");
}

// A key on whatever holds the focus, through its window (a dialog's keys reach the dialog).
void key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = focused();
    QVERIFY2(focus, "nothing holds the focus");
    test::press(*focus, pressed, modifiers);
}

void typeText(const QString& text)
{
    QWidget* focus = focused();
    QVERIFY2(focus, "nothing holds the focus");
    test::type(*focus, text);
}

// Tab (or Shift+Tab) until the focus reaches `target`, as a person moves through a form.
void tabTo(QWidget* target, bool backwards = false)
{
    QVERIFY(target);
    QStringList visited;
    for (int i = 0; i < 80 && focused() != target; ++i) {
        key(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (QTest::currentTestFailed()) return;
        if (visited.size() < 12) visited.append(focusName());
    }
    QVERIFY2(focused() == target, qPrintable(QStringLiteral("Tab never reached %1; it went %2")
                                                 .arg(target->objectName(), visited.join(QStringLiteral(", ")))));
}

// One of a row of exclusive choices (the shift page's sections): Tab stops only at the chosen one,
// the arrows move between them, and Space takes the focused one.
void chooseInRow(QWidget* target, const QStringList& row)
{
    QVERIFY(target);
    QWidget* chosen = nullptr;
    for (const QString& name : row) {
        auto* button = target->parentWidget()->findChild<QAbstractButton*>(name);
        if (button && button->isChecked()) chosen = button;
    }
    QVERIFY(chosen);
    tabTo(chosen);
    if (QTest::currentTestFailed()) return;
    for (int i = 0; i < row.size() && focused() != target; ++i)
        key(row.indexOf(target->objectName()) > row.indexOf(chosen->objectName()) ? Qt::Key_Right : Qt::Key_Left);
    QCOMPARE(focused(), target);
    key(Qt::Key_Space);
}

// A field's whole text replaced, as Ctrl+A and typing do.
void replaceText(const QString& text)
{
    key(Qt::Key_A, Qt::ControlModifier);
    typeText(text);
}

// The shown window of that name, wherever it was parented.
QWidget* visibleWindow(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible()) return top;
        for (QWidget* child : top->findChildren<QWidget*>(name))
            if (child->isVisible() && child->isWindow()) return child;
    }
    return nullptr;
}

// Down in the focused combo box until it shows `text`.
void chooseInFocusedCombo(const QString& text)
{
    auto* combo = qobject_cast<QComboBox*>(focused());
    QVERIFY2(combo, qPrintable(QStringLiteral("no combo box focused but %1").arg(focusName())));
    QVERIFY2(combo->findText(text) >= 0, qPrintable(text));
    key(Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
        key(Qt::Key_Down);
    QCOMPARE(combo->currentText(), text);
}

const QStringList shiftSections{QStringLiteral("shift_overview_chip"), QStringLiteral("shift_payout_chip"),
                                QStringLiteral("shift_reconciliation_chip"), QStringLiteral("shift_close_chip")};

Decimal money(const QString& text)
{
    QString plain = text;
    plain.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
    const std::optional<Decimal> parsed = Decimal::parse(plain.toStdString());
    if (!parsed) qFatal("not an amount: \"%s\"", qPrintable(text));
    return *parsed;
}

// One line of a printed receipt: the figures row under its EAN and description.
struct PrintedLine {
    QString heading;
    Decimal unitPrice;
    Decimal discount;
    Decimal quantity;
    Decimal total;
};

// The receipt's line rows as pdftotext lays them out: the EAN and description, then the unit price,
// the discount per unit, the quantity and the line total.
QList<PrintedLine> printedLines(const QString& text)
{
    static const QRegularExpression figures(
        QStringLiteral("^(-?[0-9,]+\\.[0-9]{2}) (-?[0-9,]+\\.[0-9]{2}) (-?[0-9.,]+) (-?[0-9,]+\\.[0-9]{2})$"));
    QList<PrintedLine> found;
    QString previous;
    for (const QString& row : text.split(QLatin1Char('\n'))) {
        const QString flat = row.simplified();
        const QRegularExpressionMatch match = figures.match(flat);
        if (match.hasMatch())
            found.append(PrintedLine{previous, money(match.captured(1)), money(match.captured(2)),
                                     money(match.captured(3)), money(match.captured(4))});
        if (!flat.isEmpty()) previous = flat;
    }
    return found;
}

// The amounts of the row whose label is exactly `label`, left to right.
QList<Decimal> figuresOnRow(const QString& text, const QString& label)
{
    static const QRegularExpression amount(QStringLiteral("^-?[0-9,]+\\.[0-9]{2}$"));
    for (const QString& row : text.split(QLatin1Char('\n'))) {
        const QString flat = row.simplified();
        if (!flat.startsWith(label + QLatin1Char(' '))) continue;
        const QStringList rest = flat.mid(label.size() + 1).split(QLatin1Char(' '));
        QList<Decimal> found;
        for (const QString& word : rest) {
            if (!amount.match(word).hasMatch()) {
                found.clear();
                break;
            }
            found.append(money(word));
        }
        if (!found.isEmpty()) return found;
    }
    return {};
}

QByteArray readPdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace

class TestCashiersDayE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The day needs every service: a missing one fails the test instead of skipping it.
        QVERIFY2(!test::cupsPdfQueueMissing(),
                 "No CUPS PDF queue \"ValtoraPDF\": run scripts/start-cups-pdf, or the tests through scripts/test.");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is needed to read the printed slips back");
        qputenv("VALTORA_LANGUAGE", "en");
        terminalSim_ = std::make_unique<CardTerminalSim>();
        QVERIFY2(terminalSim_->listen(0), "card-terminal-sim could not listen on 127.0.0.1");
    }

    void cleanupTestCase()
    {
        terminalSim_.reset();
        qunsetenv("VALTORA_LANGUAGE");
    }

    void aCashiersDayWithTheKeyboardAlone()
    {
        erp_ = std::make_unique<ErpSimulator>();
        QVERIFY(erp_->listen(0));
        DemoCatalogueOptions options;
        options.cardTerminalPort = terminalSim_->port();
        seedDemoCatalogue(erp_->sync(), options);
        fixture_ = std::make_unique<test::GateFixture>();
        const OperationalDatabaseGateEnvironment environment =
            test::provisionedTerminal(*fixture_, fixture_->path(QStringLiteral("shared/pos.sqlite3")), *erp_);
        app_ = std::make_unique<SqlitePosApp>(environment);
        app_->resize(1280, 800);
        app_->show();
        tillWindow = app_.get();
        QVERIFY(QTest::qWaitForWindowActive(app_.get()));

        signIn();
        if (QTest::currentTestFailed()) return;
        Sold sold;
        sell(sold);
        if (QTest::currentTestFailed()) return;
        reprint(sold);
        if (QTest::currentTestFailed()) return;
        payOut();
        if (QTest::currentTestFailed()) return;
        closeShift(sold);
    }

private:
    struct Sold {
        QString invoiceNumber;
        QList<PrintedLine> lines;
        Decimal total;
        Decimal card;
    };

    sqlite::Connection& database() const { return wiring_->resources().operationalDatabase->connection(); }

    // The rail's entry for the section, focused as Tab would, and opened with Enter.
    void open(DashboardSection section)
    {
        NavigationItem* entry = nullptr;
        for (NavigationItem* item : dashboard_->navigation()->rail()->pane()->findChildren<NavigationItem*>())
            if (item->section() == section) entry = item;
        QVERIFY(entry);
        QTRY_VERIFY(entry->isVisible());
        entry->setFocus(Qt::TabFocusReason);
        QCOMPARE(focused(), entry);
        key(Qt::Key_Return);
        QTRY_COMPARE(dashboard_->state().selectedSection, section);
    }

    void signIn()
    {
        test::registerAndSignIn(*app_, 1, 1, QStringLiteral("thandi"), QStringLiteral("thandi2026"), dashboard_);
        QVERIFY(dashboard_);
        wiring_ = app_->gate()->wiring();
        QVERIFY(wiring_);

        // A scanner's Enter on the dashboard right after sign-in signs nobody out, nor asks to.
        key(Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY2(QApplication::activeModalWidget() == nullptr, "Enter on the dashboard opened a question");
        QVERIFY(shownPage<DashboardPage>(*app_) == dashboard_);

        // The first synchronisation brings the catalogue down; the slip printer is the PDF queue.
        QVERIFY(test::awaitFirstSynchronization(wiring_->syncController()));
        test::await(wiring_->syncController().synchronize());
        database().execute("UPDATE branch_terminal SET slip_printer = ? WHERE branch_id = 1 AND terminal_no = 1",
                           {sqlite::Value(test::cupsPdfQueue.toStdString())});
    }

    void sell(Sold& sold)
    {
        open(DashboardSection::pointOfSale);
        LocalSalesPage* page = nullptr;
        QTRY_VERIFY2((page = shownPage<LocalSalesPage>(*app_)) != nullptr, "no sale screen");
        SalesWorkspace& workspace = page->workspace();
        LocalSalesController& controller = workspace.controller();
        QTRY_VERIFY2_WITH_TIMEOUT(!controller.state().isLoading, "the sale never loaded", erpTimeoutMs);
        auto* scan = app_->findChild<QLineEdit*>(QStringLiteral("sales_scan_input"));
        QTRY_COMPARE(focused(), scan);

        // A refused code stays selected, so the scanner's next code replaces it and sells.
        typeText(codeOf(QStringLiteral("a discontinued product")));
        key(Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(controller.state().failure.has_value(), "not refused", erpTimeoutMs);
        QCOMPARE(focused(), scan);
        QVERIFY2(scan->hasSelectedText() && scan->selectedText() == scan->text(), "the code is not selected");
        for (const QString& what :
             {QStringLiteral("a plain product"), QStringLiteral("a product on promotion (20% off)")}) {
            const qsizetype before = controller.state().lines.size();
            typeText(codeOf(what));
            key(Qt::Key_Return);
            QTRY_VERIFY2_WITH_TIMEOUT(controller.state().lines.size() == before + 1,
                                      qPrintable(what + QStringLiteral(" was not sold")), erpTimeoutMs);
            QVERIFY2(scan->text().isEmpty(), "the scan field kept the code");
        }

        // A service at the price the cashier types.
        typeText(codeOf(QStringLiteral("a service whose price the cashier types")));
        key(Qt::Key_Return);
        QWidget* priceDialog = nullptr;
        QTRY_VERIFY2((priceDialog = visibleWindow(QStringLiteral("number_entry_dialog"))) != nullptr, "no price asked");
        QTRY_COMPARE(focused(), priceDialog->findChild<QWidget*>(QStringLiteral("number_entry_input")));
        replaceText(QStringLiteral("150"));
        key(Qt::Key_Return);
        QTRY_COMPARE(controller.state().lines.size(), 3);
        QCOMPARE(controller.state().lines[2].unitPrice, Decimal::fromInt(150));
        QTRY_COMPARE(focused(), scan);
        const QList<LocalSaleLine> lines = controller.state().lines;
        const Decimal total = controller.state().total();

        std::optional<LocalPayType> card;
        std::optional<LocalPayType> cash;
        for (const LocalPayType& payType : controller.state().payTypes) {
            if (payType.isCard() && !card) card = payType;
            if (payType.isCash && !cash) cash = payType;
        }
        QVERIFY2(card && cash, "no card or cash pay type");
        const Decimal cardPart = Decimal::fromInt(100);
        QVERIFY(total > cardPart);
        const Decimal cashGiven = (total - cardPart).roundedHalfAwayFromZero(0) + Decimal::fromInt(20);

        // Complete sale, reached with Tab, opens the payments; the focus waits on Add payment.
        const QString folder = test::cupsPdfFolder();
        const QSet<QString> before = test::pdfsIn(folder);
        QSignalSpy posted(&workspace, &SalesWorkspace::postedDialogOpened);
        tabTo(app_->findChild<QWidget*>(QStringLiteral("sales_open_payments")));
        if (QTest::currentTestFailed()) return;
        key(Qt::Key_Return);
        QWidget* collection = nullptr;
        QTRY_VERIFY2((collection = visibleWindow(QStringLiteral("payment_collection_dialog"))) != nullptr,
                     "Enter on Complete sale opened no payments");
        tender(*collection, card->description, cardPart);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE_WITH_TIMEOUT(controller.state().payments.size(), 1, erpTimeoutMs);
        QVERIFY(controller.state().payments[0].cardEvidence);
        tender(*collection, cash->description, cashGiven);
        if (QTest::currentTestFailed()) return;
        QTRY_COMPARE(controller.state().payments.size(), 2);
        const Decimal change = controller.state().change();
        QCOMPARE(change, cardPart + cashGiven - total);

        // The tenders cover the total: Enter completes the sale, and the posted dialog shows the change.
        QTRY_COMPARE(focused(), collection->findChild<QWidget*>(QStringLiteral("payment_complete_sale")));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 1, erpTimeoutMs);
        auto* postedDialog = posted[0][0].value<SalesPostedDialog*>();
        const LocalPostedTransaction invoice = *controller.state().posted;
        QCOMPARE(invoice.change, change);
        auto* changeLabel = postedDialog->findChild<QLabel*>(QStringLiteral("sales_posted_change"));
        QVERIFY(changeLabel && changeLabel->isVisible());
        QVERIFY2(changeLabel->text().contains(QString::fromStdString(change.toFixed(2))),
                 qPrintable(changeLabel->text()));
        QTRY_COMPARE(focused(), postedDialog->findChild<QWidget*>(QStringLiteral("sales_posted_new_sale")));
        key(Qt::Key_Return);
        QTRY_VERIFY(!controller.state().posted);
        QTRY_COMPARE(focused(), scan);

        // The receipt reaches the queue. The print service hands the printer each page as a picture
        // (as a thermal slip printer takes it), so the paper holds no text to read back: its line
        // figures are those the receipt prints for each sold line, and they must agree with each
        // other and with what was sold.
        const QString pdf = test::awaitPdf(folder, before, invoice.number + QStringLiteral("-copy-1"));
        QVERIFY2(!pdf.isEmpty(),
                 qPrintable(QStringLiteral("no receipt of %1 arrived in %2").arg(invoice.number, folder)));
        QCOMPARE(PdfInspection::pageSizes(readPdf(pdf)).size(), 1);
        PdfInspection::keep(readPdf(pdf), PdfInspection::artefactFolder(QStringLiteral("cashier")) +
                                              QStringLiteral("/receipt_from_queue"));
        for (const LocalSaleLine& line : lines) {
            const PrintedLine printed{line.product.ean, receiptLineUnitPrice(line), receiptLineDiscountAmount(line),
                                      line.quantity, line.totalAt()};
            const QString where =
                QStringLiteral("%1: %2 - %3 x %4 = %5")
                    .arg(line.product.description, QString::fromStdString(printed.unitPrice.toFixed(2)),
                         QString::fromStdString(printed.discount.toFixed(2)),
                         QString::fromStdString(printed.quantity.toString()),
                         QString::fromStdString(printed.total.toFixed(2)));
            QVERIFY2(((printed.unitPrice - printed.discount) * printed.quantity).roundedHalfAwayFromZero(2) ==
                         printed.total,
                     qPrintable(where));
            QVERIFY2(printed.unitPrice - printed.discount == line.unitPrice, qPrintable(where));
            sold.lines.append(printed);
        }
        QVERIFY2(sold.lines[1].discount.signum() > 0, "the promotion prints no discount");
        QVERIFY2(sold.lines[2].unitPrice == Decimal::fromInt(150) && sold.lines[2].discount.signum() == 0,
                 "the service does not print its typed price");
        sold.invoiceNumber = invoice.number;
        sold.total = total;
        sold.card = cardPart;
    }

    // One tender by Enter: Add payment holds the focus; in the capture dialog the pay type is chosen
    // with the arrows, the amount typed, and Enter confirms.
    void tender(QWidget& collection, const QString& payType, const Decimal& amount)
    {
        QTRY_COMPARE(focused(), collection.findChild<QWidget*>(QStringLiteral("payment_add")));
        key(Qt::Key_Return);
        QWidget* capture = nullptr;
        QTRY_VERIFY((capture = visibleWindow(QStringLiteral("payment_capture_dialog"))) != nullptr);
        auto* amountField = capture->findChild<QWidget*>(QStringLiteral("payment_amount_input"));
        QTRY_COMPARE(focused(), amountField);
        tabTo(capture->findChild<QWidget*>(QStringLiteral("payment_method_input")), true);
        if (QTest::currentTestFailed()) return;
        chooseInFocusedCombo(payType);
        if (QTest::currentTestFailed()) return;
        tabTo(capture->findChild<QWidget*>(QStringLiteral("payment_amount_input")));
        if (QTest::currentTestFailed()) return;
        replaceText(QString::fromStdString(amount.toFixed(2)));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(QStringLiteral("payment_capture_dialog")) == nullptr, erpTimeoutMs);
    }

    // The invoice reprinted from the reprints section, a supervisor's code typed: the copy shows the
    // original's figures.
    void reprint(const Sold& sold)
    {
        test::await(wiring_->syncController().synchronize());
        open(DashboardSection::reprints);
        ReprintsPage* page = nullptr;
        QTRY_VERIFY((page = shownPage<ReprintsPage>(*app_)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), erpTimeoutMs);
        QCOMPARE(page->kind(), ReprintKind::invoice);
        tabTo(page->findChild<QWidget*>(QStringLiteral("reprint_document_number")));
        if (QTest::currentTestFailed()) return;
        typeText(sold.invoiceNumber);
        const QString folder = test::cupsPdfFolder();
        const QSet<QString> before = test::pdfsIn(folder);
        key(Qt::Key_Return);
        QWidget* code = nullptr;
        QTRY_VERIFY((code = page->findChild<QWidget*>(QStringLiteral("reprint_authorisation_code"))) != nullptr &&
                    code->isVisible());
        QTRY_COMPARE(focused(), code);
        typeText(QStringLiteral("4826"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), erpTimeoutMs);
        QVERIFY2(!page->errorText(), qPrintable(page->errorText().value_or(QString())));

        const QString pdf = test::awaitPdf(folder, before, sold.invoiceNumber);
        QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no reprint of %1 arrived").arg(sold.invoiceNumber)));
        PdfInspection::keep(readPdf(pdf), PdfInspection::artefactFolder(QStringLiteral("cashier")) +
                                              QStringLiteral("/reprint_from_queue"));

        // The paper is a picture (see the receipt): the copy's text is read from the document the
        // reprint printed, built again from the same stored invoice by the same builder.
        SystemClock clock;
        SqliteReprintsGateway local(database(), {}, clock);
        ReprintRequest request;
        request.kind = ReprintKind::invoice;
        request.number = sold.invoiceNumber;
        ReprintJob job;
        try {
            job = local.readJob(request, QStringLiteral("4826"), 1);
        } catch (const ReprintException&) {
            QFAIL("the stored invoice could not be read for its reprint");
        }
        const QString text = PdfInspection::text(
            test::await(ReceiptReprintPdfBuilder::build(job, reprintLabels(AppLocalizationsEn()))).bytes);
        QVERIFY2(text.contains(QLatin1String("COPY")), qPrintable(text));
        const QList<PrintedLine> lines = printedLines(text);
        QVERIFY2(lines.size() == sold.lines.size(), qPrintable(text));
        for (int i = 0; i < lines.size(); ++i) {
            const QString where = QStringLiteral("line %1 in:\n%2").arg(i + 1).arg(text);
            QVERIFY2(lines[i].heading.startsWith(sold.lines[i].heading), qPrintable(where));
            QVERIFY2(lines[i].unitPrice == sold.lines[i].unitPrice, qPrintable(where));
            QVERIFY2(lines[i].discount == sold.lines[i].discount, qPrintable(where));
            QVERIFY2(lines[i].quantity == sold.lines[i].quantity, qPrintable(where));
            QVERIFY2(lines[i].total == sold.lines[i].total, qPrintable(where));
        }
        QVERIFY2(figuresOnRow(text, QStringLiteral("Total due")) == QList<Decimal>{sold.total}, qPrintable(text));
    }

    // A payout on the shift page, its form filled with Tab and saved by Enter.
    void payOut()
    {
        open(DashboardSection::shiftManagement);
        LocalShiftManagementPage* page = nullptr;
        QTRY_VERIFY((page = shownPage<LocalShiftManagementPage>(*app_)) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!page->controller().state().isBusy, erpTimeoutMs);
        chooseInRow(page->findChild<QWidget*>(QStringLiteral("shift_payout_chip")), shiftSections);
        if (QTest::currentTestFailed()) return;
        QWidget* amount = nullptr;
        QTRY_VERIFY((amount = page->findChild<QWidget*>(QStringLiteral("payout_amount"))) != nullptr);
        tabTo(amount);
        if (QTest::currentTestFailed()) return;
        typeText(QStringLiteral("25"));
        key(Qt::Key_Tab);
        typeText(QStringLiteral("R1"));
        key(Qt::Key_Tab);
        typeText(QStringLiteral("Milk"));
        key(Qt::Key_Tab);
        QCOMPARE(focused(), page->findChild<QWidget*>(QStringLiteral("payout_authoriser")));
        typeText(QStringLiteral("4826"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(database().query("SELECT count(*) AS n FROM pay_out").front()["n"].integer() == 1,
                                 erpTimeoutMs);
    }

    // The overview's totals, then the close with the counted cash; the close slip shows the same.
    void closeShift(const Sold& sold)
    {
        test::await(wiring_->syncController().synchronize());
        erp_->shifts().setSlipPrinter(test::cupsPdfQueue);
        LocalShiftManagementPage* page = shownPage<LocalShiftManagementPage>(*app_);
        QVERIFY(page);
        chooseInRow(page->findChild<QWidget*>(QStringLiteral("shift_overview_chip")), shiftSections);
        if (QTest::currentTestFailed()) return;
        QLabel* sales = nullptr;
        QTRY_VERIFY((sales = page->findChild<QLabel*>(QStringLiteral("total_sales"))) != nullptr);
        const Decimal totalSales = money(sales->text());
        const Decimal cash = money(page->findChild<QLabel*>(QStringLiteral("total_cash"))->text());
        const Decimal banking = money(page->findChild<QLabel*>(QStringLiteral("banking_total"))->text());
        const Decimal payouts = cash - banking;
        QCOMPARE(payouts, Decimal::fromInt(25));
        QVERIFY(dashboard_->accessState().shift);
        const QString shiftNo = dashboard_->accessState().shift->shiftNo;
        QVERIFY(totalSales.signum() > 0);

        chooseInRow(page->findChild<QWidget*>(QStringLiteral("shift_close_chip")), shiftSections);
        if (QTest::currentTestFailed()) return;
        QWidget* counted = nullptr;
        QTRY_VERIFY((counted = page->findChild<QWidget*>(QStringLiteral("actual_cash"))) != nullptr);
        tabTo(counted);
        if (QTest::currentTestFailed()) return;
        typeText(QString::fromStdString(banking.toFixed(2)));
        key(Qt::Key_Tab);
        typeText(QString::fromStdString(sold.card.toFixed(2)));
        tabTo(page->findChild<QWidget*>(QStringLiteral("actual_payout")));
        if (QTest::currentTestFailed()) return;
        typeText(QString::fromStdString(payouts.toFixed(2)));
        tabTo(page->findChild<QWidget*>(QStringLiteral("close_shift")));
        if (QTest::currentTestFailed()) return;
        const QString folder = test::cupsPdfFolder();
        const QSet<QString> before = test::pdfsIn(folder);
        key(Qt::Key_Space);
        QWidget* confirm = nullptr;
        QTRY_VERIFY((confirm = page->findChild<QWidget*>(QStringLiteral("confirm_close_shift"))) != nullptr &&
                    confirm->isVisible());
        tabTo(confirm);
        if (QTest::currentTestFailed()) return;
        key(Qt::Key_Return);

        // The ERP closes the shift and answers with the slip's figures; the slip reaches the queue and
        // the cashier is signed out.
        QTRY_VERIFY_WITH_TIMEOUT(erp_->shifts().closed(shiftNo).has_value(), erpTimeoutMs);
        const QString pdf = test::awaitPdf(folder, before, QStringLiteral("SHIFT_CLOSE"));
        QVERIFY2(!pdf.isEmpty(), "no shift-close slip arrived");
        PdfInspection::keep(readPdf(pdf), PdfInspection::artefactFolder(QStringLiteral("cashier")) +
                                              QStringLiteral("/shift_close_from_queue"));
        QTRY_VERIFY_WITH_TIMEOUT(shownPage<LocalEmployeeLoginPage>(*app_) != nullptr, erpTimeoutMs);

        // The paper is a picture (see the receipt): the slip's text is read from the document the
        // printer built from the ERP's slip, by the same builder.
        const QJsonObject slip = erp_->shifts().closeSlip(QJsonObject{{QStringLiteral("shiftNo"), shiftNo}});
        ShiftCloseSlipDocument document;
        document.payload = slip.value(QStringLiteral("payload")).toObject();
        document.labels = shiftSlipLabels(AppLocalizationsEn());
        const QString text = PdfInspection::text(ShiftSlipPdfBuilder::buildShiftClose(document).bytes);
        const auto figures = [&text](const char* label) { return figuresOnRow(text, QString::fromLatin1(label)); };
        QVERIFY2(figures("Total sales") == QList<Decimal>{totalSales}, qPrintable(text));
        QVERIFY2(figures("Cash sales") == QList<Decimal>{cash}, qPrintable(text));
        QVERIFY2(figures("Payout") == QList<Decimal>{payouts}, qPrintable(text));
        // Each tender's expected amount is the overview's, beside the amount counted.
        QVERIFY2(figures("Cash") == (QList<Decimal>{cash, banking, banking - cash}), qPrintable(text));
        QVERIFY2(figures("Card") == (QList<Decimal>{sold.card, sold.card, Decimal()}), qPrintable(text));
    }

    std::unique_ptr<CardTerminalSim> terminalSim_;
    std::unique_ptr<ErpSimulator> erp_;
    std::unique_ptr<test::GateFixture> fixture_;
    std::unique_ptr<SqlitePosApp> app_;
    DashboardPage* dashboard_ = nullptr;
    AppWiring* wiring_ = nullptr;
};

QTEST_MAIN(TestCashiersDayE2e)
#include "tst_cashiers_day_e2e.moc"
