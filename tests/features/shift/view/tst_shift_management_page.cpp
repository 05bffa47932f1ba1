// The shift management page driven offscreen through its controls, over the controller's scripted
// stand-ins.

#include "features/shift/controller/shift_management_fakes.h"

#include "core/database/sqlite.h"
#include "features/shift/domain/slips/shift_slip_labels.h"
#include "features/shift/view/local_shift_management_page.h"
#include "l10n/app_translations.h"
#include "till/signed_in_session.h"

#include "ui/theme/company_theme.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// The session carries an open shift, so the page under test starts with a shift to report on.
SignedInSession signedIn()
{
    return SignedInSession{.terminal = shiftTerminal(), .employee = shiftCashier(), .shift = openShift()};
}

// Holds the scripted world and the page built over it. The page's controller keeps references into
// the world, so the world is declared first: members are destroyed in reverse order, and the page
// goes before what it uses. A test scripts errors, totals and connectivity in the world before
// calling open(), because open() runs the first load.
struct PageFixture {
    ShiftManagementWorld world;
    std::unique_ptr<LocalShiftManagementPage> page;

    PageFixture() = default;
    void open()
    {
        const SignedInSession session = signedIn();
        // The sign-out callback captures this fixture, so the fixture has to stay where it is once
        // the page is open.
        page = std::make_unique<LocalShiftManagementPage>(std::make_unique<ShiftManagementController>(
            world.repository, session.terminal, session.employee, world.workflow, [this] { ++world.signOuts; },
            session.shift, shiftSlipLabels(), world.printer, &world.paidOut));
        page->resize(1000, 800);
        page->show();
        // Keeps the event loop turning until the controller is idle, so the checks after open()
        // see the outcome of the first load, whether it succeeded or failed.
        QTRY_VERIFY(!page->controller().state().isBusy);
    }
    // Looks a control up by object name through the page's whole widget tree, anew on every call,
    // so no pointer is kept across a section change.
    template <typename T> T* find(const char* key)
    {
        auto* widget = page->findChild<T*>(QString::fromLatin1(key));
        // A missing control aborts the run with its key, which lets callers use the result without
        // a null check. Tests that expect a control to be absent, or to appear later, call
        // findChild directly.
        if (!widget) qFatal("no control %s", key);
        return widget;
    }
    // Read afresh on each call, so it can be polled inside QTRY_COMPARE while an operation is
    // still running.
    QString message() { return find<QLabel>("shift_message")->text(); }
    // Replaces the field's whole text in one step instead of sending keystrokes.
    void type(const char* key, const QString& text) { find<QLineEdit>(key)->setText(text); }
    // Sends a real press and release, so a disabled button does not react as it would to a direct
    // call of its slot.
    void click(const char* key) { QTest::mouseClick(find<QPushButton>(key), Qt::LeftButton); }
};

} // namespace

// Tests that open the page build their own PageFixture, so counters such as signOuts and
// payoutsWritten start afresh. The installed language is shared by the whole process, and tests
// that change it put English back.
class TestShiftManagementPage : public QObject {
    Q_OBJECT

private slots:
    void showsTheShiftAndItsInterimReport()
    {
        PageFixture f;
        f.world.repository.totals.cash = money("1234.5");
        f.world.repository.totals.invoiceCount = 7;
        f.world.repository.summary = PayoutSummary{2, money("34.5")};
        // Refunds paid out are looked up by terminal id and shift number together, so both must
        // match the open shift for the overview to show them.
        f.world.paidOut.paidOut[{shiftTerminal().id, openShift().shiftNo}] = PaidOutCardRefundTotals{1, money("409.97")};
        f.open();

        QCOMPARE(f.page->section(), ShiftSection::overview);
        QCOMPARE(f.find<QLabel>("overview_card_refunds_paid_out")->text(), QStringLiteral("1 refund(s) · R 409.97"));
        QCOMPARE(f.find<QLabel>("identity_shift_no")->text(), QStringLiteral("SFTJHB2Z-000041"));
        QCOMPARE(f.find<QLabel>("identity_cashier")->text(), QStringLiteral("Thandi Nkosi"));
        // An amount scripted as 1234.5 appears with grouped thousands and two decimals.
        QCOMPARE(f.find<QLabel>("total_cash")->text(), QStringLiteral("R 1,234.50"));
        QCOMPARE(f.find<QLabel>("transaction_count")->text(), QStringLiteral("7"));
        QCOMPARE(f.find<QLabel>("overview_payouts")->text(), QStringLiteral("2 payout(s) · R 34.50"));
        // Cash of 1234.50 less payouts of 34.50 gives 1200.00. The 409.97 of card refunds paid out
        // is shown on its own line and does not lower this figure.
        QCOMPARE(f.find<QLabel>("banking_total")->text(), QStringLiteral("R 1,200.00"));
        QVERIFY(f.find<QPushButton>("refresh_totals")->isEnabled());
    }

