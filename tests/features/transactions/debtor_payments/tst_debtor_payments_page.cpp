// The debtor payments screen driven through its controls, in English and Spanish, over the real
// payment on account against erp-sim, card-terminal-sim for card charges and their refunds, and
// dialogs whose answers the test queues: a payment posted and printed, a refused card payment
// released by a supervisor, and what the dashboard is told meanwhile.

#include "debtor_payments_bench.h"

#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "features/transactions/data/http_debtor_payment_gateway.h"
#include "features/dashboard/signed_in_state.h"
#include "features/dashboard/view/dashboard_page.h"
#include "features/transactions/view/debtor_payment_dialogs.h"
#include "features/transactions/view/debtor_payments_page.h"
#include "l10n/app_translations.h"
#include "money/application/money_hold_watch.h"
#include "support/await.h"
#include "support/held_answer_gate.h"
#include "support/keyboard.h"
#include "support/page_fit.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/focus/page_focus.h"
#include "ui/tasks/guarded_action.h"
#include "ui/widgets/company_top_bar.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/metric_tile.h"
#include "ui/widgets/status_notice.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <deque>
#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

namespace {

// Each override ignores its parent widget and answers at once from what the test set beforehand,
// so no modal window ever blocks the event loop. What is left unset answers with nullopt: no
// release code, no date.
class ScriptedDebtorPaymentDialogs final : public DebtorPaymentDialogs {
public:
    // The bench is held by reference, so it has to outlive this object; init() makes it first and
    // cleanup() destroys it last.
    explicit ScriptedDebtorPaymentDialogs(DebtorPaymentsBench& bench) : bench_(bench) {}

    // Answers for releaseHeld(), taken from the front, one per call. Tests assign the whole queue
    // just before the click that needs it, which also drops anything left over.
    std::deque<std::optional<QString>> releaseCodes;
    // Unlike the release codes this is not used up: each pickDate() call answers with the same day
    // until a test changes it.
    std::optional<QDate> day;
    bool dateFault = false; // set: the date dialog breaks with an error no step expects

    QCoro::Task<std::optional<QList<LocalSalePayment>>> collectPayments(QWidget*, DebtorTenderRequest request) override
    {
        // Tests queue their tenders on the bench before pressing Capture, because the collecting
        // starts with the press. Calling and awaiting in one expression keeps a temporary callable
        // alive until its task has finished.
        co_return co_await bench_.collect()(std::move(request));
    }
    QCoro::Task<std::optional<QDate>> pickDate(QWidget*, QDate, QDate, QDate) override
    {
        // Thrown inside a coroutine, the error is stored in the task and comes out where the page
        // awaits it, not at the call. This is how a fault in the middle of a page step is
        // reproduced.
        if (dateFault) throw std::runtime_error("the date dialog broke");
        co_return day;
    }
    QCoro::Task<std::optional<QString>> releaseHeld(QWidget*, QList<PendingCardEvidence>) override
    {
        // With nothing queued the answer is nullopt rather than an empty string, so the page gets
        // no code at all instead of a blank one.
        if (releaseCodes.empty()) co_return std::nullopt;
        const std::optional<QString> code = releaseCodes.front();
        releaseCodes.pop_front();
        co_return code;
    }

private:
    DebtorPaymentsBench& bench_;
};

// Used both for the start's expected text and again after the configuration has arrived, so the
// two checks in theStartTellsWhatThePageCanDo() cannot drift apart.
QString disabledText()
{
    return QStringLiteral("Debtor payments are disabled until external synchronisation is online.");
}

// Searches the whole tree below the page and also finds hidden controls, so finding one says
// nothing about it being shown; callers check isVisible() themselves. A missing control gives null
// and logs its name, which tells a renamed control from a wrong state.
template <typename T = QWidget> T* find(const QWidget& page, const QString& name)
{
    T* found = page.findChild<T*>(name);
    if (!found) qWarning("no control %s", qPrintable(name));
    return found;
}

} // namespace

// Qt Test runs each private slot as a test, once for each row its _data slot adds, with init() and
// cleanup() around every row. The methods above the slots are helpers and are not run on their
// own. Most tests arrange the bench first and then call showPage(), because the page starts
// reading as soon as it is built and shown.
class TestDebtorPaymentsPage : public QObject {
    Q_OBJECT

    std::unique_ptr<DebtorPaymentsBench> bench_;
    // Declared after the bench and before the page, so that even without cleanup() destruction
    // runs page, dialogs, bench: each object goes before the ones it refers to.
    std::unique_ptr<ScriptedDebtorPaymentDialogs> dialogs_;
    std::unique_ptr<DebtorPaymentsPage> page_;
    // Each value the page passed to its recovery callback, in order: true while it holds money
    // that is not settled, false once it is. Tests look at the last one, which is what a dashboard
    // would be acting on.
    QList<bool> reported_;
    // The dashboard owns this page, so the pointer only watches it and turns null when the
    // dashboard destroys it. page_ stays empty in those tests, which is why they do not use
    // click(), notice() and the other helpers built on page().
    QPointer<DebtorPaymentsPage> shownInDashboard_;

    DebtorPaymentsPage& page() { return *page_; }
    const DebtorPaymentsPageState& state() { return page_->controller().state(); }

    // Shows the page at the given size; unless told not to, waits for its start to end (the
    // synchronisation status known).
    void showPage(QSize size = QSize(1280, 800), bool waitForStart = true)
    {
        // Takes its parts from the bench now, so a scripted status, a changed currency or evidence
        // left in the journal must be in place before this call.
        page_ = std::make_unique<DebtorPaymentsPage>(bench_->parts(), *dialogs_,
                                                     [this](bool pending) { reported_.append(pending); });
        page_->resize(size);
        page_->show();
        // The state begins at notConfigured, and any other value, offline included, means the
        // status was answered. Waiting for online instead would time out in the offline rows.
        if (waitForStart) QTRY_VERIFY_WITH_TIMEOUT(state().onlineState != ExternalSyncState::notConfigured, 20000);
        waitIdle();
    }

    // A card charge of 115.00 for the sample debtor's payment, as a payment on account leaves it in
    // the journal, under ids ending in `number`.
    PendingCardEvidence chargeLeftBehind(int number)
    {
        PendingCardEvidence left;
        left.kind = PendingCardCommandKind::debtorPayment;
        // The last group of the id has ten zeros before the placeholder, so the number must have
        // two digits to make the twelve a UUID needs: 77 gives 000000000077.
        left.commandUuid = QStringLiteral("3f1e2d4c-0000-4000-8000-0000000000%1").arg(number);
        left.terminalTransactionId = QStringLiteral("debtor-card-%1").arg(number);
        left.amount = *Decimal::parse("115");
        left.reference = QStringLiteral("T*** N***");
        // Shift and terminal come from the bench's own command, so the charge belongs to the same
        // terminal that the page and the money hold watch look at.
        left.shiftNo = bench_->flow.command().shift.shiftNo;
        left.terminalId = bench_->flow.command().terminal.id;
        return left;
    }

