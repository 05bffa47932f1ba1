// The sale screen over a real sale controller: the scan road with its dialogs, the 2-second barcode
// suggestions and their generations (driven without waiting), the checkout gates, the payment
// dialog's automatic completion, the failure messages and the posted dialog.

#include "features/sales/view/sale_screen_values.h"
#include "features/sales/view/sales_posted_dialog.h"
#include "features/sales/view/screen_fixture.h"
#include "l10n/app_translations.h"
#include "support/await.h"
#include "support/decimal.h"
#include "support/keyboard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>

using namespace valtora;
using namespace valtora::test;

// Exercises the sale screen from outside: a test prepares the fake repository and the scripted
// dialogs of a ScreenFixture, calls start, then acts through keys, clicks or the controller and
// compares controller state, widget texts, dialogs asked and transactions posted. Dialog answers
// wait in queues, so they must be queued before the click or scan that uses them, and an empty
// queue acts as a cancelled dialog. Closed gates in the repository hold an answer back so that
// something else can happen first. Two tests at the start check money formatting and unit prices
// with no screen at all. A slot ending in _data supplies the rows of the slot with the same name.
Q_DECLARE_METATYPE(valtora::LocalTransactionKind)

namespace {

// Whether the whole widget shows: inside every widget around it, so not scrolled out of a view.
bool wholeInView(const QWidget* widget)
{
    // A hidden widget keeps its last geometry, so the rectangle checks below would say nothing
    // about it.
    if (!widget->isVisible()) return false;
    for (const QWidget* around = widget->parentWidget(); around != nullptr; around = around->parentWidget()) {
        // The position is mapped afresh into each ancestor's own coordinates, where that
        // ancestor's rect starts at (0, 0). A row 40 px high at y 580 of a 600 px viewport reaches
        // y 619, so it fails there even though it would fit the tall content widget inside the
        // viewport.
        const QRect mapped(widget->mapTo(around, QPoint(0, 0)), widget->size());
        if (!around->rect().contains(mapped)) return false;
    }
    return true;
}

// Builds the one buyer used by these tests; only the type and the discount vary. The discount is a
// percentage as text, so "10" takes a tenth off, and the default "0" leaves prices as they are.
// The type decides which checkout the sale takes: "CASH" asks for payments, "DEBTOR" charges the
// account.
LocalCustomer customer(const char* type, const char* discount = "0")
{
    LocalCustomer c;
    c.id = 41;
    c.customerNo = QStringLiteral("C000041");
    c.displayName = QStringLiteral("N*** M***");
    c.type = QString::fromLatin1(type);
    c.discountPercentage = dec(discount);
    // Far above the 12.50 that the debtor test charges.
    c.creditLimit = Decimal::fromInt(100000);
    return c;
}

// The rows of the cart as shown, top to bottom: each row's number and line total.
QStringList shownCartRows(const QWidget& window)
{
    // Gives strings such as "0 R 10.00". The number comes from the row's object name and the order
    // from its place on screen, so one comparison of the list catches a wrong numbering, a wrong
    // order, a stale total and a row too many.
    QList<QWidget*> rows;
    for (QWidget* row : window.findChildren<QWidget*>())
        if (row->objectName().startsWith(QStringLiteral("sales_cart_line_")) && row->isVisible()) rows.append(row);
    // findChildren follows the object tree, which need not match the layout, so the rows are
    // ordered by their position. y() is relative to the parent widget, which makes this valid only
    // while the rows share one parent.
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    QStringList shown;
    for (QWidget* row : rows) {
        const QString number = row->objectName().mid(QStringLiteral("sales_cart_line_").size());
        const auto* total = row->findChild<QLabel*>(QStringLiteral("sales_line_total_") + number);
        // A row without its total label yields "?", so the comparison fails with a readable text
        // instead of dereferencing null.
        shown.append(number + QLatin1Char(' ') + (total ? total->text() : QStringLiteral("?")));
    }
    return shown;
}

// A tender script: adds the tenders and answers whether the dialog closes with true; for the
// payment dialog's own close, it waits for the session's request instead.
using Tender = std::tuple<qint64, QString, std::optional<CardCaptureMode>, QString>;

// Takes the tenders by value because a coroutine keeps its parameters in its own frame: they stay
// valid across each suspension, whatever happens to the caller's list. The session is only pointed
// to and must outlive the run.
QCoro::Task<bool> runTenders(QList<Tender> items, bool pressComplete, SalePaymentSession* session)
{
    // Set by the session's signal, which can arrive while a tender is still being awaited. It is
    // read after each tender and once more for the result.
    bool settled = false;
    // The handler writes to a local of this coroutine. With the session as context the connection
    // ends with the session, and the disconnect below ends it before the local goes away.
    const QMetaObject::Connection connection =
        QObject::connect(session, &SalePaymentSession::completeRequested, session, [&settled] { settled = true; });
    for (const auto& [payType, amount, mode, reference] : items) {
        // Each tender is finished before the next one starts, as a cashier would enter them. The
        // amount is dereferenced unchecked, so a script must give text that parses as a decimal.
        co_await session->addTender(payType, *Decimal::parse(amount.toStdString()), reference, mode);
        // Once the sale has asked to complete, the remaining tenders are not added, since the sale
        // is already paid.
        if (settled) break;
    }
    // Needed before returning: a later completeRequested would otherwise write to a variable that
    // no longer exists.
    QObject::disconnect(connection);
    // True closes the dialog as completed and lets the sale post. False closes it with the
    // payments entered but nothing posted, which is how the automatic completion is told apart
    // from a pressed button.
    co_return settled || pressComplete;
}

// A payment dialog that adds the tenders in turn and closes with true when the sale asks it to
// (an approved terminal card settled it) or, after the last tender, when `pressComplete` says so.
ScriptedDialogs::PaymentScript tenders(QList<Tender> items, bool pressComplete)
{
    // The lambda is an ordinary function that hands copies to the coroutine runTenders. If it were
    // a coroutine itself, its captures would live in the lambda object and could be gone after the
    // first suspension.
    return [items, pressComplete](SalePaymentSession& session) { return runTenders(items, pressComplete, &session); };
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. Each screen test builds its own fixture, so no sale, queue or repository content
// passes from one test to the next; the installed language is the one thing they share.
class TestSalesWorkspace : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each test and each of its data rows. Some rows install Spanish, and the
        // language is global to the process, so without this the English texts compared elsewhere
        // would depend on which test ran before.
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // ---- Values -----------------------------------------------------------------------------------

    void moneyText_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << "100" << "R 100.00";
        QTest::newRow("one decimal") << "2.5" << "R 2.50";
        // An exact tie at two places: 2.345 lies midway between 2.34 and 2.35. Rounding half to
        // even would give 2.34, so this row pins the rule, and the row for -2.345 pins it for
        // negative amounts.
        QTest::newRow("half rounds away from zero") << "2.345" << "R 2.35";
        QTest::newRow("negative keeps its minus after the prefix") << "-3.5" << "R -3.50";
        QTest::newRow("negative half") << "-2.345" << "R -2.35";
        // Rounds to zero, and the sign has to go with it: "R -0.00" would be wrong.
        QTest::newRow("a negative that rounds to zero") << "-0.004" << "R 0.00";
        // The digits stay in one run, with no separator, while .891 is still rounded to .89.
        QTest::newRow("thousands are not grouped") << "1234567.891" << "R 1234567.89";
    }
    void moneyText()
    {
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        // The amount is parsed as a decimal from text, so a tie such as 2.345 arrives exactly and
        // not as a nearby binary fraction.
        QCOMPARE(salesMoneyText(*Decimal::parse(amount.toStdString())), expected);
    }