    void aFailedFirstLoadLeavesTheReportEmpty()
    {
        PageFixture f;
        // Scripted before open(), so it is the very first load that fails and there are no earlier
        // totals to fall back on.
        f.world.repository.totalsError = std::make_exception_ptr(sqlite::Error(10, 10, "disk I/O error"));
        f.open();
        // The absence of the button is the check here, so findChild is used: find() would abort
        // the run.
        QVERIFY(!f.page->findChild<QPushButton*>(QStringLiteral("refresh_totals")));
        // The cashier sees a general sentence, not the text carried by the database error.
        QCOMPARE(f.message(), QStringLiteral("The shift operation could not be completed in the local database."));
    }

    // Each row pairs the typed text with the amount it must be read as. Text that is not a plain
    // non-negative number becomes 0 instead of raising an error.
    void readsAmountsAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("amount");
        QTest::newRow("comma decimals") << "12,50" << "12.5";
        // A comma is taken as the decimal sign, as in the row above, so a grouped amount is not
        // read as 1234.56. It comes out as 0, which cannot be mistaken for a real amount.
        QTest::newRow("grouped thousands") << "1,234.56" << "0";
        QTest::newRow("negative") << "-5" << "0";
        QTest::newRow("blank") << "  " << "0";
        QTest::newRow("padded") << " 7.25 " << "7.25";
        QTest::newRow("words") << "ten" << "0";
    }

    // parseAmount is static, so the rows run without a page or a fixture.
    void readsAmountsAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, amount);
        QCOMPARE(LocalShiftManagementPage::parseAmount(typed), money(amount.toLatin1().constData()));
    }

    // After a refusal the cashier retypes the code alone, so the other fields must survive while
    // the code does not stay on screen.
    void aRefusedPayoutEmptiesOnlyTheCode()
    {
        PageFixture f;
        f.world.repository.payoutError = std::make_exception_ptr(InvalidShiftAuthoriserException());
        f.open();
        f.page->showSection(ShiftSection::payout);
        f.type("payout_amount", QStringLiteral("12,50"));
        f.type("payout_reference", QStringLiteral("INV-9"));
        f.type("payout_supplier", QStringLiteral("Cafe"));
        f.type("payout_authoriser", QStringLiteral("0000"));
        f.click("save_payout");

        // The field held 0000 before the click, so its becoming empty also marks the moment the
        // refusal reached the page. The checks below need no wait of their own.
        QTRY_VERIFY(f.find<QLineEdit>("payout_authoriser")->text().isEmpty());
        // The text stays exactly as typed, comma included, and is not rewritten as 12.5.
        QCOMPARE(f.find<QLineEdit>("payout_amount")->text(), QStringLiteral("12,50"));
        QCOMPARE(f.find<QLineEdit>("payout_reference")->text(), QStringLiteral("INV-9"));
        QCOMPARE(f.message(),
                 QStringLiteral("The authoriser code is invalid or does not have the required level."));
    }

    void aSavedPayoutKeepsTheSupplierAndType()
    {
        PageFixture f;
        f.open();
        f.page->showSection(ShiftSection::payout);
        // Index 1 is the purchase type, as the printed slip confirms below. It differs from the
        // default index 0, so a form that fell back to the default would be noticed.
        f.find<QComboBox>("payout_type")->setCurrentIndex(1);
        f.type("payout_amount", QStringLiteral("12,50"));
        f.type("payout_reference", QStringLiteral("INV-9"));
        f.type("payout_supplier", QStringLiteral("Cafe"));
        f.type("payout_authoriser", QStringLiteral("4321"));
        f.click("save_payout");

        QTRY_COMPARE(f.world.repository.payoutsWritten, 1);
        // Waited for separately, because the form may be cleared some time after the repository
        // has counted the write.
        QTRY_VERIFY(f.find<QLineEdit>("payout_amount")->text().isEmpty());
        QVERIFY(f.find<QLineEdit>("payout_reference")->text().isEmpty());
        QVERIFY(f.find<QLineEdit>("payout_authoriser")->text().isEmpty());
        QCOMPARE(f.find<QLineEdit>("payout_supplier")->text(), QStringLiteral("Cafe"));
        QCOMPARE(f.find<QComboBox>("payout_type")->currentIndex(), 1);
        // The slip carries the parsed amount: 12,50 as typed is 12.5 here.
        QCOMPARE(f.world.printer.payouts.front().payout.amount, money("12.5"));
        QCOMPARE(f.world.printer.payouts.front().payout.type, PayoutType::purchase);
        QCOMPARE(f.message(), QStringLiteral("Payout saved to the local database and marked for synchronisation."));
        // The summary already counts the new payout, without a press of the refresh button.
        QCOMPARE(f.find<QLabel>("payout_summary")->text(), QStringLiteral("1 payout(s) · R 12.50"));

        // Another section and back: the form starts empty, at Expense.
        f.page->showSection(ShiftSection::overview);
        f.page->showSection(ShiftSection::payout);
        QVERIFY(f.find<QLineEdit>("payout_supplier")->text().isEmpty());
        QCOMPARE(f.find<QComboBox>("payout_type")->currentIndex(), 0);
    }

    // Keyboard alone: Enter in the code field saves the payout, as the button does.
    void enterSavesThePayout()
    {
        PageFixture f;
        f.open();
        f.page->showSection(ShiftSection::payout);
        f.type("payout_amount", QStringLiteral("12,50"));
        f.type("payout_reference", QStringLiteral("INV-9"));
        f.type("payout_supplier", QStringLiteral("Cafe"));
        f.type("payout_authoriser", QStringLiteral("4321"));
        // The key goes straight to the code field and the save button is never touched, so the
        // write counted below can come only from the field's own handling of Return.
        QTest::keyClick(f.find<QLineEdit>("payout_authoriser"), Qt::Key_Return);
        QTRY_COMPARE(f.world.repository.payoutsWritten, 1);
        QTRY_VERIFY(f.find<QLineEdit>("payout_amount")->text().isEmpty());
        QCOMPARE(f.world.printer.payouts.front().payout.amount, money("12.5"));
    }

    // Walks the whole path: an authoriser code loads the closed shifts, the single result is
    // selected without a choice by the cashier, and the report compares counted with expected
    // amounts.
    void theOnlyClosedShiftIsSelectedAndReconciled()
    {
        PageFixture f;
        f.world.repository.closedShifts = {ClosedShiftSummary{QStringLiteral("SFTJHB2Z-000040"),
                                                              QDateTime(QDate(2024, 2, 29), QTime(18, 0)),
                                                              money("-5")}};
        // Cash was expected at 80 and counted at 75, a difference of -5. Card was expected and
        // counted at 10, a difference of 0. The two cases give the two colours checked at the end.
        ShiftTotals totals;
        totals.cash = money("80");
        totals.actuals.cash = money("75");
        totals.card = money("10");
        totals.actuals.card = money("10");
        // Starts as a copy of the open shift, so terminal and cashier agree. The new number has to
        // equal the one in the closed list and the one used as the key for paid-out refunds below.
        LocalShift closed = openShift();
        closed.shiftNo = QStringLiteral("SFTJHB2Z-000040");
        closed.endTime = QDateTime(QDate(2024, 2, 29), QTime(18, 0));
        f.world.repository.reconciliation = ShiftReconciliation{closed, totals};
        f.world.paidOut.paidOut[{shiftTerminal().id, closed.shiftNo}] = PaidOutCardRefundTotals{2, money("909.97")};
        f.open();
        f.page->showSection(ShiftSection::reconciliation);
        QVERIFY(f.find<QLabel>("no_closed_shifts")->isVisible());

        f.type("reconciliation_authoriser", QStringLiteral("4321"));
        f.click("load_closed_shifts");
        // The button becomes enabled though nothing was picked in the selector, which shows that
        // the only shift was selected by itself.
        QTRY_VERIFY(f.find<QPushButton>("generate_reconciliation")->isEnabled());
        // The code is wiped from the screen once used, while the repository did receive it, as the
        // next check shows.
        QVERIFY(f.find<QLineEdit>("reconciliation_authoriser")->text().isEmpty());
        QCOMPARE(f.world.repository.lastAuthoriserCode, QStringLiteral("4321"));
        QVERIFY(f.find<QComboBox>("closed_shift_selector")->currentText().startsWith(QStringLiteral("SFTJHB2Z-000040")));

        f.click("generate_reconciliation");
        // The report does not exist until the result arrives. Polling with find() would abort on
        // the first attempt.
        QTRY_VERIFY(f.page->findChild<QWidget*>(QStringLiteral("reconciliation_report")));
        QCOMPARE(f.find<QLabel>("difference_cash")->text(), QStringLiteral("-R 5.00"));
        QCOMPARE(f.find<QLabel>("reconciliation_card_refunds_paid_out")->text(),
                 QStringLiteral("2 refund(s) · R 909.97"));
        // Colours come from the current theme, so the checks hold if its palette changes: a
        // shortage takes the error colour and a zero difference the success colour.
        QVERIFY(f.find<QLabel>("difference_cash")->styleSheet().contains(currentCompanyTheme().scheme.error.name()));
        QVERIFY(f.find<QLabel>("difference_card")->styleSheet().contains(currentCompanyTheme().tokens.success.name()));
    }

    void aConfirmedCloseSendsTheCountedAmountsAndSignsOut()
    {
        PageFixture f;
        f.world.batchCloses = false; // the bank batch fails, the slip prints
        f.world.gateway.slip = ServerShiftSlip{QJsonObject{}, 1};
        f.open();
        f.page->showSection(ShiftSection::close);
        f.type("actual_cash", QStringLiteral("-5"));
        f.type("actual_card", QStringLiteral("40,10"));
        f.click("close_shift");
        // The click above has already returned while the dialog is up, so the confirmation must
        // not run a blocking event loop of its own. Otherwise this line would not be reached until
        // the dialog had closed.
        auto* confirm = f.page->findChild<QPushButton*>(QStringLiteral("confirm_close_shift"));
        QVERIFY(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);

        // The failed bank batch does not hold back the sign-out. Waiting for it also ensures that
        // the request has reached the gateway before its contents are read.
        QTRY_COMPARE(f.world.signOuts, 1);
        QCOMPARE(f.world.gateway.sent->cash, Decimal()); // a negative amount is sent as 0
        QCOMPARE(f.world.gateway.sent->card, money("40.1"));
        QCOMPARE(f.message(), QStringLiteral("The shift was closed, but the bank terminal batch closure could not be "
                                             "confirmed. Check the bank terminal before closing its batch manually."));
        // The progress dialog may outlast the sign-out by a few turns of the event loop, so its
        // removal is waited for.
        QTRY_VERIFY(!f.page->findChild<QDialog*>(QStringLiteral("close_shift_progress")));
    }

    // Cancelling must leave no trace: nothing sent to the gateway, no progress dialog and no
    // sign-out.
    void aCancelledCloseAsksNothing()
    {
        PageFixture f;
        f.open();
        f.page->showSection(ShiftSection::close);
        f.click("close_shift");
        QTest::mouseClick(f.find<QPushButton>("cancel_close_shift"), Qt::LeftButton);
        // A closed dialog may be deleted later or merely hidden, and either counts as gone.
        QTRY_VERIFY(!f.page->findChild<QDialog*>(QStringLiteral("close_shift_confirmation")) ||
                    !f.page->findChild<QDialog*>(QStringLiteral("close_shift_confirmation"))->isVisible());
        QVERIFY(!f.world.gateway.sent);
        QVERIFY(!f.page->findChild<QDialog*>(QStringLiteral("close_shift_progress")));
        QCOMPARE(f.world.signOuts, 0);
    }

    void speaksSpanishInsideEverySection()
    {
        // Installed before the page is built, so the labels are created in Spanish from the start.
        installAppLocalization(QLocale(QStringLiteral("es")));
        PageFixture f;
        f.open();
        QCOMPARE(f.find<QPushButton>("shift_close_chip")->text(), QStringLiteral("Cerrar turno"));
        QCOMPARE(f.find<QPushButton>("refresh_totals")->text(), QStringLiteral("Actualizar totales"));
        f.page->showSection(ShiftSection::payout);
        QCOMPARE(f.find<QPushButton>("save_payout")->text(), QStringLiteral("Guardar pago"));
        // The form is still empty, so the press brings up the validation message, which must be
        // translated as well.
        f.click("save_payout");
        QTRY_COMPARE(f.message(), QStringLiteral("Ingrese un importe mayor que cero, una referencia, un proveedor o "
                                                 "motivo y un código de autorización."));
        installAppLocalization(QLocale(QStringLiteral("en")));
    }

    // Dates carry their month in the screen's language.
    void theStartOfTheShiftIsWrittenInTheScreensLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("started");
        QTest::newRow("English") << "en" << "Mar 1, 2024 08:00";
        QTest::newRow("Spanish") << "es" << "1 mar 2024 08:00";
    }

    void theStartOfTheShiftIsWrittenInTheScreensLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, started);
        installAppLocalization(QLocale(language));
        PageFixture f;
        f.open();
        QString shown = f.find<QLabel>("identity_started")->text();
        // English is put back before the comparison, because a failing QCOMPARE leaves the
        // function at once and later tests would then run in the wrong language.
        installAppLocalization(QLocale(QStringLiteral("en")));
        // Locale data may write the short month with or without a full stop, so stops are removed
        // before comparing: "1 mar. 2024" and "1 mar 2024" both pass.
        QCOMPARE(shown.remove(QLatin1Char('.')), started);
    }

    // Confirming while offline must leave the shift open and the employee signed in, and must
    // still take the progress dialog away.
    void anOfflineCloseKeepsTheEmployeeSignedIn()
    {
        PageFixture f;
        f.world.online = false;
        f.open();
        f.page->showSection(ShiftSection::close);
        f.click("close_shift");
        QTest::mouseClick(f.find<QPushButton>("confirm_close_shift"), Qt::LeftButton);
        // The refusal arrives asynchronously. Once it is shown the attempt has been decided, so
        // the sign-out count below is meaningful.
        QTRY_COMPARE(f.message(), QStringLiteral("Connect to the server and sync all transactions before closing the "
                                                 "shift. The shift is still open."));
        QCOMPARE(f.world.signOuts, 0);
        QTRY_VERIFY(!f.page->findChild<QDialog*>(QStringLiteral("close_shift_progress")));
    }
};

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestShiftManagementPage)
#include "tst_shift_management_page.moc"
