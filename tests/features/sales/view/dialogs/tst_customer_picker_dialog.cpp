// The customer picker and the customer form over a real sale controller whose repository stands in
// for the ERP: search, choose, prepare, create, retry, and the receipt's VAT-refund details.

#include "features/sales/session/session_fixture.h"
#include "features/sales/view/dialogs/dialog_test_support.h"

#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/view/dialogs/customer_create_form.h"
#include "features/sales/view/dialogs/customer_picker_dialog.h"
#include "support/await.h"
#include "ui/focus/page_focus.h"
#include "ui/widgets/message_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// Sets only the three fields the tests compare; the rest of the customer keeps its defaults.
LocalCustomer customer(qint64 id, const char* number, const char* name)
{
    LocalCustomer c;
    c.id = id;
    c.customerNo = QString::fromLatin1(number);
    c.displayName = QString::fromLatin1(name);
    return c;
}

// The customer the ERP created, once it has reached the terminal; until then the refresh asks to be
// retried.
QCoro::Task<LocalCustomer> arrival(std::shared_ptr<bool> arrived)
{
    // This is a coroutine, so the exception reaches whoever awaits the task. The retry it carries
    // calls arrival() again with the same shared flag: while the flag is false, each retry throws
    // a new exception with another retry, and once it is true the retry returns customer 900.
    if (!*arrived) throw CustomerCreationRefreshException([arrived] { return arrival(arrived); });
    co_return customer(900, "C0900", "M***");
}

// Expected both when a search fails and when the chosen customer cannot be prepared.
const QString lookupFailed =
    QStringLiteral("Could not load the customer from the ERP. Check the connection and try again.");

// The order of the members matters: they are destroyed in reverse, so the dialog goes before the
// controller it refers to, and the session goes last. A test changes the repository's answers
// after constructing the fixture, as the constructor sets its own.
struct PickerFixture {
    SessionFixture session;
    std::unique_ptr<LocalSalesController> controller;
    std::unique_ptr<CustomerPickerDialog> dialog;

    // The configuration has to be in the repository before start() makes the controller from the
    // session. The search answer ignores the text, so whatever a test looks for gives customers 41
    // and 42.
    explicit PickerFixture(bool vatBranch = true)
    {
        TerminalSalesConfiguration configuration = vatConfiguration();
        configuration.vatBranch = vatBranch;
        session.repository.configuration = configuration;
        session.repository.searchAnswer = [](const QString&) {
            return QList<LocalCustomer>{customer(41, "C0041", "Nkosi Trading"), customer(42, "C0042", "T*** N***")};
        };
    }
    // Creates the controller once. A test that needs a customer or tax details in the sale
    // beforehand calls this first, changes the controller and then calls open(), which keeps that
    // controller.
    void start()
    {
        if (!controller) controller = session.start();
    }
    // Can be called again after the dialog was reset: the new dialog then works on the same
    // controller and sees what the first one left there.
    void open()
    {
        start();
        dialog = std::make_unique<CustomerPickerDialog>(*controller);
        dialog->show();
    }
    // Looks for a plain QWidget, so any kind of control matches. An unknown key ends the run, so
    // tests that expect a control to be absent call findChild() themselves.
    QWidget* find(const char* key) const { return control<QWidget>(dialog.get(), QString::fromLatin1(key)); }
    QString label(const char* key) const { return control<QLabel>(dialog.get(), QString::fromLatin1(key))->text(); }
    void apply() { click(dialog.get(), QStringLiteral("customer_details_apply")); }
    // Asks for both halves of the answer: the dialog closed as accepted and it holds a selection.
    // A walk-in sale counts too, as a selection without a customer.
    bool accepted() const { return dialog->result() == QDialog::Accepted && dialog->selection().has_value(); }
    // Replaces the text and presses Enter in the field itself. The results may come only after the
    // event loop has run, so callers wait for them with a QTRY macro.
    void search(const QString& text)
    {
        typeInto(dialog.get(), QStringLiteral("customer_search_input"), text);
        pressEnter(control<QLineEdit>(dialog.get(), QStringLiteral("customer_search_input")));
    }
};

} // namespace

