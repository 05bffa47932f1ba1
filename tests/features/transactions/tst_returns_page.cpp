// The returns screen driven through its controls: lookup, line selection, the return method and its
// checks, the supervisor code, the refund's tender (cash, or card on card-terminal-sim), posting,
// the failures the workflow reports, the pending command that is sent again unchanged, and the
// documents printed.

#include "returns_page_fixture.h"

#include "money/domain/card_terminal_exception.h"
#include "features/transactions/domain/return_failures.h"
#include "features/transactions/view/return_invoice_panels.h"
#include "l10n/app_translations.h"
#include "support/decimal.h"
#include "support/keyboard.h"
#include "support/page_fit.h"
#include "ui/focus/page_focus.h"

#include "ui/tasks/guarded_action.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/status_notice.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// Looks a control up by object name and by type, so a control with the right name but another
// class also gives null. Most callers use the result without a check, so the warning with the
// control's name tells which lookup missed. T defaults to QWidget for tests that need no more than
// visibility or the enabled state.
template <typename T = QWidget>
T* find(const QWidget& page, const QString& name)
{
    T* found = page.findChild<T*>(name);
    if (!found) qWarning("no control %s", qPrintable(name));
    return found;
}

// Gives the failure as the user would see it. isVisible() is also false while a parent is hidden,
// so an empty string means nothing is on screen, even if the notice still holds a message.
QString failureShown(const ReturnsPage& page)
{
    auto* notice = find<StatusNotice>(page, QStringLiteral("return_failure"));
    return notice && notice->isVisible() ? notice->message() : QString();
}

// Reads the completion notice by the same rule as failureShown: a hidden notice counts as no
// notice, so a message left from earlier is not mistaken for a new one.
QString noticeShown(const ReturnsPage& page)
{
    auto* notice = find<StatusNotice>(page, QStringLiteral("return_notice"));
    return notice && notice->isVisible() ? notice->message() : QString();
}