    // The price and the base price differ in the first rows to show which of the two is the
    // starting point: a weighted line starts from the base price, any other line from the selling
    // price.
    void eligibleUnitPrice_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("basePrice");
        QTest::addColumn<bool>("weighted");
        QTest::addColumn<QString>("customerDiscount"); // empty: no customer
        QTest::addColumn<QString>("expected");
        QTest::newRow("no customer: the selling price") << "19.99" << "25.00" << false << "" << "19.99";
        // The result is 25 and not 19.99, although there is no customer: for a weighted product
        // the selling price is passed over.
        QTest::newRow("weighted: the product's own price") << "19.99" << "25.00" << true << "" << "25";
        QTest::newRow("customer without discount") << "19.99" << "25.00" << false << "0" << "19.99";
        // 19.99 x 90 / 100 = 17.991, which is 17.99 at two places.
        QTest::newRow("customer 10%") << "19.99" << "19.99" << false << "10" << "17.99";
        // 9.99 x 87.5 / 100 = 8.74125, which is 8.74 at two places.
        QTest::newRow("customer 12.5%, half rounds up") << "9.99" << "9.99" << false << "12.5" << "8.74";
        // 10 x 66.6666667 / 100 = 6.666666670: cut at 6 places first, then 6.67.
        QTest::newRow("the quotient is cut before rounding") << "10" << "10" << false << "33.3333333" << "6.67";
        // 0.05 x 99.99 / 100 = 0.0499950: cut gives 0.049995, rounded 0.05 (rounding the uncut value too).
        QTest::newRow("weighted with a customer") << "1" << "0.05" << true << "0.01" << "0.05";
    }
    void eligibleUnitPrice()
    {
        QFETCH(QString, price);
        QFETCH(QString, basePrice);
        QFETCH(bool, weighted);
        QFETCH(QString, customerDiscount);
        QFETCH(QString, expected);
        LocalSaleLine line;
        // Sets the selling price first and then overrides the base price, so the two can be told
        // apart in the result.
        line.product = product(1, price.toLatin1().constData());
        line.product.basePrice = dec(basePrice.toLatin1().constData());
        line.product.weighted = weighted;
        line.quantity = Decimal::fromInt(1);
        std::optional<LocalCustomer> buyer;
        // An empty text stands for a walk-in sale and leaves the optional unset, which is a
        // different case from a customer with a discount of 0.
        if (!customerDiscount.isEmpty()) buyer = customer("CASH", customerDiscount.toLatin1().constData());
        // Compares as text, so the expected values carry no trailing zeros: a base price of 25.00
        // comes back as "25".
        QCOMPARE(QString::fromStdString(eligibleLineUnitPrice(line, buyer).toString()), expected);
    }

    // ---- Page content -----------------------------------------------------------------------------

    void missingConfigurationShowsTheNotice()
    {
        ScreenFixture f;
        // Has to happen before start, so that the screen opens on a terminal that has no
        // configuration.
        f.repository.configuration.reset();
        f.start();
        auto* notice = f.find<QLabel>(QStringLiteral("sales_missing_configuration"));
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("This terminal is missing required sales or currency configuration."));
        // The scan field still exists and is only hidden, so the lookup finds it even in this
        // state.
        QVERIFY(!f.find<QLineEdit>(QStringLiteral("sales_scan_input"))->isVisible());
    }

    void theScanFieldHasTheFocusAndTouchTargetsAreLargeEnough()
    {
        ScreenFixture f;
        // A narrow window, where the controls have the least room to keep their height.
        f.start(QSize(700, 900));
        // Focus comes with the activation of the window, which goes through the event loop, so it
        // is waited for and not checked at once.
        QTRY_VERIFY(f.find<QLineEdit>(QStringLiteral("sales_scan_input"))->hasFocus());
        for (const char* name : {"sales_add_item", "sales_open_payments", "sales_discount_sale", "sales_clear_sale",
                                 "sales_select_customer", "sales_create_quotation"}) {
            auto* control = f.find<QWidget>(QString::fromLatin1(name));
            QVERIFY2(control, name);
            // 44 px is the smallest height accepted for a control that is tapped. Each check
            // carries the control's name, so a failure says which one shrank.
            QVERIFY2(control->height() >= 44, name);
        }
        QVERIFY(f.find<QWidget>(QStringLiteral("sales_scan_input"))->height() >= 44);
    }

    // ---- Scanning ---------------------------------------------------------------------------------

    void aScannerTypesIntoTheScanFieldWhereverTheFocusWas()
    {
        ScreenFixture f;
        // The repository's answer for one code. A code with no entry here is an unknown product,
        // which is what the tests with 999 rely on.
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        // A hand-held scanner is a keyboard to the program: it types into whatever has the focus.
        // Moving the focus to a button first proves that the keys still reach the scan field and
        // are not lost or taken as button presses.
        f.find<QWidget>(QStringLiteral("sales_select_customer"))->setFocus();
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("sales_select_customer"))->hasFocus());
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        auto* scan = f.find<QLineEdit>(QStringLiteral("sales_scan_input"));
        // Cleared and focused again, the field is ready for the next code without a touch.
        QVERIFY(scan->text().isEmpty());
        QVERIFY(scan->hasFocus());
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_total"))->text(), QStringLiteral("R 12.50"));
        QVERIFY(f.find<QWidget>(QStringLiteral("sales_cart_line_0")));
    }

    void escapeTakesBackWhatWasTyped()
    {
        ScreenFixture f;
        f.start();
        // The keys go to the window and not to the field, so this also depends on the screen
        // passing them on.
        type(*f.window, QStringLiteral("600"));
        QVERIFY(f.workspace->suggestionPending());
        press(*f.window, Qt::Key_Escape);
        QVERIFY(f.find<QLineEdit>(QStringLiteral("sales_scan_input"))->text().isEmpty());
        // Clearing the text alone would not be enough: a request still pending would bring
        // suggestions for a text that is no longer there.
        QVERIFY(!f.workspace->suggestionPending());
    }

    void aLetterInTheQuantityIsZeroAndASuccessfulScanResetsIt()
    {
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        // Set up before the first attempt, so that the number of messages can be checked exactly.
        QSignalSpy messages(f.workspace, &SalesWorkspace::messageShown);
        auto* quantity = f.find<QLineEdit>(QStringLiteral("sales_scan_quantity"));
        // Text that is not a number counts as 0. The scan is then refused by the controller as
        // invalidCheckout, with one message, instead of being taken quietly as a quantity of 1.
        quantity->setText(QStringLiteral("x"));
        f.find<QLineEdit>(QStringLiteral("sales_scan_input"))->setText(QStringLiteral("6001"));
        f.click(QStringLiteral("sales_add_item"));
        QCOMPARE(f.controller->state().lines.size(), 0);
        QCOMPARE(f.controller->state().failure, LocalSalesFailure::invalidCheckout);
        QCOMPARE(messages.size(), 1);

        // The second attempt sets the code again and uses 3. After this success the quantity
        // returns to 1, so that the next product is not sold three times by accident.
        quantity->setText(QStringLiteral("3"));
        f.find<QLineEdit>(QStringLiteral("sales_scan_input"))->setText(QStringLiteral("6001"));
        f.click(QStringLiteral("sales_add_item"));
        QCOMPARE(f.controller->state().lines.size(), 1);
        QCOMPARE(f.controller->state().lines[0].quantity, Decimal::fromInt(3));
        QCOMPARE(quantity->text(), QStringLiteral("1"));
    }

    void anUnknownCodeKeepsTheTextAndSaysSo_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringLiteral("No local product matches that scanned code.");
        QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain)
                                 << QStringLiteral("Ningún producto local coincide con el código.");
    }
    void anUnknownCodeKeepsTheTextAndSaysSo()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, message);
        // Installed before the fixture exists, because the screen is then built in this language
        // from the start. It replaces the English that init installed.
        installAppLocalization(locale);
        ScreenFixture f;
        f.start();
        auto* quantity = f.find<QLineEdit>(QStringLiteral("sales_scan_quantity"));
        quantity->setText(QStringLiteral("2"));
        f.scanByKeys(QStringLiteral("999"));
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("sales_failure_message"))->isVisible());
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_failure_message"))->text(), message);
        // After a refusal the code and the quantity both stay, so that a mistyped code can be
        // corrected without entering the rest again.
        QCOMPARE(f.find<QLineEdit>(QStringLiteral("sales_scan_input"))->text(), QStringLiteral("999"));
        QCOMPARE(quantity->text(), QStringLiteral("2"));
    }

    void theScanAfterARefusedCodeReplacesIt()
    {
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        f.scanByKeys(QStringLiteral("999"));
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("sales_failure_message"))->isVisible());
        auto* scan = f.find<QLineEdit>(QStringLiteral("sales_scan_input"));
        // The refused code is not only kept but selected, so the first key of the next scan
        // overwrites it. Without the selection the two would run together as 9996001, which is
        // unknown as well.
        QCOMPARE(scan->selectedText(), QStringLiteral("999"));

        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        QVERIFY(scan->text().isEmpty());
        QVERIFY(scan->hasFocus());
    }

    void cancellingAScanDialogAddsNothing_data()
    {
        // The values are the names under which the scripted dialogs record themselves, so the same
        // text selects the product to prepare and is compared with the dialog asked.
        QTest::addColumn<QString>("dialog");
        QTest::newRow("RFID selection") << "rfid";
        QTest::newRow("measurement") << "measure";
        QTest::newRow("selling price") << "number";
    }
    // No answer is queued in any row, so each dialog returns as cancelled. The three products
    // differ only in what they still lack: a tag, a measure or a price.
    void cancellingAScanDialogAddsNothing()
    {
        QFETCH(QString, dialog);
        ScreenFixture f;
        LocalScanResult scan = scanOf(product(1, "12.50"));
        if (dialog == QLatin1String("rfid")) {
            // One free tag is enough to bring up the selection; it is not taken without asking.
            scan.availableTags = {LocalRfidTag{1, QStringLiteral("E28011700000020C1A2B3C4D"), 1, scan.product.ean, {}, {}}};
        } else if (dialog == QLatin1String("measure")) {
            scan.product = weighedProduct(1, "89.99");
        } else {
            scan.product.manualPricing = true;
        }
        f.repository.scans.insert(QStringLiteral("6001"), scan);
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.dialogs.names(), QStringList{dialog});
        // The field is cleared although nothing was sold: the code was recognised, and only the
        // dialog was given up.
        QVERIFY(f.find<QLineEdit>(QStringLiteral("sales_scan_input"))->text().isEmpty());
        QCOMPARE(f.controller->state().lines.size(), 0);
        // Cancelling is a choice and not an error, so no failure may appear.
        QVERIFY(!f.controller->state().failure);
    }

    void scanDialogsGiveWhatTheLineIsSoldAt()
    {
        ScreenFixture f;
        LocalScanResult tagged = scanOf(product(1, "12.50"));
        const LocalRfidTag tag{9, QStringLiteral("E28011700000020C1A2B3C4D"), 1, tagged.product.ean, {}, {}};
        tagged.availableTags = {tag};
        LocalScanResult weighed = scanOf(weighedProduct(2, "89.99"));
        LocalScanResult priced = scanOf(product(3, "5.00"));
        priced.product.manualPricing = true;
        f.repository.scans.insert(QStringLiteral("6001"), tagged);
        f.repository.scans.insert(QStringLiteral("6002"), weighed);
        f.repository.scans.insert(QStringLiteral("6003"), priced);
        // One answer per dialog, queued before the scans. The tag goes to the first product, the
        // measure to the second and the price to the third, since each kind of dialog has its own
        // queue.
        f.dialogs.rfidAnswers.push_back(tag);
        f.dialogs.measureAnswers.push_back(SaleMeasurementAnswer{dec("250"), dec("1000"), std::nullopt});
        f.dialogs.numberAnswers.push_back(dec("7.25"));
        f.start();
        for (const char* code : {"6001", "6002", "6003"})
            f.scanByKeys(QString::fromLatin1(code));
        // The codes are sent one after another without waiting between them, so this also shows
        // that the dialogs of one scan do not lose the next. The lines are expected in the order
        // of the scans, and the indexes below rely on it.
        QTRY_COMPARE(f.controller->state().lines.size(), 3);
        const auto& lines = f.controller->state().lines;
        QCOMPARE(lines[0].rfidTag, std::optional<LocalRfidTag>(tag));
        // The measuring answer of 250 and 1000 becomes a quantity of 0.25, which is 250 / 1000.
        QCOMPARE(lines[1].quantity, dec("0.25"));
        // The price entered in the dialog replaces the 5.00 of the product.
        QCOMPARE(lines[2].unitPrice, dec("7.25"));
        // Entry 0 is the RFID selection, entry 1 the measurement and entry 2 the price, in the
        // order of the scans.
        QCOMPARE(f.dialogs.asked[1].details, (QStringList{QStringLiteral("fixed"), QStringLiteral("89.99")}));
        QCOMPARE(f.dialogs.asked[2].details,
                 (QStringList{QStringLiteral("Enter selling price"), QStringLiteral("Selling price"), QStringLiteral("5")}));
        // RFID and weighed lines keep their quantity.
        QVERIFY(!f.find<QWidget>(QStringLiteral("sales_line_edit_quantity_0"))->isEnabled());
        // The weight came from the measurement, so it is not open to editing by hand. Only the
        // third line, an ordinary product with an entered price, may be changed.
        QVERIFY(!f.find<QWidget>(QStringLiteral("sales_line_edit_quantity_1"))->isEnabled());
        QVERIFY(f.find<QWidget>(QStringLiteral("sales_line_edit_quantity_2"))->isEnabled());
    }

    void aWeighedBarcodeWithItsQuantityAsksForNoMeasure()
    {
        ScreenFixture f;
        LocalScanResult weighed = scanOf(weighedProduct(2, "89.99"));
        // A quantity that comes with the scan answer makes the measurement unnecessary, although
        // the product is a weighed one. It has to reach the line unchanged as 0.512.
        weighed.quantity = dec("0.512");
        weighed.temporaryBarcode = QStringLiteral("W0000151899-12");
        f.repository.scans.insert(QStringLiteral("W0000151899-12"), weighed);
        f.start();
        f.scanByKeys(QStringLiteral("W0000151899-12"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        // Checked after the line has arrived, so that a dialog opened on the way would have been
        // recorded by then.
        QVERIFY(f.dialogs.asked.isEmpty());
        QCOMPARE(f.controller->state().lines[0].quantity, dec("0.512"));
    }

    // ---- Suggestions ------------------------------------------------------------------------------

    void suggestionsWaitForTheTypingToPause()
    {
        ScreenFixture f;
        f.repository.searchAnswer = {product(17, "4.20")};
        f.start();
        type(*f.window, QStringLiteral("600"));
        QVERIFY(f.workspace->suggestionPending());
        // Typing alone sends nothing to the repository; only the end of the pause does.
        QVERIFY(f.repository.searches.isEmpty());
        type(*f.window, QStringLiteral("9"));
        QVERIFY(f.workspace->suggestionPending());
        // Ends the pause at once, so the test need not wait the two seconds.
        f.workspace->fireSuggestionTimer();
        // One request, for the text as it stands, however many keys came before the pause.
        QCOMPARE(f.repository.searches, QStringList{QStringLiteral("6009")});
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("sales_barcode_suggestion_17")));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("sales_barcode_suggestion_17"))->isVisible());
        QVERIFY(!f.workspace->suggestionPending());
        // Tapping a suggestion scans its barcode.
        f.repository.scans.insert(product(17, "4.20").ean, scanOf(product(17, "4.20")));
        // The suggestion carries only the product. Its barcode goes through the same scan road as
        // a typed code, which is why the repository needs an answer for that barcode first.
        f.click(QStringLiteral("sales_barcode_suggestion_17"));
        QCOMPARE(f.controller->state().lines.size(), 1);
        // A successful scan closes the list, so that it does not stay open over the next entry.
        QVERIFY(f.workspace->workspaceState().suggestions.isEmpty());
    }

    // The list opens as tall as its suggestions, up to its 240 px, rather than a row's height: with
    // two suggestions both show whole, with twenty it fills its box and scrolls.
    void theSuggestionsShowUpToTheirBoxHeight_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two") << 2;
        QTest::newRow("twenty") << 20;
    }

    void theSuggestionsShowUpToTheirBoxHeight()
    {
        QFETCH(int, count);
        ScreenFixture f;
        for (int i = 0; i < count; ++i)
            f.repository.searchAnswer.append(product(100 + i, "4.20"));
        f.start();
        type(*f.window, QStringLiteral("600"));
        f.workspace->fireSuggestionTimer();
        // The ids run from 100 upwards, so the last suggestion is 101 with two rows and 119 with
        // twenty. Once it is visible, the whole list has been built.
        const QString last = QStringLiteral("sales_barcode_suggestion_%1").arg(100 + count - 1);
        QTRY_VERIFY(f.find<QWidget>(last) && f.find<QWidget>(last)->isVisible());
        auto* area = f.find<QScrollArea>(QStringLiteral("sales_barcode_suggestions"));
        // Measured and not assumed, as the height of a row follows the font and the style.
        const int rows = f.find<QWidget>(QStringLiteral("sales_barcode_suggestion_100"))->height();
        // With rows of 40 px, two need 80 px and twenty would need 800, which is cut to 240. A
        // viewport is never taller than its area, so for a long list this check and the next leave
        // 240 px as the only possible height.
        QTRY_VERIFY(area->viewport()->height() >= qMin(240, count * rows));
        QVERIFY(area->height() <= 240);
    }

    void enterBeforeThePauseAsksForNoSuggestions()
    {
        ScreenFixture f;
        f.start();
        type(*f.window, QStringLiteral("600"));
        QVERIFY(f.workspace->suggestionPending());
        // Enter submits the code as it stands, which makes the pending suggestions pointless.
        press(*f.window, Qt::Key_Return);
        QVERIFY(!f.workspace->suggestionPending());
        // Fires the timer anyway, to show that nothing was left behind that could still ask the
        // repository.
        f.workspace->fireSuggestionTimer();
        QVERIFY(f.repository.searches.isEmpty());
    }

    void aLateSuggestionAnswerIsDropped_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("the text changed again") << "typed";
        QTest::newRow("a scan ran") << "scanned";
        QTest::newRow("a posting started") << "posting";
    }
    void aLateSuggestionAnswerIsDropped()
    {
        QFETCH(QString, meanwhile);
        ScreenFixture f;
        f.repository.searchAnswer = {product(17, "4.20")};
        // With the gate closed a search is recorded but its answer is held back, so there is time
        // for something to happen between the request and the answer.
        f.repository.searchGate.closed = true;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        if (meanwhile == QLatin1String("posting")) {
            // A posting needs something in the cart, so this row scans a product before the search
            // begins.
            f.scanByKeys(QStringLiteral("6001"));
            QTRY_COMPARE(f.controller->state().lines.size(), 1);
        }
        type(*f.window, QStringLiteral("600"));
        // From here a request for "600" is on its way. Whatever follows has to make its answer out
        // of date.
        f.workspace->fireSuggestionTimer();
        QCOMPARE(f.repository.searches.size(), 1);

        if (meanwhile == QLatin1String("typed")) {
            // The field now reads 6001, so suggestions for 600 no longer belong to what is shown.
            type(*f.window, QStringLiteral("1"));
        } else if (meanwhile == QLatin1String("scanned")) {
            // Completes the text to 6001, a known code, and the scan then takes the place of the
            // search.
            type(*f.window, QStringLiteral("1"));
            press(*f.window, Qt::Key_Return);
            QTRY_COMPARE(f.controller->state().lines.size(), 1);
        } else {
            // Holds the posting open. Without it the posting could be over before the search
            // answer arrives, and this row would no longer test the case it names.
            f.repository.postGate.closed = true;
            f.dialogs.authoriseAnswers.push_back(QStringLiteral("4826"));
            f.click(QStringLiteral("sales_create_quotation"));
            QTRY_VERIFY(f.controller->state().isPosting);
        }
        f.repository.searchGate.closed = false;
        // Lets the waiting search go on. The flag is lowered first, so that a later search would
        // not be stopped again.
        f.repository.searchGate.open();
        // The answer has been handed back once the search's task ends: the loop runs it through.
        QTRY_VERIFY(f.repository.searchGate.closed == false);
        // The two checks below are for something that must not appear, and they would pass too
        // easily if the answer were still under way, so the pending events are run first.
        QCoreApplication::processEvents();
        QVERIFY(f.workspace->workspaceState().suggestions.isEmpty());
        QVERIFY(!f.find<QWidget>(QStringLiteral("sales_barcode_suggestion_17")));
        if (meanwhile == QLatin1String("posting")) {
            // While posting runs the scan panel is closed; it opens again afterwards.
            QVERIFY(!f.find<QWidget>(QStringLiteral("sales_scan_input"))->isEnabled());
            // Lets the held posting finish and waits for it, so that no task is left suspended
            // when the fixture is destroyed.
            f.repository.postGate.closed = false;
            f.repository.postGate.open();
            QTRY_VERIFY(!f.controller->state().isPosting);
        }
    }

    // ---- Actions and gates ------------------------------------------------------------------------

    void laybyNeedsTheSwitchAndACustomer()
    {
        ScreenFixture f;
        // With lay-by sales switched off the button is not merely disabled but gone, even with a
        // product in the cart. The second fixture keeps the switch on and shows the other two
        // conditions.
        f.repository.configuration->useLayby = false;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        QVERIFY(f.find<QWidget>(QStringLiteral("sales_create_layby"))->isHidden());

        ScreenFixture g;
        g.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        g.start();
        // The same button is followed through the whole test: it opens only when the cart has a
        // line and a customer is chosen.
        auto* layby = g.find<QWidget>(QStringLiteral("sales_create_layby"));
        QVERIFY(layby->isVisible());
        QVERIFY(!layby->isEnabled()); // no lines
        g.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(g.controller->state().lines.size(), 1);
        QVERIFY(!layby->isEnabled()); // no customer
        // Set directly on the controller, without the customer dialog. The button must follow the
        // state, however the customer came to be selected.
        g.controller->selectCustomer(customer("CASH"));
        QVERIFY(layby->isEnabled());
    }

    void aDebtorWithoutDebtorSalesIsRefusedByTheController()
    {
        ScreenFixture f;
        // The sale has a debtor as its customer, but this branch does not sell on account. The
        // button therefore keeps its ordinary text and stays usable, and the refusal comes from
        // the controller.
        f.repository.configuration->useDebtor = false;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        f.controller->selectCustomer(customer("DEBTOR"));
        auto* complete = f.find<QAbstractButton>(QStringLiteral("sales_open_payments"));
        QCOMPARE(complete->text(), QStringLiteral("Complete sale"));
        // Created after the scan, so that only the messages of the checkout are counted.
        QSignalSpy messages(f.workspace, &SalesWorkspace::messageShown);
        f.click(QStringLiteral("sales_open_payments"));
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(),
                 QStringLiteral("Debtor sales are unavailable or the selected customer is not a debtor."));
        // The refusal comes before the payment step: no tender is asked for on a sale that cannot
        // be posted.
        QVERIFY(!f.dialogs.names().contains(QStringLiteral("payments")));
        QVERIFY(f.repository.posted.isEmpty());
    }

    void aDebtorSaleChargesTheAccountWithoutPayments()
    {
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        f.controller->selectCustomer(customer("DEBTOR"));
        QCOMPARE(f.find<QAbstractButton>(QStringLiteral("sales_open_payments"))->text(),
                 QStringLiteral("Charge debtor account"));
        f.click(QStringLiteral("sales_open_payments"));
        // One click is enough: the amount goes to the account, so there is nothing to tender and
        // no dialog opens on the way.
        QTRY_COMPARE(f.repository.posted.size(), 1);
        QCOMPARE(f.repository.posted[0].kind, LocalTransactionKind::debtor);
        QVERIFY(f.dialogs.names().isEmpty());
    }

    void dutyFreeDetailsAreAskedAtCheckout()
    {
        ScreenFixture f;
        // A branch without VAT is what brings up the duty-free bar and makes the details necessary
        // at checkout.
        f.repository.configuration->vatBranch = false;
        LocalScanResult scan = scanOf(product(1, "12.50"));
        scan.boeRef = QStringLiteral("BOE-77");
        scan.boeLine = 3;
        f.repository.scans.insert(QStringLiteral("6001"), scan);
        f.start();
        auto* bar = f.find<QWidget>(QStringLiteral("sales_duty_free_bar"));
        QVERIFY(bar->isVisible());
        QCOMPARE(f.find<QAbstractButton>(QStringLiteral("sales_duty_free_details"))->text(), QStringLiteral("Add details"));
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        // The label is searched by its text among all labels of the row, so the test does not
        // depend on where in the row it stands.
        bool billOfEntryShown = false;
        for (const QLabel* label : f.find<QWidget>(QStringLiteral("sales_cart_line_0"))->findChildren<QLabel*>())
            billOfEntryShown |= label->text() == QStringLiteral("Bill of entry: BOE-77 · Line 3");
        QVERIFY(billOfEntryShown);

        // Cancelled from the checkout gate: nothing is posted and no payment is asked for.
        f.click(QStringLiteral("sales_open_payments"));
        // No answer is queued yet, so the dialog is cancelled and the checkout stops at this gate.
        QCOMPARE(f.dialogs.names(), QStringList{QStringLiteral("dutyFree")});
        QCOMPARE(f.dialogs.asked[0].details[0], QStringLiteral("checkout"));
        QVERIFY(f.repository.posted.isEmpty());

        // Given: stored, shown in the bar, and the payment follows.
        f.dialogs.dutyFreeAnswers.push_back(completeDutyFree());
        f.click(QStringLiteral("sales_open_payments"));
        // The record covers the whole test: the first entry is the cancelled attempt, the other
        // two belong to this click, in the order in which they opened.
        QCOMPARE(f.dialogs.names(), (QStringList{QStringLiteral("dutyFree"), QStringLiteral("dutyFree"),
                                                 QStringLiteral("payments")}));
        QCOMPARE(f.controller->state().dutyFree, std::optional<ReceiptDutyFreeDetails>(completeDutyFree()));
        // Only the last four characters of the passport number are shown: A12345678 appears as
        // 5678.
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_duty_free_text"))->text(),
                 QStringLiteral("Passport ending 5678 · Flight SA234"));
        QCOMPARE(f.find<QAbstractButton>(QStringLiteral("sales_duty_free_details"))->text(), QStringLiteral("Edit details"));

        // From the bar the dialog is the closable kind.
        f.click(QStringLiteral("sales_duty_free_details"));
        // The first detail tells the two openings apart, "checkout" and "bar". The second shows
        // that the stored number is handed to the dialog for editing.
        QCOMPARE(f.dialogs.asked.last().details, (QStringList{QStringLiteral("bar"), QStringLiteral("A12345678")}));
    }

    void theSalespersonIsAskedAtEveryCheckout()
    {
        ScreenFixture f;
        f.repository.configuration->useSalesperson = true;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        // Two logins for three checkouts. The third finds the queue empty, which stands for a
        // cancelled dialog.
        f.dialogs.salespersonLogins = {QStringLiteral("anna"), QStringLiteral("anna")};
        f.click(QStringLiteral("sales_open_payments"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_salesperson"))->text(), QStringLiteral("Salesperson: Anna Seller"));
        // The payment dialog has no script, so the first checkout posted nothing and the cart is
        // still there. The salesperson is asked again although the name is already known and
        // shown.
        f.click(QStringLiteral("sales_open_payments"));
        QCOMPARE(f.dialogs.names(), (QStringList{QStringLiteral("salesperson"), QStringLiteral("payments"),
                                                 QStringLiteral("salesperson"), QStringLiteral("payments")}));
        // Without an answer the checkout stops before the payment.
        f.click(QStringLiteral("sales_open_payments"));
        // The last dialog is the salesperson's and no payment follows it, so the name from the
        // earlier checkout is not reused.
        QCOMPARE(f.dialogs.names().last(), QStringLiteral("salesperson"));
    }

    void theTerminalCardThatSettlesTheSalePostsIt_data()
    {
        QTest::addColumn<bool>("layby");
        QTest::addColumn<int>("payType");
        QTest::addColumn<int>("mode"); // -1 none, 0 terminal, 1 manual
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("closesItself");
        // The only row in which the sale completes itself: a terminal card that covers the full
        // 12.50. The manual card and the cash row cover it as well but have to wait for the
        // button.
        QTest::newRow("terminal card") << false << 2 << 0 << "" << true;
        QTest::newRow("manual card") << false << 2 << 1 << "4242" << false;
        QTest::newRow("cash") << false << 1 << -1 << "" << false;
        QTest::newRow("lay-by: never by itself") << true << 1 << -1 << "" << false;
    }
    void theTerminalCardThatSettlesTheSalePostsIt()
    {
        QFETCH(bool, layby);
        QFETCH(int, payType);
        QFETCH(int, mode);
        QFETCH(QString, reference);
        QFETCH(bool, closesItself);
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        std::optional<CardCaptureMode> capture;
        // The mode travels as a number because the column is an int, and -1 leaves the optional
        // empty for a payment without a card.
        if (mode >= 0) capture = static_cast<CardCaptureMode>(mode);
        // A lay-by deposit stays below the total.
        const char* amount = layby ? "5.00" : "12.50";
        // With pressComplete false the script never confirms by itself. The dialog can close as
        // completed only if the session asks for it, so a posting proves the automatic completion.
        f.dialogs.paymentScripts.push_back(tenders({Tender{payType, QString::fromLatin1(amount), capture, reference}}, false));
        // A lay-by is not offered without a customer.
        if (layby) f.controller->selectCustomer(customer("CASH"));
        f.click(QString::fromLatin1(layby ? "sales_create_layby" : "sales_open_payments"));
        // The tender is recorded in each row, so a missing posting below is not caused by a
        // payment that failed.
        QTRY_COMPARE(f.controller->state().payments.size(), 1);
        QTRY_VERIFY(!f.controller->state().isPosting);
        // The wait above lets a posting that has begun come to its end, and only then is the
        // number of postings read.
        QCOMPARE(f.repository.posted.size(), closesItself ? 1 : 0);
    }

    void wholeSaleDiscountOffersTheCommonPercentage_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("offered");
        QTest::newRow("the same on every line") << "10" << "10" << "10";
        // Two different percentages have no common value, so the dialog starts at 0 and does not
        // favour one of the lines.
        QTest::newRow("different") << "10" << "5" << "0";
    }
    void wholeSaleDiscountOffersTheCommonPercentage()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, offered);
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "10.00")));
        f.repository.scans.insert(QStringLiteral("6002"), scanOf(product(2, "20.00")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        f.scanByKeys(QStringLiteral("6002"));
        QTRY_COMPARE(f.controller->state().lines.size(), 2);
        // The answers are used in order: the first click below takes the first, the second click
        // the second. 4826 is a code that the fake repository accepts.
        f.dialogs.discountAnswers = {SaleDiscountAnswer{dec(first.toLatin1().constData()), QStringLiteral("4826")},
                                     SaleDiscountAnswer{dec(second.toLatin1().constData()), QStringLiteral("4826")}};
        f.click(QStringLiteral("sales_line_discount_0"));
        f.click(QStringLiteral("sales_line_discount_1"));
        QCOMPARE(f.controller->state().lines[1].discountPercentage, dec(second.toLatin1().constData()));
        // The discounted line shows the old price struck through, the new one and the chip.
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_line_old_price_0"))->text(), QStringLiteral("Old price: R 10.00"));
        QVERIFY(f.find<QLabel>(QStringLiteral("sales_line_old_price_0"))->font().strikeOut());
        // The chip on the second line shows that line's own percentage, so "10" gives "10% off"
        // and "5" gives "5% off".
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_line_discount_chip_1"))->text(), second + QStringLiteral("% off"));
        QVERIFY(f.find<QWidget>(QStringLiteral("sales_line_restore_price_0")));

        f.click(QStringLiteral("sales_discount_sale"));
        QCOMPARE(f.dialogs.asked.last().details,
                 (QStringList{QStringLiteral("Discount whole sale"), QStringLiteral("30"), offered}));
    }

    // In the room the dashboard gives the sale at 1280x800, with a sale longer than the window, the
    // scan field, the line just scanned, the total and "Complete sale" are all in view at once: the
    // cart's lines scroll inside it to the last one, instead of the page pushing them below its edge.
    void theScanFieldTheLastLineAndCompleteSaleShowTogether()
    {
        ScreenFixture f;
        // Eight lines with long descriptions are more than this window can show, which forces the
        // cart to scroll.
        for (int i = 1; i <= 8; ++i) {
            LocalSaleProduct item = product(i, "10.00");
            item.description = QStringLiteral("Product %1 with a description of some length").arg(i);
            f.repository.scans.insert(QStringLiteral("600%1").arg(i), scanOf(item));
        }
        f.start(QSize(1140, 620));
        for (int i = 1; i <= 8; ++i)
            f.scanByKeys(QStringLiteral("600%1").arg(i));
        QTRY_COMPARE(f.controller->state().lines.size(), 8);
        for (const char* name : {"sales_scan_input", "sales_cart_line_7", "sales_total", "sales_open_payments"}) {
            QWidget* widget = f.find(QString::fromLatin1(name));
            QVERIFY2(widget, name);
            // Scrolling to the new line happens after the layout has settled, so the position is
            // waited for. The name in the message says which part was out of view.
            QTRY_VERIFY2(wholeInView(widget), name);
        }
    }

    // The line discount dialog names its line; a refusal (a wrong code, a discount above the
    // authoriser's limit, which it names) is said in the dialog, which stays for the next try, and the
    // discount applies once it passes.
    void aRefusedLineDiscountStaysInItsDialog_data()
    {
        QTest::addColumn<QString>("firstCode");
        QTest::addColumn<QString>("firstPercentage");
        QTest::addColumn<QString>("refusal");
        // The expected text comes from the message function itself, so this row checks which
        // failure is reported and not its wording.
        QTest::newRow("wrong code") << "0000" << "10"
                                    << localSalesFailureMessage(LocalSalesFailure::invalidAuthoriser);
        QTest::newRow("above the limit")
            << "4826" << "20" << "The discount exceeds the authorising employee's limit of 12.5%.";
    }

    void aRefusedLineDiscountStaysInItsDialog()
    {
        QFETCH(QString, firstCode);
        QFETCH(QString, firstPercentage);
        QFETCH(QString, refusal);
        ScreenFixture f;
        // The limit lies between the two percentages of the second row: 20 is above 12.5 and
        // refused, 10 is below it and passes.
        f.repository.discountLimit = dec("12.5");
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "10.00")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        // Both answers serve the same dialog: the first is refused, and the second is the next try
        // with a valid code and an allowed percentage.
        f.dialogs.discountAnswers = {SaleDiscountAnswer{dec(firstPercentage.toLatin1().constData()), firstCode},
                                     SaleDiscountAnswer{dec("10"), QStringLiteral("4826")}};
        f.click(QStringLiteral("sales_line_discount_0"));
        QCOMPARE(f.dialogs.names(), QStringList{QStringLiteral("discount")}); // one dialog, two tries
        QCOMPARE(f.dialogs.asked[0].details.first(), QStringLiteral("Line discount: Product 1"));
        QCOMPARE(f.dialogs.discountRefusals, QStringList{refusal});
        QCOMPARE(f.controller->state().lines[0].discountPercentage, dec("10"));
        // The refusal was told in the dialog and settled there. A failure left in the state would
        // bring up a second message on the screen behind it.
        QVERIFY(!f.controller->state().failure);
    }

    void supervisorActionsAskForTheirFunction_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("linesAfter");
        // Clearing leaves 0 of the two lines and removing leaves 1. Both need the same function
        // but explain themselves with their own prompt.
        QTest::newRow("clear") << "sales_clear_sale"
                               << "Clearing every item from this sale requires POS function 1." << 0;
        QTest::newRow("remove line") << "sales_line_remove_0" << "Removing this line requires POS function 1." << 1;
    }
    // Goes through the three outcomes in turn with the same control: cancelled, a wrong code and
    // the right one. The sale may change only at the last.
    void supervisorActionsAskForTheirFunction()
    {
        QFETCH(QString, control);
        QFETCH(QString, prompt);
        QFETCH(int, linesAfter);
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "10.00")));
        f.repository.scans.insert(QStringLiteral("6002"), scanOf(product(2, "20.00")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        f.scanByKeys(QStringLiteral("6002"));
        QTRY_COMPARE(f.controller->state().lines.size(), 2);
        // Cancelled: nothing changes and nothing is said.
        f.click(control);
        QCOMPARE(f.controller->state().lines.size(), 2);
        QVERIFY(!f.controller->state().failure);
        // A wrong code: the controller refuses it.
        f.dialogs.authoriseAnswers.push_back(QStringLiteral("0000"));
        f.click(control);
        QCOMPARE(f.controller->state().failure, LocalSalesFailure::invalidAuthoriser);
        f.dialogs.authoriseAnswers.push_back(QStringLiteral("4826"));
        f.click(control);
        // The right code works directly after the refusal, so a wrong try does not block the
        // action.
        QCOMPARE(f.controller->state().lines.size(), linesAfter);
        QCOMPARE(f.dialogs.asked.last().details, QStringList{prompt});
    }

    void editQuantityAsksForTheNumberThenTheCode()
    {
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "10.00")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        // Without a queued number this is a cancelled dialog. The code is asked only after a new
        // quantity is known, so a cashier who gives up does not trouble a supervisor.
        f.click(QStringLiteral("sales_line_edit_quantity_0"));
        QCOMPARE(f.dialogs.names(), QStringList{QStringLiteral("number")}); // cancelled: no code asked
        f.dialogs.numberAnswers.push_back(Decimal::fromInt(4));
        f.dialogs.authoriseAnswers.push_back(QStringLiteral("4826"));
        f.click(QStringLiteral("sales_line_edit_quantity_0"));
        // Entry 0 is the cancelled dialog, so entry 1 is the second number dialog, which starts
        // from the present quantity of 1.
        QCOMPARE(f.dialogs.asked[1].details,
                 (QStringList{QStringLiteral("Edit quantity: Product 1"), QStringLiteral("Quantity"), QStringLiteral("1")}));
        QCOMPARE(f.controller->state().lines[0].quantity, Decimal::fromInt(4));
        // 4 x 10.00 = 40.00: the total follows the new quantity.
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_total"))->text(), QStringLiteral("R 40.00"));
    }

    void theCustomerBarFollowsTheSale()
    {
        ScreenFixture f;
        f.start();
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_customer_title"))->text(), QStringLiteral("Walk-in sale"));
        QCOMPARE(f.find<QAbstractButton>(QStringLiteral("sales_select_customer"))->text(), QStringLiteral("Select customer"));
        // The dialog gives the customer and the tax details together, and both have to arrive in
        // the sale. The passport number is what makes the tax note appear.
        f.dialogs.customerAnswers.push_back(
            SaleCustomerAnswer{customer("CASH"), ReceiptTaxDetails{QStringLiteral("P123"), QString()}});
        f.click(QStringLiteral("sales_select_customer"));
        QCOMPARE(f.controller->state().customer->customerNo, QStringLiteral("C000041"));
        QCOMPARE(f.controller->state().taxDetails->passportNumber, QStringLiteral("P123"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_customer_title"))->text(), QStringLiteral("C000041"));
        QVERIFY(f.find<QWidget>(QStringLiteral("sales_tax_note"))->isVisible());
        QCOMPARE(f.find<QAbstractButton>(QStringLiteral("sales_select_customer"))->text(), QStringLiteral("Change customer"));
        // Goes back to a sale without a customer, and the title has to follow at once.
        f.click(QStringLiteral("sales_walk_in"));
        QVERIFY(!f.controller->state().customer);
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_customer_title"))->text(), QStringLiteral("Walk-in sale"));
    }

    // ---- Messages and the posted dialog -----------------------------------------------------------

    void theSameFailureTwiceShowsOneMessage()
    {
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "10.00")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        QSignalSpy messages(f.workspace, &SalesWorkspace::messageShown);
        // Two different wrong codes, so both clicks really reach the controller and both end in
        // the same failure.
        f.dialogs.authoriseAnswers = {QStringLiteral("0000"), QStringLiteral("1111")};
        f.click(QStringLiteral("sales_clear_sale"));
        f.click(QStringLiteral("sales_clear_sale"));
        QCOMPARE(f.dialogs.names().size(), 2);
        QCOMPARE(f.controller->state().failure, LocalSalesFailure::invalidAuthoriser);
        // The second refusal leaves the failure as it was, and the screen speaks only once for it.
        // The two dialogs counted above prove that the second attempt was made.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(),
                 QStringLiteral("The code is invalid or is not linked to the required POS function."));
    }

    // The change to hand over is still on screen once the payment dialog has closed.
    void thePostedDialogShowsTheChangeToGive_data()
    {
        QTest::addColumn<QString>("tendered");
        QTest::addColumn<QString>("change");
        QTest::newRow("cash above the total") << "20.00" << "R 7.50";
        // With nothing to give back no amount is expected, not even "R 0.00".
        QTest::newRow("the exact total") << "12.50" << "";
    }

    void thePostedDialogShowsTheChangeToGive()
    {
        QFETCH(QString, tendered);
        QFETCH(QString, change);
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        // Posting works the change out; the dialog shows what it reported.
        f.repository.postAnswer = [tendered](const LocalCheckoutCommand& command) {
            LocalPostedTransaction result;
            result.number = QStringLiteral("INVJHB012Z000001");
            result.kind = command.kind;
            result.total = *Decimal::parse("12.50");
            // 20.00 - 12.50 = 7.50 for the first row and 0 for the second. The tendered amount
            // comes from the data row and must match the tender in the script further down.
            result.change = *Decimal::parse(tendered.toStdString()) - result.total;
            return result;
        };
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        QSignalSpy opened(f.workspace, &SalesWorkspace::postedDialogOpened);
        f.dialogs.paymentScripts.push_back(tenders({Tender{1, tendered, std::nullopt, QString()}}, true));
        f.click(QStringLiteral("sales_open_payments"));
        QTRY_COMPARE(opened.size(), 1);
        auto* dialog = opened[0][0].value<SalesPostedDialog*>();
        auto* shown = dialog->findChild<QLabel*>(QStringLiteral("sales_posted_change"));
        // A missing label counts as an empty text, which is how the exact total is expected to
        // look.
        QCOMPARE(shown ? shown->text() : QString(), change);
        // Enter stands for the new sale, which also clears the posted transaction from the state.
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!f.controller->state().posted);
    }

    // After a long sale the next one starts at the top, the scan field in sight and focused.
    void theNextSaleStartsAtTheScanField()
    {
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        f.window->resize(800, 600);
        // Longer than the compact cart shows at once: the till fills the window and the sale scrolls
        // in the cart.
        for (int i = 0; i < 30; ++i)
            f.controller->addResolvedScan({.scan = scanOf(product(100 + i, "1.00")), .quantity = Decimal::fromInt(1)});
        QTRY_COMPARE(f.controller->state().lines.size(), 30);
        auto* scroll = f.find<QScrollArea>(QStringLiteral("sales_cart_scroll"));
        // The range becomes positive only once the layout has seen all the lines. Without this
        // wait the step below would scroll nowhere and the return to the top would prove nothing.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Moves to the far end on purpose, so that the position has something to be reset from.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QSignalSpy opened(f.workspace, &SalesWorkspace::postedDialogOpened);
        // 30 lines at 1.00 make 30.00, so the cash covers the total exactly.
        f.dialogs.paymentScripts.push_back(tenders({Tender{1, QStringLiteral("30.00"), std::nullopt, QString()}}, true));
        f.click(QStringLiteral("sales_open_payments"));
        QTRY_COMPARE(opened.size(), 1);
        QTest::keyClick(opened[0][0].value<SalesPostedDialog*>(), Qt::Key_Return);
        QTRY_VERIFY(f.controller->state().lines.isEmpty());
        // Empty or not, the cart must be back at its start when the next sale begins.
        QCOMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->minimum());
        QVERIFY(f.find<QLineEdit>(QStringLiteral("sales_scan_input"))->hasFocus());
    }

    void thePostedDialogAnnouncesTheDocument_data()
    {
        QTest::addColumn<QLocale>("locale");
        // Test data is stored in QVariant, which is why the enum is declared as a metatype at the
        // top.
        QTest::addColumn<LocalTransactionKind>("kind");
        QTest::addColumn<bool>("printFails");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale es(QLocale::Spanish, QLocale::Spain);
        QTest::newRow("invoice") << en << LocalTransactionKind::invoice << false
                                 << "Invoice INVJHB012Z000001 was saved locally and marked pending for synchronisation."
                                 << "New sale";
        // A lay-by has its own sentence, and the failed receipt does not change it: the document
        // is saved whether or not it was printed.
        QTest::newRow("lay-by, receipt not printed")
            << en << LocalTransactionKind::layby << true
            << "Lay-by INVJHB012Z000001 was saved locally with its outstanding balance." << "New sale";
        QTest::newRow("factura") << es << LocalTransactionKind::invoice << false
                                 << QString::fromUtf8("La factura INVJHB012Z000001 se guardó localmente y quedó pendiente "
                                                      "de sincronización.")
                                 << "Nueva venta";
        QTest::newRow("venta a plazo") << es << LocalTransactionKind::layby << true
                                       << QString::fromUtf8("La venta a plazo INVJHB012Z000001 se guardó localmente.")
                                       << "Nueva venta";
    }
    void thePostedDialogAnnouncesTheDocument()
    {
        QFETCH(QLocale, locale);
        QFETCH(LocalTransactionKind, kind);
        QFETCH(bool, printFails);
        QFETCH(QString, text);
        QFETCH(QString, button);
        installAppLocalization(locale);
        ScreenFixture f;
        // Set before the sale, since the receipt belongs to the posting that follows.
        f.session.receiptPrinter.fails = printFails;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "12.50")));
        f.start();
        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 1);
        QSignalSpy opened(f.workspace, &SalesWorkspace::postedDialogOpened);
        if (kind == LocalTransactionKind::layby) {
            // The lay-by needs a customer and gets a deposit of 5.00, which is below the total of
            // 12.50. The invoice in the other branch is paid with 20.00, which is above it.
            f.controller->selectCustomer(customer("CASH"));
            f.dialogs.paymentScripts.push_back(tenders({Tender{1, QStringLiteral("5.00"), std::nullopt, QString()}}, true));
            f.click(QStringLiteral("sales_create_layby"));
        } else {
            f.dialogs.paymentScripts.push_back(tenders({Tender{1, QStringLiteral("20.00"), std::nullopt, QString()}}, true));
            f.click(QStringLiteral("sales_open_payments"));
        }
        QTRY_COMPARE(opened.size(), 1);
        auto* dialog = opened[0][0].value<SalesPostedDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("sales_posted_text"))->text(), text);
        // The notice exists exactly when printing failed, so the comparison covers both its
        // presence and its absence.
        QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("sales_posted_print_failed")) != nullptr, printFails);
        auto* newSale = dialog->findChild<QAbstractButton*>(QStringLiteral("sales_posted_new_sale"));
        QCOMPARE(newSale->text(), button);
        // Escape does not close it; Enter starts the new sale.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // Closing by accident would lose the confirmation, so the posted document has to be still
        // in the state after Escape.
        QVERIFY(f.controller->state().posted);
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!f.controller->state().posted);
        QVERIFY(f.controller->state().lines.isEmpty());
        QTRY_VERIFY(f.find<QLineEdit>(QStringLiteral("sales_scan_input"))->hasFocus());
        // Starting the new sale must not open the dialog a second time for the same document.
        QCOMPARE(opened.size(), 1);
    }
    // Every change of the lines shows in the cart's rows, whether a line was added, removed from
    // the top or repriced by the customer's discount.
    void theCartRowsFollowEveryChangeOfTheLines()
    {
        ScreenFixture f;
        f.repository.scans.insert(QStringLiteral("6001"), scanOf(product(1, "10.00")));
        f.repository.scans.insert(QStringLiteral("6002"), scanOf(product(2, "20.00")));
        f.repository.scans.insert(QStringLiteral("6003"), scanOf(product(3, "30.00")));
        f.start();
        for (const char* code : {"6001", "6002", "6003"})
            f.scanByKeys(QString::fromLatin1(code));
        QTRY_COMPARE(f.controller->state().lines.size(), 3);
        QTRY_COMPARE(shownCartRows(*f.window),
                     (QStringList{QStringLiteral("0 R 10.00"), QStringLiteral("1 R 20.00"), QStringLiteral("2 R 30.00")}));

        f.dialogs.authoriseAnswers = {QStringLiteral("4826")};
        f.click(QStringLiteral("sales_line_remove_0"));
        QTRY_COMPARE(f.controller->state().lines.size(), 2);
        // The remaining lines move up and are numbered again from 0, so the names of the rows
        // change together with their contents.
        QTRY_COMPARE(shownCartRows(*f.window), (QStringList{QStringLiteral("0 R 20.00"), QStringLiteral("1 R 30.00")}));

        f.controller->selectCustomer(customer("CASH", "10"));
        // 10% off turns 20.00 into 18.00 and 30.00 into 27.00, with no change in the number of
        // lines. A cart that repainted only on added or removed rows would miss this.
        QTRY_COMPARE(shownCartRows(*f.window), (QStringList{QStringLiteral("0 R 18.00"), QStringLiteral("1 R 27.00")}));

        f.scanByKeys(QStringLiteral("6001"));
        QTRY_COMPARE(f.controller->state().lines.size(), 3);
        // The product comes back at the end as a new line, and the customer's discount applies to
        // it from the start: 10.00 becomes 9.00.
        QTRY_COMPARE(shownCartRows(*f.window),
                     (QStringList{QStringLiteral("0 R 18.00"), QStringLiteral("1 R 27.00"), QStringLiteral("2 R 9.00")}));
    }

    // A line says what was sold: the RFID tag, the weight in kilograms, and a promotion's regular
    // price beside the price it sells at.
    void aCartLineSaysWhatWasSold()
    {
        ScreenFixture f;
        f.start();
        LocalSaleProduct tagged = product(1, "10.00");
        const LocalRfidTag tag{501, QStringLiteral("E28011700000000000000001"), 1, tagged.ean, {}, {}};
        LocalSaleProduct weighed = product(2, "200.00");
        // Makes the product one sold by weight, which gives its line the unit kg; the ordinary
        // product shows a bare number.
        weighed.weighted = true;
        weighed.decimalQuantity = true;
        LocalSaleProduct promoted = product(3, "80.00");
        // A base price of 100.00 above the selling price of 80.00 is what makes this line a
        // promotion.
        promoted.basePrice = *Decimal::parse("100.00");
        f.controller->addResolvedScan({.scan = scanOf(tagged), .chosenTag = tag, .quantity = Decimal::fromInt(1)});
        LocalScanResult byWeight = scanOf(weighed);
        byWeight.quantity = *Decimal::parse("0.350");
        // No quantity is passed, so the one in the scan answer is used, and 0.350 is shown without
        // its trailing zero as 0.35 kg.
        f.controller->addResolvedScan({.scan = byWeight});
        f.controller->addResolvedScan({.scan = scanOf(promoted), .quantity = Decimal::fromInt(1)});
        QTRY_COMPARE(f.controller->state().lines.size(), 3);
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("sales_line_rfid_tag_0")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_line_rfid_tag_0"))->text(),
                 QStringLiteral("RFID tag: E28011700000000000000001"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_line_quantity_1"))->text(), QStringLiteral("Quantity: 0.35 kg"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_line_quantity_2"))->text(), QStringLiteral("Quantity: 1"));
        // The tagged product sells at its ordinary price and must not carry the promotion mark, so
        // the mark is not shown on every line.
        QVERIFY(!f.find<QLabel>(QStringLiteral("sales_line_promotion_0")));
        QVERIFY(f.find<QLabel>(QStringLiteral("sales_line_promotion_2")));
        auto* regular = f.find<QLabel>(QStringLiteral("sales_line_regular_price_2"));
        QCOMPARE(regular->text(), QStringLiteral("Regular price: R 100.00"));
        QVERIFY(regular->font().strikeOut());
        QCOMPARE(f.find<QLabel>(QStringLiteral("sales_line_unit_price_2"))->text(), QStringLiteral("Unit price: R 80.00"));
    }

    // The screen repaints only what a change moved, grew or altered: what it shows after each step
    // is what a paint of the whole window shows, as the cart grows past the window and shrinks again.
    void theScreenAsPaintedIsTheScreenDrawnWhole()
    {
        ScreenFixture f;
        for (int i = 1; i <= 8; ++i)
            f.repository.scans.insert(QStringLiteral("600%1").arg(i), scanOf(product(i, "10.00")));
        f.start();
        // The pixels are read from the screen, so the window has to be really shown before the
        // first picture.
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QScreen* screen = f.window->screen();
        const auto painted = [&] {
            // Takes the pixels that the partial repaints have left on the screen, including
            // anything stale they failed to cover.
            return screen->grabWindow(f.window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Renders the widget tree anew into a picture of its own, which serves as the reference.
        // Both pictures are converted to one format, as images in different formats do not compare
        // as equal.
        const auto drawnWhole = [&] { return f.window->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        // Repaints follow a change with a delay, so the two are compared again until they match.
        // Starting from a match shows that later differences come from the steps below.
        QTRY_VERIFY(painted() == drawnWhole());
        for (int i = 1; i <= 8; ++i) {
            f.scanByKeys(QStringLiteral("600%1").arg(i));
            QTRY_COMPARE(f.controller->state().lines.size(), i);
            // Checked after every line and not only at the end, because a later repaint could
            // cover a fault left by an earlier one.
            QTRY_VERIFY2(painted() == drawnWhole(), qPrintable(QStringLiteral("after line %1").arg(i)));
        }
        f.dialogs.authoriseAnswers = {QStringLiteral("4826")};
        f.click(QStringLiteral("sales_line_remove_0"));
        // Removing the first line moves the other seven, so nearly the whole cart has to be
        // repainted.
        QTRY_COMPARE(f.controller->state().lines.size(), 7);
        QTRY_VERIFY(painted() == drawnWhole());
        // Empties the cart, where leftovers of the old rows would show most clearly.
        f.controller->startNewSale();
        QTRY_VERIFY(f.controller->state().lines.isEmpty());
        QTRY_VERIFY(painted() == drawnWhole());
    }
};

// Supplies main with an application object and runs the slots of the class. As the class is
// declared in this source file, the output of moc has to be included after it, or its meta-object
// would be missing at link time.
QTEST_MAIN(TestSalesWorkspace)
#include "tst_sales_workspace.moc"