// Nearly every test builds its own PickerFixture, so no customer, answer or call count carries
// over to the next. The slots ending in _data supply the rows for the test of the same name.
class TestCustomerPickerDialog : public QObject {
    Q_OBJECT

private slots:
    void aWalkInSaleKeepsItsReceiptDetails_data()
    {
        QTest::addColumn<QString>("passport");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("details");
        // Both texts are empty once trimmed, so the sale gets no tax details at all rather than
        // details with blank fields.
        QTest::newRow("both blank") << "  " << "\n " << false;
        QTest::newRow("passport only, padded") << " a1234567 " << "" << true;
        QTest::newRow("address only") << "" << " 12 Main Road\nRosebank " << true;
    }

    // One filled field is enough for tax details. For the padded row, \" a1234567 \" shows as \"
    // A1234567 \" in the field and is handed over as \"A1234567\".
    void aWalkInSaleKeepsItsReceiptDetails()
    {
        QFETCH(QString, passport);
        QFETCH(QString, address);
        QFETCH(bool, details);
        PickerFixture f;
        f.open();
        QCOMPARE(f.dialog->title(), QStringLiteral("Customer & receipt details"));
        QCOMPARE(f.label("customer_selected_name"), QStringLiteral("Walk-in sale"));
        QCOMPARE(f.label("customer_selected_number"),
                 QStringLiteral("Select or create a customer, or continue as a walk-in."));
        // There is no customer to clear yet, so the walk-in button is hidden.
        QVERIFY(!f.find("customer_walk_in")->isVisible());
        QCOMPARE(control<QPushButton>(f.dialog.get(), QStringLiteral("customer_details_apply"))->text(),
                 QStringLiteral("Apply to sale"));
        // Focus arrives through the event loop, hence the wait instead of a plain comparison.
        QTRY_COMPARE(QApplication::focusWidget(), f.find("customer_search_input"));

        click(f.dialog.get(), QStringLiteral("customer_tab_tax"));
        QCOMPARE(f.dialog->tab(), 1);
        QTest::keyClicks(f.find("sale_tax_passport"), passport);
        control<QPlainTextEdit>(f.dialog.get(), QStringLiteral("sale_tax_address"))->setPlainText(address);
        // Goes back to the first tab before applying: the details typed on the other tab must
        // survive the switch and still be part of the selection.
        click(f.dialog.get(), QStringLiteral("customer_tab_customer"));
        // The field turns letters into capitals but keeps the padding; trimming shows only in the
        // applied details.
        QCOMPARE(control<QLineEdit>(f.dialog.get(), QStringLiteral("sale_tax_passport"))->text(), passport.toUpper());
        f.apply();
        QVERIFY(f.accepted());
        QVERIFY(!f.dialog->selection()->customer);
        QCOMPARE(f.dialog->selection()->taxDetails.has_value(), details);
        if (details) {
            QCOMPARE(f.dialog->selection()->taxDetails->passportNumber, passport.trimmed().toUpper());
            QCOMPARE(f.dialog->selection()->taxDetails->address, address.trimmed());
        }
        // Neither count can be negative, so a sum of 0 means that neither call was made.
        QCOMPARE(f.session.repository.searchCalls + f.session.repository.prepareCalls, 0);
    }

    void theSalesTaxDetailsStartTheTabAndCanBeCleared()
    {
        PickerFixture f;
        f.start();
        // Set before open(), because the dialog takes its first field values from the sale's
        // stored details.
        f.controller->setTaxDetails(ReceiptTaxDetails{QStringLiteral("X99"), QStringLiteral("1 Long Street")});
        f.open();
        click(f.dialog.get(), QStringLiteral("customer_tab_tax"));
        QCOMPARE(control<QLineEdit>(f.dialog.get(), QStringLiteral("sale_tax_passport"))->text(), QStringLiteral("X99"));
        click(f.dialog.get(), QStringLiteral("sale_tax_clear"));
        QCOMPARE(control<QPlainTextEdit>(f.dialog.get(), QStringLiteral("sale_tax_address"))->toPlainText(), QString());
        // Applying two emptied fields gives a selection without tax details, so this also shows
        // that the button cleared the passport and not just the address.
        f.apply();
        QVERIFY(f.accepted());
        QVERIFY(!f.dialog->selection()->taxDetails); // clears the stored ones
    }