// Replaces the field's text: with the old text selected, the first key overwrites it. This matters
// for the recipient fields, which start filled from the invoice. The keys are sent straight to the
// field, so the window need not be active. An empty text sends no key and leaves the old content
// in place.
void type(ReturnsPage& page, const QString& name, const QString& text)
{
    auto* field = find<QLineEdit>(page, name);
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Checks the button first, because a click on a disabled one would be dropped and the test would
// fail later for a less obvious reason. By default a failed QVERIFY2 returns from this helper and
// not from the test, which is marked failed but runs on.
void click(ReturnsPage& page, const QString& name)
{
    auto* button = find<QAbstractButton>(page, name);
    QVERIFY2(button->isEnabled(), qPrintable(name + QStringLiteral(" is disabled")));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs the event loop until the controller is no longer busy, then lets the widgets settle. The
// wait passes at once if the flag is already down, so it marks the end of an action only when that
// action has raised the flag before this call.
void waitIdle(const ReturnsPage& page)
{
    QTRY_VERIFY(!page.controller().state().busy);
    settle();
}

// Looks the sample invoice up and ticks the given lines.
void findAndTick(ReturnsPage& page, std::initializer_list<qint64> lines)
{
    type(page, QStringLiteral("return_invoice_search"), QStringLiteral("INVJHB012-000123"));
    click(page, QStringLiteral("return_search"));
    waitIdle(page);
    // Without an invoice there are no line boxes to find, so the helper stops here before the loop
    // uses one.
    QVERIFY(page.controller().state().invoice);
    // Each click toggles its box, so an id given twice would end unticked. An empty list does the
    // lookup alone.
    for (const qint64 id : lines)
        QTest::mouseClick(find<QCheckBox>(page, QStringLiteral("return_line_check_%1").arg(id)), Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// it is named after. Each test that shows the page builds its own ReturnsFixture, so queued
// answers and recorded posts do not pass from one test to the next. The installed language belongs
// to the whole application and does, which is why init and cleanup both set it.
class TestReturnsPage : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The expected texts and amounts are written in
    // English, so the result must not depend on the language of the machine.
    void init() { installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Runs after a failed test too, so the language set by fitsTheWindow or the Spanish test does
    // not stay installed.
    void cleanup() { installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The format follows the value and not the way it was written: a whole amount gets two
    // decimals, but 12.50 loses its last zero and shows as "R 12.5". A third decimal is rounded,
    // so 12.255 becomes 12.26. Other tests rely on the same rule when they expect "R 0.5" and "R
    // 0.00".
    void screenMoney_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "12" << "R 12.00";
        QTest::newRow("one decimal") << "12.50" << "R 12.5";
        QTest::newRow("two decimals") << "12.25" << "R 12.25";
        QTest::newRow("rounded half away from zero") << "12.255" << "R 12.26";
    }

    void screenMoney()
    {
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QCOMPARE(returnsScreenMoney(dec(amount)), shown);
    }

    // In the room the dashboard leaves it, with an invoice found, lines ticked and the credit note's
    // recipient form open, nothing scrolls sideways and no text is cut.
    void fitsTheWindow_data()
    {
        // The rows must supply the columns "window" and "language", which the test fetches by
        // those names.
        addWindowAndLanguageRows();
    }

    void fitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QLocale, language);
        // Installed before the page is built, so that its texts are made and measured in the row's
        // language from the start.
        installAppLocalization(language);
        ReturnsFixture f;
        auto page = f.showPage(pageRoomIn(window));
        findAndTick(*page, {1, 3});
        // Choosing the credit note brings the recipient fields into view, which makes the page
        // taller and gives more text to measure.
        click(*page, QStringLiteral("return_method_credit_note"));
        settle();
        // The namespace is needed: the variable being declared already hides the function of the
        // same name in its own initialiser.
        const QStringList misfits = test::misfits(*page);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    // Search, tick a line, process the return and back to the search, from the keyboard alone, in
    // a short window: the focus stays on the page, in sight, and never needs the mouse.
    void aReturnFromTheKeyboardAlone()
    {
        installKeyboardActivation(*qApp);
        ReturnsFixture f;
        f.workflow.answers.push_back([](const ReturnCommand&) { return recordedReturn("INVJHB012Z-000001", "12"); });
        f.dialogs.captureAnswers.push_back(cashRefund("12"));
        auto page = f.showPage(pageRoomIn(QSize(800, 600)));
        page->activateWindow();
        // Keyboard focus exists only in an active window. Without this wait, focusWidget() could
        // be null when the next line reads its name.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("return_invoice_search"));
        test::type(*page, QStringLiteral("INVJHB012-000123"));
        test::press(*page, Qt::Key_Return);
        waitIdle(*page);
        // A successful search moves the focus to the first line's box, so Space can tick it
        // without any Tab in between.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("return_line_check_1"));
        test::press(*page, Qt::Key_Space);
        settle();
        QCOMPARE(page->controller().state().selection, (std::set<qint64>{1}));
        // Tabs on until the code field has the focus, checking at each stop that the focus is
        // still on the page and in sight. The limit of 12 ends the loop if the field is never
        // reached, and the comparison after it then fails with the name of the control that has
        // the focus.
        for (int tabs = 0; tabs < 12 && QApplication::focusWidget()->objectName() != QLatin1String("return_authorisation");
             ++tabs) {
            test::press(*page, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(page->isAncestorOf(focused), qPrintable(focused->objectName() + QStringLiteral(" is not on the page")));
            QVERIFY2(inSight(focused), qPrintable(focused->objectName() + QStringLiteral(" is out of sight")));
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("return_authorisation"));
        test::type(*page, QStringLiteral("4826"));
        // One Tab from the code must land on the process button, with no control between them.
        test::press(*page, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("return_process"));
        // Polled and not checked once, as the page may still be scrolling the button into view.
        QTRY_VERIFY(inSight(QApplication::focusWidget()));
        test::press(*page, Qt::Key_Return);
        // Waits for the post itself before waiting for idle, so that waitIdle cannot pass before
        // the return has got under way.
        QTRY_COMPARE(f.workflow.posted.size(), 1);
        waitIdle(*page);
        QCOMPARE(noticeShown(*page), QStringLiteral("Return INVJHB012Z-000001 was completed."));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("return_invoice_search"));
        QTRY_VERIFY(inSight(QApplication::focusWidget()));
    }

    // Chosen from the keyboard, the credit note's recipient fields follow the choice in the Tab order
    // and each comes into sight; what is typed stays.
    void theCreditNoteRecipientFromTheKeyboard()
    {
        installKeyboardActivation(*qApp);
        ReturnsFixture f;
        auto page = f.showPage(pageRoomIn(QSize(800, 600)));
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        findAndTick(*page, {1});
        auto* choice = find<QRadioButton>(*page, QStringLiteral("return_method_credit_note"));
        // Starts at the choice itself, as the way to it is not what this test is about. The Tab
        // reason makes the focus arrive as it would from the keyboard.
        choice->setFocus(Qt::TabFocusReason);
        test::press(*page, Qt::Key_Space);
        settle();
        QCOMPARE(page->controller().state().disposition, ReturnDisposition::creditNote);
        const QStringList fields{QStringLiteral("return_credit_first_name"), QStringLiteral("return_credit_surname"),
                                 QStringLiteral("return_credit_phone")};
        const QStringList typed{QStringLiteral("Nomsa"), QStringLiteral("Dube"), QStringLiteral("0821234567")};
        // The fields already hold the invoice's customer. A QLineEdit reached by Tab selects its
        // text, so typing replaces it; without that the phone would end up as the old number
        // followed by the new one. The order of the list is the Tab order the page has to keep.
        for (qsizetype i = 0; i < fields.size(); ++i) {
            test::press(*page, Qt::Key_Tab);
            settle();
            QCOMPARE(QApplication::focusWidget()->objectName(), fields[i]);
            QTRY_VERIFY2(inSight(QApplication::focusWidget()), qPrintable(fields[i] + QStringLiteral(" is out of sight")));
            test::type(*page, typed[i]);
        }
        QCOMPARE(page->controller().state().firstName, typed[0]);
        QCOMPARE(page->controller().state().surname, typed[1]);
        QCOMPARE(page->controller().state().phone, typed[2]);
    }

    void aSearchThatFindsNothingKeepsTheSearchField()
    {
        ReturnsFixture f;
        // Takes the sample invoice out of the workflow before the page is shown, so the lookup has
        // nothing to return.
        f.workflow.invoice.reset();
        auto page = f.showPage(pageRoomIn(QSize(700, 900)));
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("return_invoice_search"));
        test::type(*page, QStringLiteral("INV-NOPE"));
        test::press(*page, Qt::Key_Return);
        waitIdle(*page);
        QVERIFY(!failureShown(*page).isEmpty());
        auto* field = find<QLineEdit>(*page, QStringLiteral("return_invoice_search"));
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // The number stays in the field but is selected, so the next one typed replaces it without
        // any deleting.
        QCOMPARE(field->selectedText(), QStringLiteral("INV-NOPE"));
    }

    void lookupWithoutResultShowsTheNotFoundTextAndTheEmptyState()
    {
        ReturnsFixture f;
        auto page = f.showPage();
        type(*page, QStringLiteral("return_invoice_search"), QStringLiteral("INV-NOPE"));
        // Searches with Return in the field, where the offline test below uses the button; both
        // start the lookup.
        QTest::keyClick(find(*page, QStringLiteral("return_invoice_search")), Qt::Key_Return);
        waitIdle(*page);
        QCOMPARE(failureShown(*page), QStringLiteral("The requested transaction was not found or is no longer eligible."));
        QVERIFY(find(*page, QStringLiteral("return_empty_state"))->isVisible());
        QVERIFY(!find(*page, QStringLiteral("return_lines_panel"))->isVisible());
    }

    void aLookupOfAnUnreachableErpSaysReturnsAreOffline()
    {
        ReturnsFixture f;
        // Stored as an exception pointer, so the lookup fails with this very type. The page has to
        // tell an ERP it cannot reach from an invoice that does not exist, and shows a different
        // text for each.
        f.workflow.lookupFailure = std::make_exception_ptr(
            OnlineReturnUnavailableException(QStringLiteral("/api/returns/invoices"), QStringLiteral("connectionError")));
        auto page = f.showPage();
        type(*page, QStringLiteral("return_invoice_search"), QStringLiteral("INVJHB012-000123"));
        click(*page, QStringLiteral("return_search"));
        waitIdle(*page);
        QCOMPARE(failureShown(*page), QStringLiteral("Offline, returns not available."));
        QVERIFY(!page->controller().state().invoice);
    }

    void aFoundInvoiceShowsItsOverviewAndTheSelectionDrivesTheTotal()
    {
        ReturnsFixture f;
        auto page = f.showPage();
        // Looks the invoice up with nothing ticked, so the first checks see the page before any
        // selection.
        findAndTick(*page, {});
        QCOMPARE(find<QLabel>(*page, QStringLiteral("return_invoice_customer"))->text(), QStringLiteral("Lerato Dube"));
        QCOMPARE(find<MetricTile>(*page, QStringLiteral("return_metric_items"))->value(), QStringLiteral("3"));
        QCOMPARE(find<MetricTile>(*page, QStringLiteral("return_metric_amount"))->value(), QStringLiteral("R 57.75"));
        // The recipient fields start with the invoice's customer.
        QCOMPARE(find<QLineEdit>(*page, QStringLiteral("return_credit_phone"))->text(), QStringLiteral("0821234567"));
        // An invoice alone is not enough; the button stays disabled until at least one line is
        // selected.
        QVERIFY(!find(*page, QStringLiteral("return_process"))->isEnabled());

        // Tapping the entry itself toggles it as its box does.
        QTest::mouseClick(find(*page, QStringLiteral("return_line_2")), Qt::LeftButton, {}, QPoint(300, 10));
        QCOMPARE(find<QLabel>(*page, QStringLiteral("return_selected_total"))->text(), QStringLiteral("R 0.5"));
        QVERIFY(find<QCheckBox>(*page, QStringLiteral("return_line_check_2"))->isChecked());
        QVERIFY(find(*page, QStringLiteral("return_process"))->isEnabled());
        // Lines and action side by side on a wide screen, stacked on a narrow one.
        QVERIFY(find<ReturnPanelsRow>(*page, QStringLiteral("return_panels"))->isSideBySide());
        // Narrows the same page, so the panels have to change their arrangement on a resize and
        // not just when they are built.
        page->resize(800, 1000);
        settle();
        QVERIFY(!find<ReturnPanelsRow>(*page, QStringLiteral("return_panels"))->isSideBySide());

        auto* all = find<QPushButton>(*page, QStringLiteral("return_select_all"));
        QCOMPARE(all->text(), QStringLiteral("Select all"));
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(find<QLabel>(*page, QStringLiteral("return_selected_total"))->text(), QStringLiteral("R 57.75"));
        QCOMPARE(all->text(), QStringLiteral("Clear selection"));
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(page->controller().state().selection.empty());
        QCOMPARE(find<MetricTile>(*page, QStringLiteral("return_metric_selected"))->value(), QStringLiteral("R 0.00"));
        QVERIFY(!find(*page, QStringLiteral("return_process"))->isEnabled());
    }

    // Each row breaks one check. Spaces alone count as blank, both for the code and for the phone.
    // The text for a wrong code ends after "Transaction: " because nothing was posted and there is
    // no number to give.
    void processingChecksItsInputFirst_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("creditNote");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("failure");
        QTest::newRow("blank code") << "   " << false << "082" << "Enter a valid supervisor authorisation code.";
        QTest::newRow("credit note without phone")
            << "4826" << true << "  " << "Enter the customer's first name, surname, and phone number to issue a credit note.";
        QTest::newRow("wrong code")
            << "1111" << false << "082"
            << "Return authorisation failed.\nThe code is invalid or is not linked to the required POS function.\n"
               "Original invoice: INVJHB012-000123\nTransaction: ";
    }

    void processingChecksItsInputFirst()
    {
        QFETCH(QString, code);
        QFETCH(bool, creditNote);
        QFETCH(QString, phone);
        QFETCH(QString, failure);
        ReturnsFixture f;
        auto page = f.showPage();
        findAndTick(*page, {1});
        if (creditNote) click(*page, QStringLiteral("return_method_credit_note"));
        // Typed for refunds as well, where the phone plays no part; the value counts in the credit
        // note row alone.
        type(*page, QStringLiteral("return_credit_phone"), phone);
        type(*page, QStringLiteral("return_authorisation"), code);
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);
        QCOMPARE(failureShown(*page), failure);
        // The checks come before the tender, so a refused attempt must not open the capture
        // dialog, let alone reach the workflow.
        QVERIFY(f.dialogs.captureRequests.isEmpty());
        QVERIFY(f.workflow.posted.isEmpty());
        QVERIFY(page->controller().state().invoice); // nothing was lost
    }

    void withRefundsSwitchedOffOnlyACreditNoteCanBeIssued()
    {
        ReturnsFixture f;
        // Changed before the page is shown, because the page takes its starting method from the
        // configuration.
        f.repository.configuration->useRefund = false;
        auto page = f.showPage();
        QCOMPARE(page->controller().state().disposition, ReturnDisposition::creditNote);
        findAndTick(*page, {1});
        QVERIFY(find<QRadioButton>(*page, QStringLiteral("return_method_credit_note"))->isChecked());
        QVERIFY(!find(*page, QStringLiteral("return_method_refund"))->isEnabled());
        // Goes past the disabled radio button to the controller, which must refuse the refund by
        // itself and keep the credit note.
        page->controller().setDisposition(ReturnDisposition::refund);
        QCOMPARE(page->controller().state().disposition, ReturnDisposition::creditNote);
    }

    void withoutConfigurationTheReturnCannotBeProcessed()
    {
        ReturnsFixture f;
        f.repository.configuration.reset();
        auto page = f.showPage();
        QCOMPARE(failureShown(*page), QStringLiteral("This terminal is missing required sales or currency configuration."));
        // The lookup and the ticking still work without a configuration; what is held back is the
        // processing, even with a line selected.
        findAndTick(*page, {1});
        QVERIFY(!find(*page, QStringLiteral("return_process"))->isEnabled());
    }

    // The dashboard makes the kept page, hidden, when it starts, which on a new terminal is before
    // the first synchronisation brings the configuration and pay types; shown, the page has them.
    void aPageShownAgainReadsTheConfigurationAndPayTypesAnew()
    {
        ReturnsFixture f;
        const std::optional<TerminalSalesConfiguration> configuration = f.repository.configuration;
        const QList<LocalPayType> payTypes = f.repository.payTypes;
        QVERIFY(configuration && !payTypes.isEmpty());
        f.repository.configuration.reset();
        f.repository.payTypes.clear();
        // Built directly and not through showPage, so that it stays hidden through its first read.
        // The fixture is declared first and so outlives the page, which uses its parts and
        // dialogs.
        ReturnsPage page(f.parts(), f.dialogs);
        page.resize(1280, 800);
        settle();
        // The failure is read from the controller's state, since failureShown gives an empty
        // string for a page that is not on screen.
        const std::optional<ReturnsPageFailure> failure = page.controller().state().failure;
        QVERIFY(failure && failure->kind == ReturnsPageFailure::Kind::configuration);

        f.repository.configuration = configuration;
        f.repository.payTypes = payTypes;
        page.show();
        settle();
        QVERIFY(page.controller().state().configuration);
        QCOMPARE(page.controller().state().payTypes, payTypes);
        // The earlier failure must go once the configuration is there, or the page would show an
        // error that no longer holds.
        QVERIFY(!page.controller().state().failure);
        QVERIFY(failureShown(page).isEmpty());

        // A later failing read keeps what the page holds.
        page.hide();
        // This time the read has nothing to replace what the page already holds, so it must
        // neither empty the configuration nor raise the failure seen at the start.
        f.repository.configuration.reset();
        page.show();
        settle();
        QVERIFY(page.controller().state().configuration);
        QCOMPARE(page.controller().state().payTypes, payTypes);
        QVERIFY(!page.controller().state().failure);
    }

    void aCashRefundPostsPrintsTheNegativeInvoiceAndClearsTheForm()
    {
        ReturnsFixture f;
        f.workflow.answers.push_back([](const ReturnCommand&) { return recordedReturn("INVJHB012Z-000001", "57.25"); });
        auto page = f.showPage();
        findAndTick(*page, {1, 3});
        type(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        f.dialogs.captureAnswers.push_back(cashRefund("57.25"));
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);

        // Only cash and card are offered for a refund, in their loaded order.
        QCOMPARE(f.dialogs.captureRequests.size(), 1);
        QCOMPARE(f.dialogs.captureRequests[0].payTypes.size(), 2);
        QCOMPARE(f.dialogs.captureRequests[0].payTypes[1].code, QStringLiteral("CC"));
        QCOMPARE(f.dialogs.captureRequests[0].due, dec("57.25"));
        QVERIFY(f.dialogs.captureRequests[0].terminalAvailable);

        QCOMPARE(f.workflow.posted.size(), 1);
        const ReturnCommand& command = f.workflow.posted[0];
        QCOMPARE(command.originalInvoiceId, 9001);
        QCOMPARE(command.selectedLineIds, (std::set<qint64>{1, 3}));
        QCOMPARE(command.disposition, ReturnDisposition::refund);
        QCOMPARE(command.authorisationCode, QStringLiteral("4826"));
        // The page makes this id itself before posting. It travels with the command, so a command
        // sent again carries the same one.
        QVERIFY(!command.transactionUuid.isEmpty());
        QVERIFY(command.refundPayment);
        QCOMPARE(command.refundPayment->payType.code, QStringLiteral("CA"));
        QCOMPARE(command.refundPayment->amount, dec("57.25"));
        // A refund leaves the credit note's fields empty, and a first attempt has no return
        // invoice number yet.
        QVERIFY(!command.customerDetails && !command.creditNoteNumber && !command.returnInvoiceNo);

        QCOMPARE(f.receiptPrinter.printed.size(), 1);
        const ReceiptDocument& printed = f.receiptPrinter.printed[0];
        QCOMPARE(printed.transaction.number, QStringLiteral("INVJHB012Z-000001"));
        // The command carries the refund as a positive 57.25, while the document shows it
        // negative: total, quantities and payment all change sign.
        QCOMPARE(printed.transaction.total, dec("-57.25"));
        QCOMPARE(printed.lines.size(), 2);
        QCOMPARE(printed.lines[1].quantity, dec("-2"));
        // Compared after rounding to a whole percent, so a small remainder in the rate does not
        // fail the test.
        QCOMPARE(printed.lines[1].product.vatPercentage.roundedHalfAwayFromZero(0), dec("15"));
        QCOMPARE(printed.payments.size(), 1);
        QCOMPARE(printed.payments[0].amount, dec("-57.25"));
        QVERIFY(printed.customer);
        QCOMPARE(printed.customer->displayName, QStringLiteral("Lerato Dube"));
        QVERIFY(f.creditNotePrinter.printed.isEmpty());

        QCOMPARE(noticeShown(*page), QStringLiteral("Return INVJHB012Z-000001 was completed."));
        QVERIFY(failureShown(*page).isEmpty());
        // A completed return clears the search, the code and the invoice, so that nothing of it
        // carries over to the next one.
        QVERIFY(find<QLineEdit>(*page, QStringLiteral("return_invoice_search"))->text().isEmpty());
        QVERIFY(find<QLineEdit>(*page, QStringLiteral("return_authorisation"))->text().isEmpty());
        QVERIFY(find(*page, QStringLiteral("return_empty_state"))->isVisible());
        QVERIFY(f.held().isEmpty());
    }

    void aTenderShortOfTheTotalEndsWithoutPostingOrMessage()
    {
        ReturnsFixture f;
        auto page = f.showPage();
        findAndTick(*page, {1});
        type(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        // One cent below the total of 12. The page treats a short tender as an attempt given up:
        // no post and no message, with the invoice still loaded for another try.
        f.dialogs.captureAnswers.push_back(cashRefund("11.99"));
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);
        QVERIFY(f.workflow.posted.isEmpty());
        QVERIFY(failureShown(*page).isEmpty());
        QVERIFY(page->controller().state().invoice);
    }

    // A fault none of the return's steps expects is logged and shown in the failure area; nothing
    // is posted and the page takes the next attempt.
    void anUnexpectedFaultIsShownAndThePageStaysUsable()
    {
        ReturnsFixture f;
        auto page = f.showPage();
        findAndTick(*page, {1});
        type(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        f.dialogs.captureFault = true;
        // Has to be registered before the click that causes the message. It also serves as a
        // check, because Qt Test fails the test if the expected message never comes.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("An action of .* failed\\. std::runtime_error")));
        click(*page, QStringLiteral("return_process"));
        // Waits for the text itself and not for the idle state, since the text is what shows that
        // the fault has been handled.
        QTRY_COMPARE(failureShown(*page), unexpectedActionFailureText());
        QVERIFY(f.workflow.posted.isEmpty());

        // The second attempt uses the same page and does not type the code again, so the fault
        // must have left the form filled and the page no longer busy. No workflow answer is queued
        // either; the fixture then completes the post as INVJHB012Z-000001.
        f.dialogs.captureFault = false;
        f.dialogs.captureAnswers.push_back(cashRefund("12"));
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);
        QCOMPARE(f.workflow.posted.size(), 1);
        QCOMPARE(noticeShown(*page), QStringLiteral("Return INVJHB012Z-000001 was completed."));
    }

    void aDeclinedCardRefundPostsNothing()
    {
        ReturnsFixture f;
        // Queued on the simulated terminal before the page asks it. The tender below is a card
        // refund through that terminal, so the decline arrives after the dialog has closed and
        // before anything is posted.
        f.terminalSim.enqueue(CardTerminalSimAnswer::declined());
        auto page = f.showPage();
        findAndTick(*page, {1});
        type(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        f.dialogs.captureAnswers.push_back(terminalCardRefund("12"));
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);
        // Exactly one request: a decline is final and is not sent to the terminal again.
        QCOMPARE(f.terminalSim.requests().size(), 1);
        QCOMPARE(f.terminalSim.requests()[0].transactionType, QStringLiteral("REFUND"));
        QCOMPARE(failureShown(*page), QStringLiteral("The card terminal did not approve the payment. No sale was posted."));
        QVERIFY(f.workflow.posted.isEmpty());
        QVERIFY(f.held().isEmpty());
        // A decline is a known outcome, unlike the unconfirmed posts further down, so there is
        // nothing to recover and the section is not held.
        QVERIFY(!page->controller().recoveryPending());
    }

    void aCreditNotePrintsTheInvoiceAndThenItsBalanceSlip()
    {
        ReturnsFixture f;
        // The result carries both the number, which the notice shows, and the issued note, which
        // the balance slip is printed from. The next test leaves out the issued note.
        f.workflow.answers.push_back([](const ReturnCommand&) {
            ReturnResult result = recordedReturn("INVJHB012Z-000004", "12");
            result.creditNoteNo = QStringLiteral("CN-000077");
            result.issuedCreditNote =
                ValidatedCreditNote{QStringLiteral("CN-000077"), dec("12"), dec("12"), false, QStringLiteral("INVJHB012Z-000004")};
            return result;
        });
        auto page = f.showPage();
        findAndTick(*page, {1});
        click(*page, QStringLiteral("return_method_credit_note"));
        QVERIFY(find(*page, QStringLiteral("return_credit_first_name"))->isVisible());
        // The field capitalises each word as it is typed, so "nomsa van wyk" reaches the state,
        // and later the command and the receipt, as "Nomsa Van Wyk".
        type(*page, QStringLiteral("return_credit_first_name"), QStringLiteral("nomsa van wyk"));
        QCOMPARE(page->controller().state().firstName, QStringLiteral("Nomsa Van Wyk"));
        type(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);

        // A credit note pays nothing out, so no tender is asked for and the command has no refund
        // payment.
        QVERIFY(f.dialogs.captureRequests.isEmpty());
        QCOMPARE(f.workflow.posted.size(), 1);
        const ReturnCommand& command = f.workflow.posted[0];
        QCOMPARE(command.disposition, ReturnDisposition::creditNote);
        QVERIFY(!command.refundPayment);
        // Only the first name was typed; the surname and the phone are those filled in from the
        // invoice's customer.
        QCOMPARE(command.customerDetails,
                 (ReturnCustomerDetails{QStringLiteral("Nomsa Van Wyk"), QStringLiteral("Dube"), QStringLiteral("0821234567")}));
        // The page sends a number of its own for the credit note, and it must not reuse the
        // transaction's id. The CN-000077 shown at the end comes from the result.
        QVERIFY(command.creditNoteNumber && *command.creditNoteNumber != command.transactionUuid);

        QCOMPARE(f.receiptPrinter.printed.size(), 1);
        QVERIFY(f.receiptPrinter.printed[0].payments.isEmpty());
        // The receipt names the person the credit note is made out to and not the invoice's
        // customer, Lerato Dube.
        QCOMPARE(f.receiptPrinter.printed[0].customer->displayName, QStringLiteral("Nomsa Van Wyk Dube"));
        QCOMPARE(f.creditNotePrinter.printed.size(), 1);
        // A new note is unused, so nothing of the 12 is spent and the whole amount remains.
        QCOMPARE(f.creditNotePrinter.printed[0].amountUsed, dec("0"));
        QCOMPARE(f.creditNotePrinter.printed[0].remainingBalance, dec("12"));
        QCOMPARE(noticeShown(*page),
                 QStringLiteral("Return INVJHB012Z-000004 was completed. Credit note CN-000077 is ready for use."));
    }

    void aCreditNoteWithoutItsIssuedNoteCompletesWithThePrintFailure()
    {
        // No answer is queued, so the fixture's own result is used, which has no issued note to
        // print a slip from.
        ReturnsFixture f;
        auto page = f.showPage();
        findAndTick(*page, {1});
        click(*page, QStringLiteral("return_method_credit_note"));
        type(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);
        QCOMPARE(f.workflow.posted.size(), 1);
        QVERIFY(f.creditNotePrinter.printed.isEmpty());
        // The notice and the failure stand side by side: the return is posted and complete, and a
        // slip that could not be printed must not make it look undone.
        QCOMPARE(noticeShown(*page), QStringLiteral("Return INVJHB012Z-000001 was completed."));
        QCOMPARE(failureShown(*page), QStringLiteral("The transaction is safe, but the receipt could not be printed. "
                                                     "Check the configured slip printer."));
    }

    void anUnknownOutcomeIsRetriedWithTheSameCommand_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shownFirst");
        QTest::newRow("outcome unknown") << false << "The ERP response could not be confirmed.";
        QTest::newRow("accepted, not saved")
            << true << "ERP accepted return INVJHB012Z-000009, but Saving the return to SQLite failed.";
    }

    // An unknown outcome, or a return the ERP accepted but the terminal did not save, keeps the
    // command: the page locks, and "Process return" sends the same command again without asking for
    // the code or the tender again.
    void anUnknownOutcomeIsRetriedWithTheSameCommand()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, shownFirst);
        ReturnsFixture f;
        // The return type is spelled out because the body only throws; otherwise it would be
        // deduced as void and not fit the queue. Both failures carry the return's number, which
        // the page has to show in either case.
        f.workflow.answers.push_back([accepted](const ReturnCommand&) -> ReturnResult {
            if (accepted)
                throw OnlineReturnPersistenceException(
                    recordedReturn("INVJHB012Z-000009", "12"),
                    returnFailureCause(ReturnStorageException(5, QStringLiteral("database is locked"))),
                    ReturnFailureStage::localSave);
            throw OnlineReturnOutcomeUnknownException(returnFailureCause(std::runtime_error("timeout")),
                                                      QStringLiteral("INVJHB012Z-000009"));
        });
        // The reply to the second post. It is queued now, as the page takes one answer for each
        // attempt, in order.
        f.workflow.answers.push_back([](const ReturnCommand&) { return recordedReturn("INVJHB012Z-000009", "12"); });
        auto page = f.showPage();
        findAndTick(*page, {1});
        type(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        f.dialogs.captureAnswers.push_back(cashRefund("12"));
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);

        // Only the start of the text differs between the rows and is compared here; the number is
        // looked for separately.
        QVERIFY2(failureShown(*page).startsWith(shownFirst), qPrintable(failureShown(*page)));
        QVERIFY(failureShown(*page).contains(QStringLiteral("INVJHB012Z-000009")));
        QVERIFY(!find(*page, QStringLiteral("return_invoice_search"))->isEnabled());
        QVERIFY(!find(*page, QStringLiteral("return_authorisation"))->isEnabled());
        QVERIFY(!find(*page, QStringLiteral("return_line_check_1"))->isEnabled());
        // Calls the controller directly, as the disabled box would swallow a click. The selection
        // has to stay as it was when the command was made, or the screen would no longer match
        // what is sent again.
        page->controller().toggleLine(3);
        QCOMPARE(page->controller().state().selection, (std::set<qint64>{1}));
        // The ERP may hold the return: it holds the section, card or not.
        QVERIFY(page->controller().recoveryPending());

        // The process button is the control that stays enabled while the rest of the form is
        // locked; the click helper checks that before pressing it.
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);
        QCOMPARE(f.workflow.posted.size(), 2);
        // Compared as a whole, so a retry that made a new id or rebuilt any part of the command
        // would fail here. The single capture request below shows that the customer is not
        // refunded a second time.
        QCOMPARE(f.workflow.posted[1], f.workflow.posted[0]);
        QCOMPARE(f.dialogs.captureRequests.size(), 1);
        QCOMPARE(noticeShown(*page), QStringLiteral("Return INVJHB012Z-000009 was completed."));
        QVERIFY(!page->controller().state().pendingCommand);
    }

    void anOrdinaryPostFailureKeepsNothingPending()
    {
        ReturnsFixture f;
        // A rejection is a definite answer from the ERP, so unlike an unknown outcome it leaves no
        // command to send again. The message puts the status and path on one line and the reason
        // on the next.
        f.workflow.answers.push_back([](const ReturnCommand&) -> ReturnResult {
            throw OnlineReturnRejectedException(std::nullopt, QStringLiteral("Line already returned"), 409,
                                                QStringLiteral("/api/returns/complete-sale"));
        });
        auto page = f.showPage();
        findAndTick(*page, {1});
        type(*page, QStringLiteral("return_authorisation"), QStringLiteral("4826"));
        f.dialogs.captureAnswers.push_back(cashRefund("12"));
        click(*page, QStringLiteral("return_process"));
        waitIdle(*page);
        QVERIFY(failureShown(*page).startsWith(
            QStringLiteral("ERP return posting failed.\nHTTP 409 - /api/returns/complete-sale\nLine already returned")));
        QVERIFY(!page->controller().state().pendingCommand);
        // The form is open again, so the user can change the selection or look up another invoice.
        QVERIFY(find(*page, QStringLiteral("return_invoice_search"))->isEnabled());
    }

    void theSpanishScreenSpeaksSpanish()
    {
        // Replaces the English set by init and comes before the page is built, so the fixed labels
        // as well as the later failure text are in Spanish. cleanup puts English back.
        installAppLocalization(QLocale(QLocale::Spanish, QLocale::Spain));
        ReturnsFixture f;
        auto page = f.showPage();
        type(*page, QStringLiteral("return_invoice_search"), QStringLiteral("INV-NOPE"));
        click(*page, QStringLiteral("return_search"));
        waitIdle(*page);
        QCOMPARE(failureShown(*page), QStringLiteral("La transacción no existe o ya no es elegible."));
        QCOMPARE(find<QPushButton>(*page, QStringLiteral("return_process"))->text(), QStringLiteral("Procesar devolución"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// generated meta-object code, required because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestReturnsPage)
#include "tst_returns_page.moc"