    // Empty when nothing has the focus and also when the focused widget has no object name.
    QString focused() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

    // Presses Tab until `name` has the focus, checking that each control on the way is on the page
    // and in sight.
    void tabTo(const QString& name)
    {
        // Presses nothing if the control already has the focus, and gives up after 16 presses so
        // that a control left out of the tab order fails the comparison below instead of looping
        // for ever. That comparison then names the control where the walk stopped.
        for (int tabs = 0; tabs < 16 && focused() != name; ++tabs) {
            test::press(page(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(page().isAncestorOf(now), qPrintable(focused() + QStringLiteral(" is not on the page")));
            // In a short window the page has to scroll along with the focus; a control reached by
            // Tab but hidden below the edge would leave a keyboard user typing blind.
            QVERIFY2(inSight(now), qPrintable(focused() + QStringLiteral(" is out of sight")));
        }
        QCOMPARE(focused(), name);
    }

    // Returns at once if the page is not busy, so it covers only work that has already marked the
    // page busy. Where a key press may start the work later, the tests first wait for a sign of
    // it, such as the pending command.
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!state().busy, 20000); }

    void click(const QString& name)
    {
        auto* button = find<QPushButton>(page(), name);
        QVERIFY(button);
        // Checked before the click because a disabled button swallows it silently, and the test
        // would then fail later at a check that has nothing to do with the cause.
        QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name + QStringLiteral(" is not available")));
        QTest::mouseClick(button, Qt::LeftButton);
        waitIdle();
    }

    // What a cashier could press right now: a hidden button and a disabled one both count as not
    // available, and so does a missing one.
    bool available(const QString& name)
    {
        auto* button = find<QPushButton>(page(), name);
        return button && button->isVisible() && button->isEnabled();
    }

    QString notice(const QString& name)
    {
        auto* shown = find<StatusNotice>(page(), name);
        // A hidden notice reads as an empty string even if it still holds old text, so comparing
        // with QString() checks that nothing is shown.
        return shown && shown->isVisible() ? shown->message() : QString();
    }

    // Reads the text whether or not the button is visible, unlike notice(); a test that cares
    // about visibility checks it separately.
    QString caption(const QString& name)
    {
        auto* button = find<QPushButton>(page(), name);
        return button ? button->text() : QString();
    }

    void type(const QString& name, const QString& text)
    {
        auto* field = find<QLineEdit>(page(), name);
        QVERIFY(field && field->isEnabled());
        // Selecting first makes the typed text replace what is there. The rate field, for example,
        // may already hold the default rate, and typing 0 into 18.25 without this would only add
        // to it.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Searches, taps Nkosi's row, ticks the sale and types the supervisor's code.
    void chooseTheSale()
    {
        type(QStringLiteral("debtor_search_field"), QStringLiteral("Nkosi"));
        QTest::keyClick(find<QLineEdit>(page(), QStringLiteral("debtor_search_field")), Qt::Key_Return);
        waitIdle();
        auto* table = find<DataTable>(page(), QStringLiteral("debtor_results"));
        QLabel* cell = nullptr;
        // The row is found by the customer number and not by its position, so the tap lands on the
        // right debtor whatever the order of the results.
        for (QLabel* label : table->findChildren<QLabel*>(QStringLiteral("operations_table_cell")))
            if (label->text() == QLatin1String("D000301")) cell = label;
        QVERIFY2(cell, "Nkosi's row is not shown with his customer number");
        QTest::mouseClick(cell, Qt::LeftButton);
        waitIdle();
        QVERIFY(state().selected);
        auto* tick = find<QCheckBox>(page(), QStringLiteral("debtor_invoice_%1").arg(bench_->flow.saleHeaderId));
        QVERIFY(tick && tick->isEnabled());
        // A debtor is selected but no invoice is ticked yet, and Capture must not be on offer for
        // an empty payment.
        QVERIFY(!available(QStringLiteral("debtor_capture")));
        // Clicks 8 pixels from the left edge, at half height, where the box is drawn. The default
        // is the middle of the widget, which in a wide checkbox can lie beyond its text, where a
        // click does not toggle it.
        QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(8, tick->height() / 2));
        QVERIFY(tick->isChecked());
        // Only the ticked sale counts. Tests that add a second ERP invoice of 64.9 still expect
        // 115.00 here, because that one stays unticked.
        QCOMPARE(find<MetricTile>(page(), QStringLiteral("debtor_selected_total"))->value(),
                 QStringLiteral("R 115.00"));
        // Stops just short of Capture, so each test can still queue its tenders or change the rate
        // before pressing it.
        type(QStringLiteral("debtor_code_field"), QStringLiteral("4826"));
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral(
            "valtora_pos.api.warning=false\nvaltora_pos.returns.*=false\nvaltora_pos.debtor_payments.*=false"));
    }

    // Runs before every data row, so no row sees the journal, the ERP or the queued answers of
    // another. The page is not built here, because most tests have to prepare the bench first.
    void init()
    {
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
        bench_ = std::make_unique<DebtorPaymentsBench>();
        dialogs_ = std::make_unique<ScriptedDebtorPaymentDialogs>(*bench_);
        reported_.clear();
    }

    void cleanup()
    {
        // The page goes first because it uses both the dialogs and the bench, and the dialogs hold
        // a reference to the bench.
        page_.reset();
        dialogs_.reset();
        bench_.reset();
        // Runs after a failed test too, so a row that stopped half way in Spanish does not leave
        // that language to the next one.
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // In the room the dashboard leaves it, with results, a debtor and a ticked invoice, nothing
    // scrolls sideways and no text is cut.
    void fitsTheWindow_data()
    {
        // The rows carry the columns "window" and "language", which the test fetches under exactly
        // those names.
        addWindowAndLanguageRows();
    }

    void fitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QLocale, language);
        // Set before the page is built, so that its captions, and with them the widths being
        // measured, are in this language from the start.
        installAppLocalization(language);
        // A second open invoice makes the list longer than one row and brings an invoice number of
        // 17 characters into the layout.
        bench_->addErpInvoice(9002, QStringLiteral("INVJHB1Z000000010"), 64.9);
        showPage(pageRoomIn(window));
        chooseTheSale();
        // Ticking the sale changes the totals and may change the layout; the pending events are
        // handled first so that final sizes are measured.
        QCoreApplication::processEvents();
        const QStringList misfits = test::misfits(page());
        // All misfits are printed together, one to a line, so a single run shows every control
        // that does not fit in this window and language.
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    // Search, pick the debtor, tick an invoice, capture and post the payment and back to the
    // search, from the keyboard alone, in a short window.
    void aPaymentFromTheKeyboardAlone()
    {
        installKeyboardActivation(*qApp);
        showPage(pageRoomIn(QSize(800, 600)));
        page().activateWindow();
        // Widgets get the keyboard focus only in the active window; without this wait
        // focusWidget() could still be null and the focus checks would depend on timing.
        QVERIFY(QTest::qWaitForWindowActive(&page()));
        QTRY_COMPARE(focused(), QStringLiteral("debtor_search_field"));
        test::type(page(), QStringLiteral("Nkosi"));
        test::press(page(), Qt::Key_Return);
        waitIdle();
        QVERIFY(!state().results.isEmpty());
        auto* results = find<DataTable>(page(), QStringLiteral("debtor_results"));
        // The focus belongs to the inner table, not to the DataTable around it, since the inner
        // one takes the keys. With row 0 already current, the next Return picks the debtor without
        // an arrow key.
        QTRY_COMPARE(QApplication::focusWidget(), results->table());
        QCOMPARE(results->currentRow(), 0);
        test::press(page(), Qt::Key_Return);
        waitIdle();
        QVERIFY(state().selected);
        const QString tick = QStringLiteral("debtor_invoice_%1").arg(bench_->flow.saleHeaderId);
        // Choosing the debtor moves the focus straight to the first invoice, so that Space can
        // tick it without a walk through the page.
        QTRY_COMPARE(focused(), tick);
        test::press(page(), Qt::Key_Space);
        QVERIFY(find<QCheckBox>(page(), tick)->isChecked());
        tabTo(QStringLiteral("debtor_code_field"));
        test::type(page(), QStringLiteral("4826"));
        tabTo(QStringLiteral("debtor_capture"));
        // Queued before Return is pressed, since the press starts the collecting at once.
        bench_->tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::cash(), "115", false}});
        test::press(page(), Qt::Key_Return); // the focused button is pressed as a click would
        // A key press, unlike click(), does not wait. Seeing the pending command first proves that
        // the capture took place; waitIdle() alone could pass before it had begun.
        QTRY_VERIFY(state().pendingCommand);
        waitIdle();
        // Capture disappears once the money is taken, so the focus has to move on to Post;
        // otherwise the next Return would reach no button.
        QTRY_COMPARE(focused(), QStringLiteral("debtor_post"));
        test::press(page(), Qt::Key_Return);
        QTRY_COMPARE(notice(QStringLiteral("debtor_notice")),
                     QStringLiteral("The debtor payment was allocated successfully."));
        waitIdle();
        QTRY_COMPARE(focused(), QStringLiteral("debtor_search_field"));
        // The search field is at the other end of a page that is scrolled down in this short
        // window, so having the focus is not enough: the page must scroll back to it as well.
        QTRY_VERIFY(inSight(QApplication::focusWidget()));
    }

    // Tab walks the payment card top to bottom: the invoice ticks, the rate, the code, then Capture,
    // and only then the history below it.
    void tabFollowsThePaymentCardTopToBottom()
    {
        bench_->addErpInvoice(9002, QStringLiteral("INVJHB1Z000000010"), 64.9);
        showPage(pageRoomIn(QSize(800, 600)));
        page().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page()));
        chooseTheSale();
        const QString tick = QStringLiteral("debtor_invoice_%1").arg(bench_->flow.saleHeaderId);
        find<QCheckBox>(page(), tick)->setFocus(Qt::TabFocusReason);
        QCOMPARE(focused(), tick);
        QStringList walked{tick};
        // Walks until the first control of the history, or 20 presses at most, and notes each name
        // on the way. Controls without a name are skipped because the order below cannot refer to
        // them.
        for (int tabs = 0; tabs < 20 && focused() != QLatin1String("debtor_refresh_invoices"); ++tabs) {
            test::press(page(), Qt::Key_Tab);
            if (!focused().isEmpty()) walked.append(focused());
        }
        const QStringList order{QStringLiteral("debtor_invoice_9002"), QStringLiteral("debtor_rate_field"),
                                QStringLiteral("debtor_code_field"), QStringLiteral("debtor_capture"),
                                QStringLiteral("debtor_refresh_invoices")};
        // Position 0 is the tick the walk started from. Each name must come after the one before
        // it, for example at 1, 2, 3, 4 and 5; other controls may stand between them. A name never
        // reached has position -1 and fails the same check.
        qsizetype last = 0;
        for (const QString& name : order) {
            const qsizetype at = walked.indexOf(name);
            QVERIFY2(at > last, qPrintable(name + QStringLiteral(" out of order in: ") + walked.join(QLatin1String(", "))));
            last = at;
        }
    }

    void aSearchThatFindsNothingKeepsTheSearchField()
    {
        showPage(pageRoomIn(QSize(700, 900)));
        page().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page()));
        QTRY_COMPARE(focused(), QStringLiteral("debtor_search_field"));
        test::type(page(), QStringLiteral("Nobody"));
        test::press(page(), Qt::Key_Return);
        waitIdle();
        QVERIFY(state().results.isEmpty());
        auto* field = find<QLineEdit>(page(), QStringLiteral("debtor_search_field"));
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // The whole text is selected, so the cashier's next key replaces the failed search instead
        // of adding to it.
        QCOMPARE(field->selectedText(), QStringLiteral("Nobody"));
    }

    void aCardPaymentIsPostedAndPrinted()
    {
        showPage();
        QVERIFY(find<QWidget>(page(), QStringLiteral("debtor_empty_state"))->isVisible());
        QCOMPARE(caption(QStringLiteral("debtor_online_chip")), QStringLiteral("Online"));
        chooseTheSale();
        // The tender is queued as a card payment of 115, the full amount of the ticked sale.
        bench_->tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::card(), "115", true}});
        click(QStringLiteral("debtor_capture"));
        // After the capture the customer's money is held: Capture gives way to the list of
        // captured tenders and the code is locked, so the same payment can be neither collected
        // twice nor changed before it is posted.
        QVERIFY(!find<QWidget>(page(), QStringLiteral("debtor_capture"))->isVisible());
        QCOMPARE(page().findChildren<QWidget*>(QStringLiteral("debtor_captured_tender")).size(), 1);
        QVERIFY(!find<QLineEdit>(page(), QStringLiteral("debtor_code_field"))->isEnabled());
        QCOMPARE(caption(QStringLiteral("debtor_post")), QStringLiteral("Post debtor payment"));
        // The dashboard is told at the capture, not at the post, because from here on leaving the
        // page would leave a charged card behind.
        QCOMPARE(reported_.last(), true);

        click(QStringLiteral("debtor_post"));
        QCOMPARE(notice(QStringLiteral("debtor_notice")),
                 QStringLiteral("The debtor payment was allocated successfully."));
        // The number can be dereferenced because the ERP gives one here; the case without it has
        // its own test below.
        QCOMPARE(caption(QStringLiteral("debtor_payment_number")), *state().outcome->receipt.paymentNumber);
        QVERIFY(!find<QWidget>(page(), QStringLiteral("debtor_retry_local"))->isVisible());
        // Posting prints the receipt by itself, once, before anyone presses the print button.
        QCOMPARE(bench_->printer.printed.size(), 1);
        // The supervisor's code is cleared with the payment, so it cannot authorise the next one
        // unseen.
        QVERIFY(find<QLineEdit>(page(), QStringLiteral("debtor_code_field"))->text().isEmpty());
        QCOMPARE(page().findChildren<QWidget*>(QStringLiteral("debtor_history_entry")).size(), 1);
        QCOMPARE(reported_.last(), false);

        click(QStringLiteral("debtor_print_receipt"));
        QCOMPARE(bench_->printer.printed.size(), 2);
        // The second print is marked as a copy, which tells it from the receipt printed by the
        // posting.
        QVERIFY(bench_->printer.printed.last().isCopy);
    }

    // After the payment the search result shows the balance the ERP now holds for the debtor.
    void theResultShowsTheBalanceAfterThePayment()
    {
        showPage();
        chooseTheSale();
        // Collects the cells that begin with "R ", which are the amounts. Comparing the whole list
        // also checks that there is exactly one, so an extra result row or a second amount would
        // fail.
        const auto shownBalances = [this] {
            QStringList texts;
            auto* table = find<DataTable>(page(), QStringLiteral("debtor_results"));
            for (QLabel* label : table->findChildren<QLabel*>(QStringLiteral("operations_table_cell")))
                if (label->text().startsWith(QLatin1String("R "))) texts.append(label->text());
            return texts;
        };
        // Taken by value before the payment, because the page replaces its results afterwards and
        // the expected balance is this one less 115.
        const Decimal before = state().results.front().balance;
        QCOMPARE(shownBalances(), QStringList{DebtorPaymentsPage::screenMoney(before)});
        bench_->tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::cash(), "115", false}});
        click(QStringLiteral("debtor_capture"));
        click(QStringLiteral("debtor_post"));
        QVERIFY(state().outcome);
        const Decimal after = before - *Decimal::parse("115");
        // Retried because the new balance may reach the table only after the page has stopped
        // being busy.
        QTRY_COMPARE(shownBalances(), QStringList{DebtorPaymentsPage::screenMoney(after)});
    }

    void aRefusedCardPaymentIsReleased_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("retry");
        // The text ends where the ERP's own words begin, so the test compares only the start of
        // what is shown.
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringLiteral("ERP rejected the payment. Captured payments are retained; do not "
                                                   "collect them again.\nERP response: ")
                                 << QStringLiteral("Retry payment submission");
        QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain)
                                 << QStringLiteral("ERP rechazó el pago. Los pagos capturados se conservan; no los "
                                                   "cobre de nuevo.\nRespuesta de ERP: ")
                                 << QStringLiteral("Reintentar envío del pago");
    }

    void aRefusedCardPaymentIsReleased()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, refusal);
        QFETCH(QString, retry);
        installAppLocalization(locale);
        showPage();
        chooseTheSale();
        bench_->tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::card(), "115", true}});
        click(QStringLiteral("debtor_capture"));
        // Comes after the capture and before the post: the card is charged already when the ERP
        // finds the invoice settled and refuses. Settled any earlier, the sale could not have been
        // ticked.
        bench_->settleSaleElsewhere();
        click(QStringLiteral("debtor_post"));

        const QString shown = notice(QStringLiteral("debtor_failure"));
        QVERIFY2(shown.startsWith(refusal), qPrintable(shown));
        // After a refusal both ways out are open: send the same payment again, or have it
        // released. The button's caption changes so that it does not read like a new payment.
        QCOMPARE(caption(QStringLiteral("debtor_post")), retry);
        QVERIFY(available(QStringLiteral("debtor_post")));
        QVERIFY(available(QStringLiteral("debtor_release")));
        QVERIFY(find<QLabel>(page(), QStringLiteral("debtor_held_details"))
                    ->text()
                    .contains(QStringLiteral("debtor-card-1")));
        // A refusal does not end the hold, since the customer's card is still charged.
        QCOMPARE(reported_.last(), true);

        // The code the release dialog will answer with. Without it the dialog gives nullopt and
        // nothing is released.
        dialogs_->releaseCodes = {QStringLiteral("4826")};
        click(QStringLiteral("debtor_release"));
        // One charge, one refund. Only then is the evidence gone, Capture back in place and the
        // dashboard let go.
        QCOMPARE(bench_->cardRefunds().size(), 1);
        QVERIFY(bench_->kept().isEmpty());
        QVERIFY(!find<QWidget>(page(), QStringLiteral("debtor_release"))->isVisible());
        QVERIFY(find<QWidget>(page(), QStringLiteral("debtor_capture"))->isVisible());
        QCOMPARE(reported_.last(), false);
    }

    // The page starts as the terminal is: the default currency's rate in place, or why payments
    // cannot be taken (offline, or a configuration the terminal lacks) in the active language.
    void theStartTellsWhatThePageCanDo_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("failure");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale spanish(QLocale::Spanish, QLocale::Spain);
        const QString disabled = disabledText();
        const QString missing = QStringLiteral("This terminal is missing required sales or currency configuration.");
        QTest::newRow("online") << english << false << true << QString();
        QTest::newRow("offline") << english << true << true << disabled;
        QTest::newRow("offline, Spanish")
            << spanish << true << true
            << QStringLiteral("Los pagos de deudores están deshabilitados sin sincronización en línea.");
        QTest::newRow("no configuration") << english << false << false << missing;
        QTest::newRow("no configuration, Spanish")
            << spanish << false << false << QStringLiteral("Falta configuración de ventas o moneda en este terminal.");
        // Both reasons apply in this row and the missing configuration is the one told. The
        // offline text takes its place once the configuration has arrived.
        QTest::newRow("no configuration, offline") << english << true << false << missing; // English only
    }

    void theStartTellsWhatThePageCanDo()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, offline);
        QFETCH(bool, configured);
        QFETCH(QString, failure);
        installAppLocalization(locale);
        bench_->flow.f.wire.erp.debtorPayments().setDefaultCurrency(4, QStringLiteral("USD"), 18.25);
        if (offline) bench_->flow.status.state = ExternalSyncState::offline;
        // A reference into the bench's repository, so resetting it changes what the page will
        // read. The copy below is made before the reset because it is needed later to put the
        // configuration back.
        std::optional<TerminalSalesConfiguration>& answered = configurationOf(*bench_->repository);
        const std::optional<TerminalSalesConfiguration> configuration = answered;
        if (!configured) answered.reset();
        showPage();
        QCOMPARE(notice(QStringLiteral("debtor_failure")), failure);
        // The currency depends on being online, not on the sales configuration: the row "no
        // configuration" still shows USD at 18.25 although payments cannot be taken.
        const bool withCurrency = !offline;
        QCOMPARE(state().currency.has_value(), withCurrency);
        QCOMPARE(find<QLineEdit>(page(), QStringLiteral("debtor_rate_field"))->text(),
                 withCurrency ? QStringLiteral("18.25") : QString());
        if (withCurrency) QCOMPARE(caption(QStringLiteral("debtor_currency")), QStringLiteral("USD"));
        if (!configured) {
            // Synchronisation brings the configuration: shown again, the page takes it and the
            // text goes (what still holds, offline, stays told).
            answered = configuration;
            // Showing the page again is what makes it read the configuration anew; changing the
            // repository alone would not reach a page that is already open.
            page().hide();
            page().show();
            QTRY_VERIFY_WITH_TIMEOUT(state().configuration.has_value(), 20000);
            // Only the reason that has been settled disappears. In the row that is offline as
            // well, the notice changes to the offline text instead of going empty.
            QCOMPARE(notice(QStringLiteral("debtor_failure")), offline ? disabledText() : QString());
        }
        if (offline) {
            // The ERP answers a search again: the page no longer says it is disabled.
            bench_->flow.status.state = ExternalSyncState::online;
            type(QStringLiteral("debtor_search_field"), QStringLiteral("Nkosi"));
            click(QStringLiteral("debtor_search"));
            // A search that gets its answer proves the ERP can be reached, and that clears the
            // offline text without a restart of the page.
            QCOMPARE(state().results.size(), 1);
            QCOMPARE(notice(QStringLiteral("debtor_failure")), QString());
        }
    }

    // Nothing holds the cashier while the start waits for the synchronisation status.
    void theSearchIsOpenWhileTheStartWaits()
    {
        // Keeps the status answer back until open() is called, so the test decides how long the
        // start waits and needs no timers.
        HeldAnswerGate held;
        ScriptedStatus status;
        status.gate = &held;
        // Set before showPage(), which hands the page its parts. The gate and the status are
        // locals of this test, so the page must not outlive them.
        bench_->screenStatus = &status;
        showPage(QSize(1280, 800), false);
        QCOMPARE(state().onlineState, ExternalSyncState::notConfigured);
        QVERIFY(available(QStringLiteral("debtor_search")));
        type(QStringLiteral("debtor_search_field"), QStringLiteral("Nkosi"));
        // click() also waits for the page to be idle, so passing it here shows that a waiting
        // start does not count as busy.
        click(QStringLiteral("debtor_search"));
        QCOMPARE(state().results.size(), 1);
        held.open();
        QTRY_COMPARE_WITH_TIMEOUT(caption(QStringLiteral("debtor_online_chip")), QStringLiteral("Online"), 20000);
        // The default currency follows the status, so the test waits for it too and does not end
        // the page in the middle of its start.
        QTRY_VERIFY_WITH_TIMEOUT(state().currency.has_value(), 20000);
        page_.reset(); // before the status it was given
    }

    // A receipt the ERP gave no number is kept under the terminal's own: the cashier is told which.
    void aPaymentTheErpGaveNoNumberNamesTheNumberItIsKeptAs_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("allocated");
        QTest::addColumn<QString>("keptAs");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringLiteral("The debtor payment was allocated successfully.")
                                 << QStringLiteral("ERP gave the payment no number: it is kept as %1.");
        QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain)
                                 << QStringLiteral("El pago deudor se asignó correctamente.")
                                 << QStringLiteral("ERP no dio número al pago: se conserva como %1.");
    }

    void aPaymentTheErpGaveNoNumberNamesTheNumberItIsKeptAs()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, allocated);
        QFETCH(QString, keptAs);
        installAppLocalization(locale);
        showPage();
        chooseTheSale();
        bench_->tenders.push_back(QList<ScriptedTender>{{DebtorPaymentsBench::cash(), "115", false}});
        click(QStringLiteral("debtor_capture"));
        // Applies to the next receipt only, so it is set after the capture and right before the
        // post it is meant for.
        bench_->flow.f.wire.erp.debtorPayments().scriptNextReceipt(erpsim::ErpSimReceiptQuirk::withoutPaymentNumber);
        click(QStringLiteral("debtor_post"));
        QVERIFY(state().outcome && !state().outcome->receipt.paymentNumber);
        // With no number from the ERP, number() falls back to the terminal's own, which starts
        // with DP- and the customer number, here DP-D000301-.
        const QString number = state().outcome->receipt.number();
        QVERIFY2(number.startsWith(QLatin1String("DP-D000301-")), qPrintable(number));
        // Two lines in one notice: first that the payment was allocated, then the number to look
        // for. The first line is the same as for a payment that did get a number, because this one
        // succeeded as well.
        QCOMPARE(notice(QStringLiteral("debtor_notice")), allocated + QLatin1Char('\n') + keptAs.arg(number));
    }

    void spanishCaptions()
    {
        installAppLocalization(QLocale(QLocale::Spanish, QLocale::Spain));
        showPage();
        chooseTheSale();
        QCOMPARE(caption(QStringLiteral("debtor_capture")), QStringLiteral("Capturar pagos"));
        QCOMPARE(caption(QStringLiteral("debtor_online_chip")), QStringLiteral("En línea"));
        QCOMPARE(find<QLineEdit>(page(), QStringLiteral("debtor_code_field"))->placeholderText(),
                 QStringLiteral("Código de autorización del pago"));
        // Zero is the edge of the rule that a rate must be above zero. Capture stays enabled with
        // it, since click() insists on that, so the rate is judged when the button is pressed.
        type(QStringLiteral("debtor_rate_field"), QStringLiteral("0"));
        click(QStringLiteral("debtor_capture"));
        QCOMPARE(notice(QStringLiteral("debtor_failure")),
                 QStringLiteral("Introduzca un tipo de cambio válido mayor que cero."));
    }

    // A card approval a refused payment left before a restart: the section, kept from the start,
    // holds the dashboard (sign-out refused, Shift management leads to it) until a supervisor
    // releases it, the charge refunded on the card terminal first.
    void aCardApprovalLeftBehindHoldsTheDashboardUntilReleased()
    {
        const PendingCardEvidence left = chargeLeftBehind(77);
        // Written before the dashboard exists, so it is found the way a restarted till would find
        // it and not through anything the page did in this run.
        bench_->evidence.leave(left, MoneyCommandState::refused);

        DashboardServices services;
        // Builds the page the dashboard's way: the dashboard owns it, and its recovery reports go
        // to the dashboard instead of reported_.
        services.pages[DashboardSection::debtorPayments] = [this](const DashboardPageContext& context) -> QWidget* {
            auto* page = new DebtorPaymentsPage(bench_->parts(), *dialogs_, context.reportRecovery);
            shownInDashboard_ = page;
            return page;
        };
        // Has the page built with the dashboard instead of at the first visit. Otherwise nobody
        // would have opened the section yet and its held money would be noticed too late.
        services.keptFromStart = {DashboardSection::debtorPayments};
        services.followMoneyHold = [this](QObject* context, std::function<void(MoneyHold)> report) {
            // Watches the journal for this terminal only; chargeLeftBehind() uses the same
            // terminal id, so the hold is seen.
            followMoneyHold(bench_->watched, bench_->flow.command().terminal.id, context, std::move(report));
        };
        // A local of the test, so it and its page are gone before cleanup() destroys the dialogs
        // and the bench they use.
        DashboardPage dashboard(signedInDashboardState(QStringLiteral("thandi"), true, true, true),
                                std::move(services));
        dashboard.resize(1280, 800);
        dashboard.show();
        QTRY_VERIFY_WITH_TIMEOUT(dashboard.state().debtorRecoveryPending, 20000);
        auto* signOut = dashboard.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(!signOut->isEnabled());
        dashboard.select(DashboardSection::shiftManagement);
        // Shift management was asked for, but the debtor payments are what opens: while card money
        // is held, the cashier is led to where it can be settled.
        QCOMPARE(dashboard.state().selectedSection, DashboardSection::debtorPayments);
        QVERIFY(shownInDashboard_ && shownInDashboard_->isVisible());
        auto* release = shownInDashboard_->findChild<QPushButton*>(QStringLiteral("debtor_release"));
        QVERIFY(release && release->isVisible() && release->isEnabled());
        // No new payment may start while an earlier charge is unsettled.
        QVERIFY(!shownInDashboard_->controller().state().mayCapture());

        dialogs_->releaseCodes = {QStringLiteral("4826")};
        QTest::mouseClick(release, Qt::LeftButton);
        // Waits on the dashboard's state, not the page's, because the point is that the release
        // reaches the dashboard.
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard.state().debtorRecoveryPending, 20000);
        QCOMPARE(bench_->cardRefunds(), QStringList{QStringLiteral("115.00")});
        QVERIFY(bench_->kept().isEmpty());
        QVERIFY(signOut->isEnabled());
    }

    // After a restart, a payment whose answer was lost or that the ERP took may be booked: the page
    // never calls it unrecorded or refused, and offers no release of its card money.
    void aPaymentTheErpMayHoldIsNeverCalledUnrecorded_data()
    {
        // The enum travels as an int, so the data table needs no registered type for it; the test
        // casts it back.
        QTest::addColumn<int>("left");
        QTest::newRow("answer lost") << int(MoneyCommandState::outcomeUnknown);
        QTest::newRow("sent") << int(MoneyCommandState::sent);
        QTest::newRow("accepted") << int(MoneyCommandState::accepted);
    }

    void aPaymentTheErpMayHoldIsNeverCalledUnrecorded()
    {
        QFETCH(int, left);
        const PendingCardEvidence kept = chargeLeftBehind(78);
        bench_->evidence.leave(kept, MoneyCommandState(left));
        // Opens the journal's files anew, so the page reads what was stored and not what was still
        // in memory.
        bench_->evidence.reopen();

        showPage();
        QCOMPARE(reported_.last(), true);
        const QString said = notice(QStringLiteral("debtor_pending_notice"));
        QVERIFY2(!said.isEmpty(), "the payment left behind is not shown");
        QVERIFY2(find<StatusNotice>(page(), QStringLiteral("debtor_pending_notice"))->kind() == StatusNoticeKind::warning,
                 "held money is not shown as a warning");
        // These phrases would tell a cashier that the money can be collected again. For a payment
        // the ERP may have booked, that could charge the customer twice.
        for (const QLatin1StringView wrong : {QLatin1StringView("did not record"), QLatin1StringView("not recorded"),
                                               QLatin1StringView("refused or never received")})
            QVERIFY2(!said.contains(wrong, Qt::CaseInsensitive), qPrintable(said));
        // Releasing would refund a card whose payment may stand in the ERP, leaving the debtor's
        // account credited for money that was given back.
        QVERIFY(!available(QStringLiteral("debtor_release")));
        QVERIFY(bench_->cardRefunds().isEmpty());
    }

    // A journal row that cannot be read is kept and shown as held money to check, beside the charge
    // that can, and holds the dashboard.
    void anUnreadableJournalRowIsShownAsMoneyToCheck()
    {
        const PendingCardEvidence left = chargeLeftBehind(77);
        bench_->evidence.leave(left, MoneyCommandState::refused);
        PendingCardEvidence garbled = left;
        // A second charge with its own ids, since reusing those of the first would collide with it
        // in the journal.
        garbled.commandUuid = QStringLiteral("3f1e2d4c-0000-4000-8000-000000000078");
        garbled.terminalTransactionId = QStringLiteral("debtor-card-78");
        bench_->evidence.leave(garbled, MoneyCommandState::refused);
        // The row is first written properly and then spoiled with SQL, because the amount is a
        // Decimal in the code and cannot be given as text that does not parse.
        await(bench_->evidence.database().query(
            "UPDATE card_operation_entries SET amount = 'garbled' WHERE terminal_transaction_id = 'debtor-card-78'"));

        DashboardServices services;
        services.pages[DashboardSection::debtorPayments] = [this](const DashboardPageContext& context) -> QWidget* {
            auto* page = new DebtorPaymentsPage(bench_->parts(), *dialogs_, context.reportRecovery);
            shownInDashboard_ = page;
            return page;
        };
        services.keptFromStart = {DashboardSection::debtorPayments};
        services.followMoneyHold = [this](QObject* context, std::function<void(MoneyHold)> report) {
            followMoneyHold(bench_->watched, bench_->flow.command().terminal.id, context, std::move(report));
        };
        DashboardPage dashboard(signedInDashboardState(QStringLiteral("thandi"), true, true, true),
                                std::move(services));
        dashboard.resize(1280, 800);
        dashboard.show();
        QTRY_VERIFY_WITH_TIMEOUT(dashboard.state().debtorRecoveryPending, 20000);
        auto* signOut = dashboard.topBar()->findChild<QPushButton*>(QStringLiteral("app_top_bar_sign_out"));
        QVERIFY(!signOut->isEnabled());
        dashboard.select(DashboardSection::debtorPayments);
        QVERIFY(shownInDashboard_ && shownInDashboard_->isVisible());
        auto* details = shownInDashboard_->findChild<QLabel*>(QStringLiteral("debtor_held_details"));
        QVERIFY(details && details->isVisible());
        QVERIFY2(details->text().contains(QStringLiteral("debtor-card-77")), qPrintable(details->text()));
        // The message names the operation, so a supervisor knows which entry to look up on the
        // card terminal. The amount is exactly what cannot be read, so it is not relied on.
        QVERIFY2(details->text().contains(QStringLiteral("Card operation debtor-card-78 cannot be read: check the card "
                                                         "terminal's own journal")),
                 qPrintable(details->text()));
        auto* pending = shownInDashboard_->findChild<StatusNotice*>(QStringLiteral("debtor_pending_notice"));
        QVERIFY(pending && pending->isVisible());
        QVERIFY2(pending->message().contains(QStringLiteral("cannot be read")), qPrintable(pending->message()));
        // One unreadable row is enough to stop new payments, and nothing is refunded on its
        // account.
        QVERIFY(!shownInDashboard_->controller().state().mayCapture());
        QVERIFY(bench_->cardRefunds().isEmpty());
    }

    // A charge whose answer the card terminal cannot give stays held for a supervisor, who checks the
    // terminal's own journal and says which it was: approved, it is held as any charge (released by
    // refunding it); declined, it took no money and its command, which the ERP never had, ends.
    void aSupervisorSaysWhatTheTerminalsJournalShows_data()
    {
        QTest::addColumn<bool>("approved");
        QTest::newRow("approved") << true;
        QTest::newRow("declined") << false;
    }

    void aSupervisorSaysWhatTheTerminalsJournalShows()
    {
        QFETCH(bool, approved);
        MoneyCommand command;
        command.kind = MoneyCommandKind::debtorPayment;
        command.key = QStringLiteral("3f1e2d4c-0000-4000-8000-000000000091");
        command.terminalId = bench_->flow.command().terminal.id;
        command.shiftNo = bench_->flow.command().shift.shiftNo;
        command.reference = QStringLiteral("T*** N***");
        command.state = MoneyCommandState::cardOperations;
        // The command is stored first because the card operation refers to it by its key.
        await(bench_->evidence.journal().prepare(command));
        CardOperation charge;
        charge.terminalTransactionId = QStringLiteral("debtor-card-91");
        charge.commandKey = command.key;
        charge.kind = CardOperationKind::purchase;
        charge.amount = *Decimal::parse("115");
        await(bench_->evidence.journal().writeCardOperation(charge));
        // The charge is written first and then moved to this state, the one in which the page
        // offers the two buttons for what the terminal's journal shows.
        await(bench_->evidence.journal().setCardOperationState(charge.terminalTransactionId,
                                                               CardOperationState::heldForSupervisor, QString()));
        showPage();
        QTRY_VERIFY_WITH_TIMEOUT(!state().heldEvidence.isEmpty(), 20000);
        const QString word = approved ? QStringLiteral("debtor_held_terminal_approved")
                                      : QStringLiteral("debtor_held_terminal_declined");
        auto* button = page_->findChild<QPushButton*>(word);
        QVERIFY(button && button->isVisible() && button->isEnabled());

        // The terminal is asked once more and still cannot say: the supervisor's word stands.
        bench_->terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        // This step uses the supervisor code dialog directly and not the scripted dialogs, so
        // releaseCodes would have no effect.
        SupervisorCodeDialog::setNextAnswer(QStringLiteral("4826"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!state().busy, 20000);
        QCOMPARE(await(bench_->evidence.journal().cardOperation(charge.terminalTransactionId))->state,
                 approved ? CardOperationState::approved : CardOperationState::declined);
        QVERIFY(!button->isVisible());
        if (approved) {
            QCOMPARE(state().heldEvidence.size(), 1);
            // The charge stays held but is no longer in doubt, and only that opens the release.
            // Saying "approved" does not refund anything itself.
            QVERIFY(!state().heldEvidence.first().unsettled);
            QVERIFY(state().mayRelease());
        } else {
            QVERIFY(state().heldEvidence.isEmpty());
            // A declined charge took no money, so nothing is left to hold and the command is
            // closed as released.
            QCOMPARE(bench_->evidence.stored(command.key)->state, MoneyCommandState::released);
        }
        QVERIFY(bench_->cardRefunds().isEmpty());
    }

    // A payment on account left in the journal when the till stopped, in each state it can be left
    // in, is shown after the restart with what it is (the customer, the invoice, the amount and the
    // tenders) and the one action its text names, and is finished through that action: typed code
    // and button, as a cashier would. The ERP ends up holding it once, or not at all after a
    // release, and nothing holds the dashboard any more.
    void aPaymentLeftByAStoppedTillIsFinishedFromThePage_data()
    {
        // Picks how the payment is interrupted. "journalled" is the state this must leave in the
        // journal, checked before the restart so that a row cannot pass while testing another
        // case.
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("card");
        QTest::addColumn<int>("journalled");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("posted"); // payments erp-sim holds at the end
        const QString post = QStringLiteral("debtor_post");
        const QString release = QStringLiteral("debtor_release");
        // Interrupted at the same point, card and cash differ in the journal: a card payment is at
        // cardOperations, while a cash payment, which has none, is still at prepared.
        QTest::newRow("never sent, card") << "offline" << true << int(MoneyCommandState::cardOperations) << post << 1;
        QTest::newRow("never sent, cash") << "offline" << false << int(MoneyCommandState::prepared) << post << 1;
        QTest::newRow("answer lost, not booked")
            << "lost" << true << int(MoneyCommandState::outcomeUnknown) << post << 1;
        // The ERP has already booked this one although no answer came back. Finishing it must
        // still end with one payment, so sending it again must not book it twice.
        QTest::newRow("answer lost, booked") << "booked" << true << int(MoneyCommandState::outcomeUnknown) << post
                                             << 1;
        QTest::newRow("sent") << "sent" << true << int(MoneyCommandState::sent) << post << 1;
        QTest::newRow("accepted, not recorded")
            << "accepted" << true << int(MoneyCommandState::accepted) << post << 1;
        QTest::newRow("refused, cash") << "refused" << false << int(MoneyCommandState::refused) << release << 0;
        QTest::newRow("refused, card") << "refused" << true << int(MoneyCommandState::refused) << release << 0;
    }

    void aPaymentLeftByAStoppedTillIsFinishedFromThePage()
    {
        QFETCH(QString, left);
        QFETCH(bool, card);
        QFETCH(int, journalled);
        QFETCH(QString, action);
        QFETCH(int, posted);
        showPage();
        chooseTheSale();
        // Kept as a copy because the page, and the state it comes from, is destroyed before the
        // name is needed.
        const QString customer = state().selected->displayName;
        bench_->tenders.push_back(QList<ScriptedTender>{
            {card ? DebtorPaymentsBench::card() : DebtorPaymentsBench::cash(), "115", card}});
        click(QStringLiteral("debtor_capture"));
        // The command's transaction uuid is also its key in the journal, which lets the test
        // follow the same payment across the restart.
        const QString key = state().pendingCommand->transactionUuid;
        auto& erp = bench_->flow.f.wire.erp;
        // Takes effect after the capture: the money is collected, but the post finds no connection
        // and never leaves the till.
        if (left == QLatin1String("offline")) bench_->flow.status.state = ExternalSyncState::offline;
        if (left == QLatin1String("lost"))
            erp.faults().push(erpsim::Method::Post, HttpDebtorPaymentGateway::payPath, erpsim::ErpSimFault::closeWithoutAnswer());
        // The ERP books the payment and then drops the connection, so the till does not know. All
        // three cases begin this way; two of them have their journal state changed after the post.
        if (left == QLatin1String("booked") || left == QLatin1String("sent") || left == QLatin1String("accepted"))
            erp.faults().push(erpsim::Method::Post, HttpDebtorPaymentGateway::payPath, erpsim::ErpSimFault::commitThenDrop());
        if (left == QLatin1String("refused")) bench_->settleSaleElsewhere();
        click(QStringLiteral("debtor_post"));
        // The dropped answer leaves the command at outcomeUnknown, so the state is set by hand to
        // the one a till stopping at that moment would have left.
        if (left == QLatin1String("sent")) await(bench_->evidence.journal().setState(key, MoneyCommandState::sent));
        if (left == QLatin1String("accepted"))
            await(bench_->evidence.journal().setState(key, MoneyCommandState::accepted));
        QCOMPARE(int(bench_->evidence.stored(key)->state), journalled);

        // The till stops and starts again over the same files; the ERP is reachable.
        page_.reset();
        bench_->evidence.reopen();
        bench_->flow.makeWorkflow();
        bench_->flow.status.state = ExternalSyncState::online;
        // Emptied so that the next report can only come from the new page, not from the one that
        // captured the payment.
        reported_.clear();
        showPage();
        QCOMPARE(reported_.last(), true);

        // What the command is.
        if (action == QLatin1String("debtor_post")) {
            QVERIFY(find<QWidget>(page(), QStringLiteral("debtor_payment_card"))->isVisible());
            QVERIFY2(find<QLabel>(page(), QStringLiteral("debtor_customer"))->text().contains(customer),
                     qPrintable(find<QLabel>(page(), QStringLiteral("debtor_customer"))->text()));
            const QList<QWidget*> invoices = page().findChildren<QWidget*>(QStringLiteral("debtor_command_invoice"));
            QCOMPARE(invoices.size(), 1);
            QTRY_VERIFY(invoices.first()->isVisible());
            QCOMPARE(find<MetricTile>(page(), QStringLiteral("debtor_selected_total"))->value(),
                     QStringLiteral("R 115.00"));
            QCOMPARE(page().findChildren<QWidget*>(QStringLiteral("debtor_captured_tender")).size(), 1);
            QVERIFY(!find<QWidget>(page(), QStringLiteral("debtor_empty_state"))->isVisible());
            // The debtor comes from the journal and not from a search, so the results table must
            // stay hidden instead of standing there empty.
            QVERIFY(!find<QWidget>(page(), QStringLiteral("debtor_results"))->isVisible());
        }
        if (card) {
            auto* details = find<QLabel>(page(), QStringLiteral("debtor_held_details"));
            QVERIFY2(details->isVisible() && details->text().contains(QStringLiteral("R 115.00")),
                     qPrintable(details->text()));
        }

        // Its action, enabled, and named by the text; the text names no control the page does not show.
        QVERIFY2(available(action), qPrintable(action + QStringLiteral(" is not available")));
        const QString actionCaption = find<QPushButton>(page(), action)->text();
        // The three notices are read as one text because the advice may be in any of them; a
        // hidden one adds only an empty line.
        const QString said = notice(QStringLiteral("debtor_notice")) + QLatin1Char('\n') +
                             notice(QStringLiteral("debtor_pending_notice")) + QLatin1Char('\n') +
                             notice(QStringLiteral("debtor_failure"));
        const auto names = [&said](const QString& words) { return said.contains(words, Qt::CaseInsensitive); };
        // For a post the text must contain the button's exact caption; for a release the word
        // itself is enough. Case does not matter in either.
        QVERIFY2(names(action == QLatin1String("debtor_post") ? actionCaption : QStringLiteral("release")), qPrintable(said));
        // From here on it works the other way round: whatever control the text mentions must be
        // there and usable, so that the advice can be followed.
        if (names(QStringLiteral("Retry payment submission"))) {
            QVERIFY2(available(QStringLiteral("debtor_post")), qPrintable(said));
            QCOMPARE(caption(QStringLiteral("debtor_post")), QStringLiteral("Retry payment submission"));
        }
        if (names(QStringLiteral("authorisation code")))
            QVERIFY2(find<QLineEdit>(page(), QStringLiteral("debtor_code_field"))->isVisible() &&
                         find<QLineEdit>(page(), QStringLiteral("debtor_code_field"))->isEnabled(),
                     qPrintable(said));
        if (names(QStringLiteral("release"))) QVERIFY2(available(QStringLiteral("debtor_release")), qPrintable(said));

        // Finished through it.
        if (action == QLatin1String("debtor_post")) {
            // Typed again after the restart, as a cashier would have to, before the payment can be
            // posted.
            type(QStringLiteral("debtor_code_field"), QStringLiteral("4826"));
            click(action);
            QVERIFY2(state().outcome.has_value(), qPrintable(notice(QStringLiteral("debtor_failure"))));
        } else {
            dialogs_->releaseCodes = {QStringLiteral("4826")};
            click(action);
        }
        // Counts what the ERP holds in the end: 1 in each row finished by posting, even where it
        // had booked the payment before the restart, and 0 after a release.
        QCOMPARE(erp.debtorPayments().postedCount(), posted);
        // A refund is due only where a card was charged and nothing was posted. Of the eight rows
        // that is "refused, card" alone; the cash refusal has no card to refund.
        QCOMPARE(bench_->cardRefunds().size(), card && posted == 0 ? 1 : 0);
        // The journal may have dropped the command or kept it in a closed state; what must not
        // remain is an open one.
        QVERIFY(!bench_->evidence.stored(key) || !isOpen(bench_->evidence.stored(key)->state));
        QVERIFY(bench_->kept().isEmpty());
        QCOMPARE(reported_.last(), false);
        QVERIFY(available(QStringLiteral("debtor_search")));
    }

    void aChosenDayBecomesThePaymentDate()
    {
        showPage();
        chooseTheSale();
        dialogs_->day = QDate(2026, 12, 1);
        click(QStringLiteral("debtor_date"));
        // The dialog gives a day without a time, and the page turns it into midnight at the start
        // of that day, hence 00:00.
        QTRY_COMPARE(caption(QStringLiteral("debtor_date")), QStringLiteral("Date: 2026-12-01 00:00"));
        QCOMPARE(state().paymentDate, QDate(2026, 12, 1).startOfDay());
    }

    // A fault none of the page's steps expects is shown in the failure area, and the page takes
    // the next attempt.
    void anUnexpectedFaultIsShownAndThePageStaysUsable()
    {
        showPage();
        chooseTheSale();
        // Kept to show that a dialog that breaks leaves the date as it was, not half changed.
        const QDateTime before = state().paymentDate;
        dialogs_->dateFault = true;
        click(QStringLiteral("debtor_date"));
        QTRY_COMPARE(notice(QStringLiteral("debtor_failure")), unexpectedActionFailureText());
        QCOMPARE(state().paymentDate, before);

        // The same button is pressed again on the same page, which shows that the fault did not
        // leave it busy or disabled.
        dialogs_->dateFault = false;
        dialogs_->day = QDate(2026, 12, 1);
        click(QStringLiteral("debtor_date"));
        QTRY_COMPARE(caption(QStringLiteral("debtor_date")), QStringLiteral("Date: 2026-12-01 00:00"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because a class with Q_OBJECT declared in a .cpp file has its generated code compiled along with
// it.
QTEST_MAIN(TestDebtorPaymentsPage)
#include "tst_debtor_payments_page.moc"