    // The customer is already the sale's own and was not picked from search results, so Apply
    // hands it back without preparing it. Choosing the same customer from the results does prepare
    // it, as a later test shows.
    void theCurrentCustomerComesBackWithoutAskingTheErp()
    {
        PickerFixture f;
        f.start();
        f.controller->selectCustomer(customer(41, "C0041", "Nkosi Trading"));
        f.open();
        QCOMPARE(f.label("customer_selected_name"), QStringLiteral("Nkosi Trading"));
        QCOMPARE(f.label("customer_selected_number"), QStringLiteral("C0041"));
        f.apply();
        QVERIFY(f.accepted());
        QCOMPARE(f.dialog->selection()->customer->id, 41);
        QCOMPARE(f.session.repository.prepareCalls, 0);
    }

    // The button changes only what the dialog shows; the walk-in choice is handed over by Apply,
    // as a selection whose customer is empty.
    void theWalkInButtonClearsTheCustomer()
    {
        PickerFixture f;
        f.start();
        f.controller->selectCustomer(customer(41, "C0041", "Nkosi Trading"));
        f.open();
        click(f.dialog.get(), QStringLiteral("customer_walk_in"));
        QCOMPARE(f.label("customer_selected_name"), QStringLiteral("Walk-in sale"));
        f.apply();
        QVERIFY(f.accepted());
        QVERIFY(!f.dialog->selection()->customer);
    }

    void aChosenResultIsPreparedEvenWhenItIsTheCurrentCustomer()
    {
        PickerFixture f;
        // Returns a changed name, so the final check can tell the prepared customer from the
        // search row and from the one already in the sale.
        f.session.repository.prepareAnswer = [](const LocalCustomer& chosen) {
            LocalCustomer prepared = chosen;
            prepared.displayName = QStringLiteral("Nkosi Trading (synchronised)");
            return prepared;
        };
        f.start();
        f.controller->selectCustomer(customer(41, "C0041", "Nkosi Trading"));
        f.open();
        f.search(QStringLiteral("nkosi"));
        QTRY_VERIFY(f.dialog->results().size() == 2);
        QCOMPARE(f.session.repository.searchCalls, 1);
        QVERIFY(f.dialog->isVisible()); // Enter searched; it did not apply
        auto* row = control<QPushButton>(f.dialog.get(), QStringLiteral("customer_result_41"));
        QVERIFY(row->isChecked()); // the sale's customer is marked
        QVERIFY(!f.find("customer_no_results")->isVisible());
        // The row is already marked, yet clicking it still counts as a choice: Apply then prepares
        // customer 41 once instead of returning the stored one.
        QTest::mouseClick(row, Qt::LeftButton);
        f.apply();
        // Preparing is asynchronous, so the dialog may be accepted only after the event loop has
        // run.
        QTRY_VERIFY(f.accepted());
        QCOMPARE(f.session.repository.prepareCalls, 1);
        QCOMPARE(f.dialog->selection()->customer->displayName, QStringLiteral("Nkosi Trading (synchronised)"));
    }

    // Keyboard only, as the application sets it up (Enter presses the focused button): after a
    // search, Tab from Create customer reaches the results in their order before Cancel and Apply;
    // Enter on a result chooses it and the next Enter applies it.
    void theResultsComeNextInTheTabOrder()
    {
        // Without this, Return on a focused result row would not press it as it does in the
        // application.
        installKeyboardActivation(*qApp);
        PickerFixture f;
        f.open();
        // QApplication::focusWidget() is null while no window of the application is active, and
        // the key clicks below are sent to whatever it returns.
        QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
        f.search(QStringLiteral("nkosi"));
        QTRY_VERIFY(f.dialog->results().size() == 2);
        // The result list can be filled before its buttons are shown, and Tab passes over hidden
        // widgets, so the last row is awaited too.
        QTRY_VERIFY(f.find("customer_result_42")->isVisible());
        f.find("customer_create")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.find("customer_result_41"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.find("customer_result_42"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(control<QPushButton>(f.dialog.get(), QStringLiteral("customer_result_42"))->isChecked());
        // Choosing a row moves the focus on to Apply, which is what lets a second Enter finish the
        // job without further Tabs.
        QTRY_COMPARE(QApplication::focusWidget(), f.find("customer_details_apply"));
        // The first Enter only chose the customer; the dialog must still be open here.
        QVERIFY(f.dialog->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(f.accepted());
        QCOMPARE(f.dialog->selection()->customer->id, 42);
    }

    // Down from the search field reaches the results, and Up comes back to it.
    void theArrowsMoveBetweenTheSearchAndItsResults()
    {
        installKeyboardActivation(*qApp);
        PickerFixture f;
        f.open();
        QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
        f.search(QStringLiteral("nkosi"));
        QTRY_VERIFY(f.dialog->results().size() == 2);
        QTRY_VERIFY(f.find("customer_result_42")->isVisible());
        // The field is disabled while a search runs, so it may have lost the focus; the walk with
        // the arrows has to start from it.
        f.find("customer_search_input")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.find("customer_result_41"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), f.find("customer_result_42"));
        // Two steps up from customer 42: the first reaches 41, the second leaves the list for the
        // search field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), f.find("customer_search_input"));
        // After the way back, Down enters the list at its first row again, so Enter chooses 41.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(control<QPushButton>(f.dialog.get(), QStringLiteral("customer_result_41"))->isChecked());
    }

    // Three spaces count as no search text: the dialog reports no matches by itself, without an
    // error and without a call to the repository.
    void aBlankSearchAsksNobody()
    {
        PickerFixture f;
        f.open();
        f.search(QStringLiteral("   "));
        QTRY_VERIFY(f.find("customer_no_results")->isVisible());
        QCOMPARE(f.label("customer_no_results"), QStringLiteral("No matching customers found."));
        QCOMPARE(f.session.repository.searchCalls, 0);
        QVERIFY(!f.find("customer_error")->isVisible());
        QVERIFY(f.dialog->isVisible());
    }

    void aFailedSearchSaysSoAndKeepsTheSelection()
    {
        PickerFixture f;
        // Replaces the answer set by the fixture's constructor, so it has to come after it and
        // before the search.
        f.session.repository.searchAnswer = nullptr; // the ERP cannot be asked
        f.start();
        f.controller->selectCustomer(customer(41, "C0041", "Nkosi Trading"));
        f.open();
        f.search(QStringLiteral("nkosi"));
        QTRY_VERIFY(f.find("customer_error")->isVisible());
        QCOMPARE(control<MessagePanel>(f.dialog.get(), QStringLiteral("customer_error"))->text(), lookupFailed);
        // A failure must not look like a search that found nobody, so the two messages exclude
        // each other here.
        QVERIFY(!f.find("customer_no_results")->isVisible());
        QCOMPARE(f.label("customer_selected_name"), QStringLiteral("Nkosi Trading"));
        QVERIFY(f.dialog->isVisible());
    }

    void itCannotBeDismissedWhileBusy()
    {
        PickerFixture f;
        // Holds the search unfinished, so the busy state lasts long enough to be looked at.
        f.session.repository.searchGate.closed = true;
        f.open();
        f.search(QStringLiteral("nkosi"));
        QVERIFY(f.dialog->isBusy());
        QVERIFY(f.find("customer_busy")->isVisible());
        QVERIFY(!f.find("customer_cancel")->isEnabled());
        QVERIFY(!f.find("customer_details_apply")->isEnabled());
        QVERIFY(!f.find("customer_search_input")->isEnabled());
        // Escape and close() are two separate ways out of a dialog, and both have to be refused
        // while the search is pending.
        QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
        f.dialog->close();
        QVERIFY(f.dialog->isVisible());
        f.session.repository.searchGate.closed = false;
        // Lets the held search finish. The same Escape that was refused before now closes the
        // dialog, and a dismissed dialog has no selection.
        f.session.repository.searchGate.open();
        QTRY_VERIFY(!f.dialog->isBusy());
        QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
        QVERIFY(!f.dialog->isVisible());
        QVERIFY(!f.dialog->selection());
    }

    void aCustomerThatCannotBePreparedStaysChosen()
    {
        PickerFixture f;
        // The return type is written out because a lambda that only throws would otherwise be
        // deduced to return void and would not fit the repository's answer.
        f.session.repository.prepareAnswer = [](const LocalCustomer&) -> LocalCustomer {
            throw CustomerLookupException::selectedNotSynchronized();
        };
        f.open();
        f.search(QStringLiteral("nkosi"));
        QTRY_COMPARE(f.dialog->results().size(), 2);
        click(f.dialog.get(), QStringLiteral("customer_result_42"));
        // Leaves the customer tab on purpose: otherwise the check for tab 0 would hold without the
        // failure having brought the dialog back to where its error is shown.
        click(f.dialog.get(), QStringLiteral("customer_tab_tax"));
        f.apply();
        QTRY_VERIFY(!f.dialog->isBusy());
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.dialog->tab(), 0);
        QCOMPARE(f.dialog->errorText(), lookupFailed);
        QCOMPARE(f.dialog->selectedCustomer()->id, 42);
        // Takes the failing answer away. The second Apply then succeeds for customer 42 without a
        // new search or choice.
        f.session.repository.prepareAnswer = nullptr;
        f.apply();
        QTRY_VERIFY(f.accepted());
        QCOMPARE(f.dialog->selection()->customer->id, 42);
    }

    // Filling in a company makes the VAT and registration numbers required. The form finds this
    // out itself, so the repository is not asked to create anything.
    void aCompanyNeedsItsNumbersBeforeAnythingIsSent()
    {
        PickerFixture f;
        f.open();
        click(f.dialog.get(), QStringLiteral("customer_create"));
        QVERIFY(f.dialog->isCreateView());
        QCOMPARE(control<QPushButton>(f.dialog.get(), QStringLiteral("customer_details_apply"))->text(),
                 QStringLiteral("Create && apply")); // shows one ampersand, not a shortcut
        QCOMPARE(control<QAbstractButton>(f.dialog.get(), QStringLiteral("customer_business_toggle"))->text(),
                 QStringLiteral("Business details && other options"));
        QTRY_COMPARE(QApplication::focusWidget(), f.find("customer_first_name"));
        QVERIFY(!f.find("customer_business_section")->isVisible());
        control<QLineEdit>(f.dialog.get(), QStringLiteral("customer_company"))->setText(QStringLiteral("Nkosi Trading"));
        f.apply();
        // The required fields sit in the collapsed section, so a failed check has to open it or
        // their messages would stay unseen.
        QVERIFY(f.find("customer_business_section")->isVisible());
        QCOMPARE(f.label("customer_vat_no_error"), QStringLiteral("This field is required."));
        QVERIFY(f.find("customer_crn_error")->isVisible());
        // The company alone satisfies the rule that a name, surname or company is given, so the
        // first name is not complained about.
        QVERIFY(!f.find("customer_first_name_error")->isVisible());
        QCOMPARE(f.session.repository.createCalls, 0);
        QVERIFY(f.dialog->isVisible());
    }

    // An empty error column means that no message is expected. A row with both error columns empty
    // therefore expects a draft.
    void theFormChecksWhatItSends_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("emailError");
        const QString noName = QStringLiteral("Enter a name, surname, or company.");
        const QString badEmail = QStringLiteral("Enter a valid email address.");
        QTest::newRow("a surname alone") << "" << "Mokoena" << "" << "" << "";
        // Spaces do not count as a name, in either field.
        QTest::newRow("no name at all") << " " << "  " << "" << noName << "";
        QTest::newRow("email without a point after the at sign") << "Thandi" << "" << "thandi@example" << ""
                                                                  << badEmail;
        // The padding is ignored by the check but stays in the draft.
        QTest::newRow("email with a point after the at sign") << "Thandi" << "" << " t@example.co.za " << "" << "";
        QTest::newRow("email with two at signs") << "Thandi" << "" << "a@b@c.com" << "" << badEmail;
        // The email is optional, and spaces alone count as none, so they raise no error.
        QTest::newRow("blank email") << "Thandi" << "" << "   " << "" << "";
    }

    void theFormChecksWhatItSends()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, surname);
        QFETCH(QString, email);
        QFETCH(QString, nameError);
        QFETCH(QString, emailError);
        // Tests the form without the dialog or a controller around it. With false it has no
        // checkbox for a customer without VAT, just as in the duty-free branch.
        CustomerCreateForm form(false);
        form.show();
        control<QLineEdit>(&form, QStringLiteral("customer_first_name"))->setText(firstName);
        control<QLineEdit>(&form, QStringLiteral("customer_surname"))->setText(surname);
        control<QLineEdit>(&form, QStringLiteral("customer_email"))->setText(email);
        control<QLineEdit>(&form, QStringLiteral("customer_phone"))->setText(QStringLiteral("011 555 0100"));
        const std::optional<LocalCustomerDraft> draft = form.buildDraft();
        // There is a draft exactly when neither message is shown, so an error can never go along
        // with something to send.
        QCOMPARE(draft.has_value(), nameError.isEmpty() && emailError.isEmpty());
        // The message about a missing name stands under the first name, though any of the three
        // name fields would cure it.
        QCOMPARE(control<QLabel>(&form, QStringLiteral("customer_first_name_error"))->text(), nameError);
        QCOMPARE(control<QLabel>(&form, QStringLiteral("customer_email_error"))->text(), emailError);
        QVERIFY(!form.findChild<QCheckBox*>(QStringLiteral("customer_without_vat")));
        if (!draft) return;
        // The whole draft is compared, so a field that the form filled without being told to would
        // fail the test as well.
        LocalCustomerDraft expected;
        expected.firstName = firstName;
        expected.surname = surname;
        expected.email = email; // as typed: the repository trims
        expected.phone = QStringLiteral("011 555 0100");
        QCOMPARE(*draft, expected);
    }

    void aCreatedCustomerIsAppliedToTheSale()
    {
        PickerFixture f;
        f.session.repository.createAnswer = [](const LocalCustomerDraft& draft) {
            LocalCustomer created = customer(900, "C0900", "M***");
            created.surname = draft.surname;
            return created;
        };
        f.open();
        click(f.dialog.get(), QStringLiteral("customer_create"));
        typeInto(f.dialog.get(), QStringLiteral("customer_surname"), QStringLiteral("Mokoena"));
        click(f.dialog.get(), QStringLiteral("customer_business_toggle"));
        control<QCheckBox>(f.dialog.get(), QStringLiteral("customer_without_vat"))->setChecked(true);
        // Enter in a field of the form does the same as Apply: the customer is created and taken
        // into the sale in one step.
        pressEnter(control<QLineEdit>(f.dialog.get(), QStringLiteral("customer_surname")));
        QTRY_VERIFY(f.accepted());
        QCOMPARE(f.session.repository.createCalls, 1);
        QCOMPARE(f.dialog->selection()->customer->id, 900);
    }

    // Going back throws the half-typed form away, so one customer's details cannot end up in the
    // next one's.
    void backToTheSearchGivesAnEmptyForm()
    {
        PickerFixture f;
        f.open();
        click(f.dialog.get(), QStringLiteral("customer_create"));
        typeInto(f.dialog.get(), QStringLiteral("customer_surname"), QStringLiteral("Mokoena"));
        click(f.dialog.get(), QStringLiteral("customer_back_to_search"));
        QVERIFY(!f.dialog->isCreateView());
        click(f.dialog.get(), QStringLiteral("customer_create"));
        QCOMPARE(control<QLineEdit>(f.dialog.get(), QStringLiteral("customer_surname"))->text(), QString());
    }

    void creationOfflineSaysSo()
    {
        PickerFixture f;
        // Set before the dialog opens. Creating needs a connection, so the attempt is refused
        // before the repository is called.
        f.session.syncStatus.state = ExternalSyncState::offline;
        f.open();
        click(f.dialog.get(), QStringLiteral("customer_create"));
        typeInto(f.dialog.get(), QStringLiteral("customer_surname"), QStringLiteral("Mokoena"));
        f.apply();
        QTRY_VERIFY(f.find("customer_error")->isVisible());
        QCOMPARE(f.dialog->errorText(),
                 QStringLiteral("Connect to the ERP to create a customer. Customers cannot be created offline."));
        // The refusal keeps the form and its text, so the user can apply again once connected.
        QCOMPARE(control<QLineEdit>(f.dialog.get(), QStringLiteral("customer_surname"))->text(),
                 QStringLiteral("Mokoena"));
        QCOMPARE(f.session.repository.createCalls, 0);
    }

    void aCustomerNotYetOnTheTerminalIsRetried()
    {
        PickerFixture f;
        // Shared by the create answer and every retry made from it, so setting it to true below
        // changes the outcome of a retry that already exists.
        auto arrived = std::make_shared<bool>(false);
        f.session.repository.createAnswer = [arrived](const LocalCustomerDraft&) -> LocalCustomer {
            throw CustomerCreationRefreshException([arrived] { return arrival(arrived); });
        };
        f.open();
        click(f.dialog.get(), QStringLiteral("customer_create"));
        typeInto(f.dialog.get(), QStringLiteral("customer_surname"), QStringLiteral("Mokoena"));
        f.apply();
        // The exception means that the ERP has the customer but this terminal does not. The
        // controller keeps the retry, which is why it can outlast the dialog.
        QTRY_VERIFY(f.controller->hasPendingCustomerCreation());
        QTRY_VERIFY(!f.dialog->isBusy());
        QCOMPARE(f.dialog->errorText(), QStringLiteral("The customer was created in the ERP. Retry customer sync to "
                                                       "make it available on this terminal."));
        QVERIFY(f.find("customer_sync_pending")->isVisible());
        // With the form gone and the way back closed, the same customer cannot be entered and
        // created a second time.
        QVERIFY(!f.dialog->findChild<QLineEdit*>(QStringLiteral("customer_surname")));
        QVERIFY(!f.find("customer_back_to_search")->isEnabled());
        QCOMPARE(control<QPushButton>(f.dialog.get(), QStringLiteral("customer_details_apply"))->text(),
                 QStringLiteral("Retry customer sync"));

        // The pending sync outlives the dialog: the next one starts there.
        f.dialog.reset();
        // The controller is still the first one, so the new dialog finds the pending creation
        // there.
        f.open();
        QVERIFY(f.dialog->isCreateView());
        QVERIFY(f.find("customer_sync_pending")->isVisible());
        *arrived = true;
        // Apply now runs the stored retry: arrival() sees the flag as true and returns customer
        // 900.
        f.apply();
        QTRY_VERIFY(f.accepted());
        QCOMPARE(f.dialog->selection()->customer->id, 900);
        // Still 1 after the retry: it repeats only the refresh, not the creation, which would
        // leave two customers in the ERP.
        QCOMPARE(f.session.repository.createCalls, 1);
        QVERIFY(!f.controller->hasPendingCustomerCreation());
    }

    void aDutyFreeBranchHasNoReceiptDetails()
    {
        // Passing false makes the branch one without VAT, so the dialog has a shorter title and
        // builds neither the tax tab nor its fields.
        PickerFixture f(false);
        f.open();
        QCOMPARE(f.dialog->title(), QStringLiteral("Select a customer"));
        QVERIFY(!f.dialog->vatBranch());
        // Calls findChild() directly because control() would end the run when the widget does not
        // exist.
        QVERIFY(!f.dialog->findChild<QWidget*>(QStringLiteral("customer_tab_tax")));
        QVERIFY(!f.dialog->findChild<QWidget*>(QStringLiteral("sale_tax_passport")));
        click(f.dialog.get(), QStringLiteral("customer_create"));
        click(f.dialog.get(), QStringLiteral("customer_business_toggle"));
        QVERIFY(!f.dialog->findChild<QCheckBox*>(QStringLiteral("customer_without_vat")));
        click(f.dialog.get(), QStringLiteral("customer_back_to_search"));
        // Leaving the create view without creating returns to an ordinary walk-in choice, which
        // Apply accepts.
        f.apply();
        QVERIFY(f.accepted());
        QVERIFY(!f.dialog->selection()->taxDetails);
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCustomerPickerDialog)
#include "tst_customer_picker_dialog.moc"
