// The lay-by payments screen driven through its controls, over the real lay-by workflow and gateway
// against erp-sim, card-terminal-sim for card refunds, and dialogs whose answers the test queues:
// results with history, instalments and their printing, refunds and expiries, and the pending and
// blocked states that keep the customer from paying or being refunded twice.

#include "layby_fixture.h"

#include "core/printing/pdf_inspection.h"
#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/laybys/laybys_state.h"
#include "features/reprints/data/payment_reprint_pdf_builder.h"
#include "features/reprints/domain/reprint_labels.h"
#include "features/sales/session/session_fixture.h"
#include "features/transactions/application/layby_payment_workflow.h"
#include "features/transactions/data/http_layby_payment_gateway.h"
#include "features/transactions/view/layby_dialogs.h"
#include "features/transactions/tender_doubles.h"
#include "features/transactions/view/layby_payments_page.h"
#include "money/application/card_operation_runner.h"
#include "l10n/app_localizations.h"
#include "l10n/app_translations.h"
#include "money/domain/money_hold.h"
#include "support/doubles/scripted_till_sync.h"
#include "support/erp_sim_connection.h"
#include "support/keyboard.h"
#include "support/page_fit.h"
#include "ui/focus/page_focus.h"

#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/widgets/data_table.h"
#include "ui/widgets/status_notice.h"

#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QtTest>

#include <deque>
#include <stdexcept>
#include <utility>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;
using namespace valtora::test::laybys;

namespace {

// Each override notes what it was asked and answers from the front of a queue that the test fills
// before the click. An empty queue answers like a dismissed dialog, so a step a test forgot to
// script ends as a cancelled one and does not block. init() assigns a fresh object, which drops
// answers an earlier test left over.
class ScriptedLaybyDialogs final : public LaybyDialogs {
public:
    // Where an approved terminal card tender is kept, as the tender dialog keeps it.
    JournalOnDisk* store = nullptr;
    // A card charge the cashier tries on the card terminal before the queued tenders are taken,
    // whatever the terminal answers: the tender dialog lets cash take its place.
    CardOperationRunner* cardOperations = nullptr;
    // Takes effect when store and cardOperations are set as well, as init() does. It is emptied
    // when used, so one value stands for one charge attempt.
    std::optional<Decimal> chargeFirst;
    // Called once the tenders are taken, before the dialog closes.
    std::function<void()> whenCollected;
    // An entry without a value is a dismissed dialog, while an entry holding an empty string is a
    // dialog confirmed with nothing typed. The same holds for codes below.
    std::deque<std::optional<QString>> releaseCodes;
    QList<QList<PendingCardEvidence>> releaseAsked;

    std::deque<std::optional<QList<LocalSalePayment>>> instalments;
    // Tests read the last request's commandUuid from here, because that is the key under which the
    // journal stores the instalment, also once the page that asked is gone.
    QList<LaybyInstalmentRequest> instalmentRequests;
    // Serves every call of authorise: a refund, an expiry, and a refund sent again after a
    // restart. Entries are used in the order the page asks, so {nullopt, "4826"} first cancels and
    // then gives a code.
    std::deque<std::optional<QString>> codes;
    std::deque<bool> typeAnswers; // true: the first option offered, false: dismissed
    // One entry is added per time the dialog opens, so a single empty list means that it opened
    // once with nothing to choose, which differs from not opening at all.
    QList<QList<LocalPayType>> typeOptions;
    std::deque<std::optional<RefundCaptureAnswer>> cardRefunds;
    // What the code dialog prompted and "pay type", in the order asked.
    QStringList asked;

    // Plays the tender dialog in its order: note the request, try a first card charge if one is
    // scripted, take the queued tenders, put the approved terminal cards among them in the
    // journal, then close. The journal is written before the page gets the tenders back, so card
    // money is on record before anything is sent to the ERP.
    QCoro::Task<std::optional<QList<LocalSalePayment>>> collectInstalment(QWidget*,
                                                                          LaybyInstalmentRequest request) override
    {
        instalmentRequests.append(request);
        if (store && cardOperations && chargeFirst) {
            // The exchange empties chargeFirst before the wait begins. With dec("100") queued, the
            // first instalment charges 100 and a later one in the same test charges nothing.
            const Decimal amount = *std::exchange(chargeFirst, std::nullopt);
            co_await chargeForRequest(store->journal(), *cardOperations, MoneyCommandKind::laybyInstalment, request,
                                      amount);
        }
        // Taken after the charge above and whatever came of it, so a test can have the card fail
        // and cash cover the same amount.
        std::optional<QList<LocalSalePayment>> tenders = take(instalments);
        if (store && tenders) {
            for (const LocalSalePayment& tender : *tenders) {
                // Cash and hand-keyed cards leave no approval to keep. The check also guards the
                // lines below, which read cardEvidence without testing it.
                if (!tender.isApprovedTerminalCard()) continue;
                PendingCardEvidence evidence;
                evidence.kind = PendingCardCommandKind::laybyInstalment;
                // The evidence carries the request's own uuid, reference, shift and terminal.
                // held() finds it by the terminal, and stored() finds its command by the uuid.
                evidence.commandUuid = request.commandUuid;
                evidence.terminalTransactionId = tender.cardEvidence->transactionId;
                evidence.amount = tender.amount;
                evidence.reference = request.reference;
                evidence.shiftNo = request.shiftNo;
                evidence.terminalId = request.terminalId;
                // The command is left at the card stage, before any sending. A test that stops the
                // till at this point therefore finds a command with card money that the ERP was
                // not asked about.
                store->leave(evidence, MoneyCommandState::cardOperations);
            }
        }
        // Runs when the money is in the journal but the page has no tenders yet. A test that sets
        // the till offline here gets an instalment that is paid for and not sent.
        if (whenCollected) whenCollected();
        co_return tenders;
    }
    // Keeps the evidence the page wanted to release and answers with a supervisor code. Without a
    // queued code it answers as if the supervisor had walked away.
    QCoro::Task<std::optional<QString>> releaseHeld(QWidget*, QList<PendingCardEvidence> held) override
    {
        releaseAsked.append(held);
        co_return take(releaseCodes);
    }
    // Stores the wording that the page's own codePrompt gives for the amount. Tests can then
    // compare the prompt in each language, and its place before the pay type question, without
    // opening a real dialog.
    QCoro::Task<std::optional<QString>> authorise(QWidget*, bool, std::optional<Decimal> refundable) override
    {
        asked.append(LaybyPaymentsPage::codePrompt(refundable));
        co_return take(codes);
    }
    // Picks the first option offered, so the order of repository_.payTypes decides between cash
    // and card: {cash(), card()} refunds in cash and {card(), cash()} on the card. An empty answer
    // queue dismisses the dialog.
    QCoro::Task<std::optional<LocalPayType>> refundType(QWidget*, QList<LocalPayType> options) override
    {
        asked.append(QStringLiteral("pay type"));
        typeOptions.append(options);
        // front() on an empty deque is undefined, so emptiness is tested both before the read and
        // before the pop.
        const bool choose = typeAnswers.empty() ? false : typeAnswers.front();
        if (!typeAnswers.empty()) typeAnswers.pop_front();
        // With no options the dialog counts as dismissed even when the test queued true, because
        // first() needs a list that is not empty. The queued answer is used up all the same.
        if (!choose || options.isEmpty()) co_return std::nullopt;
        co_return options.first();
    }
    // The queued answer says how the card is refunded. With CardCaptureMode::terminal the page
    // goes on to the card terminal, and with manual the refund counts as keyed by hand.
    QCoro::Task<std::optional<RefundCaptureAnswer>> captureCardRefund(QWidget*, RefundCaptureRequest) override
    {
        co_return take(cardRefunds);
    }

private:
    // Moves the front entry out before pop_front destroys it. The caller cannot tell an empty
    // queue from a queued nullopt, and both mean that the dialog was dismissed.
    template <typename T> static std::optional<T> take(std::deque<std::optional<T>>& queue)
    {
        if (queue.empty()) return std::nullopt;
        std::optional<T> next = std::move(queue.front());
        queue.pop_front();
        return next;
    }
};

// Records the jobs it is given; fails the calls whose index (from 0) is listed.
class RecordingReprintPrinter final : public ReprintSlipPrinter {
public:
    // One entry per call that succeeded, each with the jobs of that call. A receipt and a final
    // invoice printed by separate calls make two entries.
    QList<QList<ReprintJob>> printed;
    QList<std::optional<QString>> printerNames;
    // Counted from the start of the test, because init() replaces the printer. {0} fails the first
    // call and lets the second through, and {calls} fails whichever call comes next.
    QList<int> failing;
    // Includes the calls that failed, so calls minus printed.size() is the number of failures.
    int calls = 0;

    // The call is counted before the failure check, so a failed call uses up its index and the
    // next one is judged by its own. A failed call adds nothing to printed or printerNames, which
    // keeps those two lists in step. The exception reaches the page when it awaits the task.
    QCoro::Task<void> printJobs(QList<ReprintJob> jobs, ReprintLabels, std::optional<QString> printerName) override
    {
        const int call = calls++;
        if (failing.contains(call)) throw std::runtime_error("The slip printer is offline.");
        printed.append(jobs);
        printerNames.append(printerName);
        co_return;
    }
};

// Builds a card tender that looks approved without asking the card terminal simulator, so
// terminalRequests_ stays empty until the page itself turns to the terminal. The transaction id is
// fixed, so two such tenders in one test would share it. The payment's reference repeats the id.
LocalSalePayment terminalCard(const char* amount)
{
    LocalSalePayment payment = tender(amount, card());
    payment.cardCaptureMode = CardCaptureMode::terminal;
    CardPaymentEvidence evidence;
    evidence.transactionId = QStringLiteral("ct-0001");
    evidence.result = QStringLiteral("APPROVED");
    evidence.isoResponseCode = QStringLiteral("00");
    payment.cardEvidence = evidence;
    payment.reference = evidence.transactionId;
    return payment;
}

// Looks a control up by object name and logs the name when there is none. Several callers use the
// result at once, so the log line tells which name was wrong.
template <typename T = QWidget> T* find(const QWidget& page, const QString& name)
{
    T* found = page.findChild<T*>(name);
    if (!found) qWarning("no control %s", qPrintable(name));
    return found;
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around every data row. The card terminal
// simulator and its client live for the whole run, while the ERP simulator, journal, workflow and
// page are made anew for each row. A till restart is played by destroying the page, reopening the
// journal, making a new workflow and showing a new page. The page refers to most other members, so
// it has to go before they do.
class TestLaybyPaymentsPage : public QObject {
    Q_OBJECT

    std::unique_ptr<ErpSimConnection> conn_;
    // Shared by the workflow and the page. Setting its state to offline or online in the middle of
    // a test changes what both of them see.
    std::shared_ptr<FakeSyncStatus> status_;
    ScriptedTillSync sync_;
    // Replaced by makeWorkflow() when a test restarts the till. The page holds a reference to the
    // object itself, so the old page has to be gone first.
    std::unique_ptr<OnlineLaybyPaymentWorkflow> workflow_;
    FakeSalesRepository repository_;
    CardTerminalSim terminalSim_;
    std::unique_ptr<KavoCardPaymentTerminal> terminal_;
    RecordingReprintPrinter printer_;
    // Outlives the page in the restart tests: what it holds is all that the next page can learn
    // about money moved before the stop.
    std::unique_ptr<JournalOnDisk> evidence_;
    std::unique_ptr<CardOperationRunner> cardOperations_;
    ScriptedLaybyDialogs dialogs_;
    std::unique_ptr<LaybyPaymentsPage> page_;
    // Each value the page passed to its owner: true while it has pending or held money, false once
    // it is free again. Restart tests clear the list and then expect exactly {true}, so a start
    // that reports twice, or reports false first, fails.
    QList<bool> reported_;
    // Filled by the signal connected in initTestCase and cleared by init(), so the counts cover a
    // single test.
    QList<CardTerminalSimRequest> terminalRequests_;
    int uuids_ = 0;
    // Not set back by init(), unlike uuids_. The refund ids therefore go on rising through the
    // run, and the simulator, which lives as long, gets none of them twice. Tests read the id from
    // the request or the journal and do not expect a fixed number.
    int refundIds_ = 0;
    qint64 khumalo_ = 0;
    // Read when a refresh runs, not when the workflow is made, so a test can set it after init().
    bool failAcceptedRefresh_ = false;

    // Reads the journal and not the page's state, so a test can check that money is really
    // recorded as held or settled, whatever the screen shows.
    QList<PendingCardEvidence> held() { return evidence_->held(terminal().id); }

    LaybyPaymentsPage& page() { return *page_; }
    const LaybyPaymentsPageState& state() { return page_->controller().state(); }

    // Makes a page over the current workflow, journal and repository, as a start of the till
    // would. Tests set up the repository, the faults and the journal rows before calling it,
    // because the page reads them while it opens. To play a restart, reset page_ first so that two
    // pages do not share one journal.
    void showPage(QSize size = QSize(1280, 800))
    {
        // Most parts are references into this object. The clock is fixed, and the ids count up as
        // uuid-1, uuid-2 and so on, so runs are repeatable.
        LaybyPaymentsControllerParts parts{
            .workflow = *workflow_,
            .salesRepository = repository_,
            .supervisors = repository_,
            .till = {
                .syncStatus = *status_,
                .printer = printer_,
                .journal = evidence_->journal(),
                .cardOperations = *cardOperations_,
                .terminal = terminal(),
                .employee = LocalEmployee{5, QStringLiteral("thandi.n"), QStringLiteral("Thandi N")},
                .shift = shift(),
                .transactionIdGenerator = [this] { return QStringLiteral("uuid-%1").arg(++uuids_); },
                .now = [] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC); },
            },
        };
        // The callback keeps every report in order, which lets tests check the first report after
        // a start as well as the last one.
        page_ = std::make_unique<LaybyPaymentsPage>(std::move(parts), dialogs_,
                                                    [this](bool pending) { reported_.append(pending); });
        page_->resize(size);
        page_->show();
        // The page starts its work on opening, such as settling commands left in the journal.
        // Without this wait a test would look at the state before that work had ended.
        waitIdle();
    }

    // Gives an empty string when nothing has the focus, so it can be compared inside QTRY_COMPARE
    // while the window is still being activated.
    QString focused() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

    // Keeps the event loop running while it waits, which is what lets the page's coroutines and
    // the simulators' sockets make progress. The wait ends as soon as busy clears, and the 20
    // seconds are just the limit.
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!state().busy, 20000); }

    // Fails with the button's name when it is hidden or disabled, since a mouse click on such a
    // button would do nothing and the test would go on from a wrong state. It returns once the
    // page is idle, so the next line can check the result. A test that needs to act while the page
    // is busy has to click with QTest directly.
    void click(const QString& name)
    {
        auto* button = find<QPushButton>(page(), name);
        QVERIFY(button);
        QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name + QStringLiteral(" is not available")));
        QTest::mouseClick(button, Qt::LeftButton);
        waitIdle();
    }

    // True when a cashier could press the button now. Its negation covers a hidden, a disabled and
    // a missing button alike, so tests use shown() where it matters that a control is not there to
    // see.
    bool available(const QString& name)
    {
        auto* button = find<QPushButton>(page(), name);
        return button && button->isVisible() && button->isEnabled();
    }

    bool shown(const QString& name)
    {
        auto* widget = find<QWidget>(page(), name);
        return widget && widget->isVisible();
    }

    // Gives an empty string when the notice is hidden or missing, so comparing with QString()
    // checks that no message is on the screen.
    QString notice(const QString& name)
    {
        auto* shownNotice = find<StatusNotice>(page(), name);
        return shownNotice && shownNotice->isVisible() ? shownNotice->message() : QString();
    }

    // Selects the old text first so that the typed text replaces it. It presses the search button,
    // which must be available: while an instalment is pending this helper fails.
    void search(const QString& text)
    {
        auto* field = find<QLineEdit>(page(), QStringLiteral("layby_search_field"));
        field->selectAll();
        QTest::keyClicks(field, text);
        click(QStringLiteral("layby_search"));
    }

    // Taps the result row that shows `invoiceNo`.
    void selectRow(const QString& invoiceNo)
    {
        auto* table = find<DataTable>(page(), QStringLiteral("layby_results"));
        QVERIFY(table);
        // Cells are compared by their whole text. The invoice number is matched exactly, so
        // LBRB000301 does not match a longer number that contains it.
        QLabel* cell = nullptr;
        for (QLabel* label : table->findChildren<QLabel*>(QStringLiteral("operations_table_cell")))
            if (label->text() == invoiceNo) cell = label;
        QVERIFY2(cell, qPrintable(QStringLiteral("no row ") + invoiceNo));
        // The label is clicked and not the row, so this also depends on the table taking clicks
        // that land on a cell's text.
        QTest::mouseClick(cell, Qt::LeftButton);
        waitIdle();
        // Checks that the page selected this lay-by and not another, as the tests go on to pay or
        // refund whatever is selected.
        QVERIFY(state().selected && state().selected->invoiceNo == invoiceNo);
    }

    // Finds lay-bys by customer name, so a second lay-by seeded under the same name appears in the
    // results too. The default is the one that init() seeds.
    void searchAndSelect(const QString& invoiceNo = QStringLiteral("LBRB000301"))
    {
        search(QStringLiteral("Khumalo"));
        selectRow(invoiceNo);
    }

    // Counts the requests that reached the ERP simulator, including those it refused or dropped. A
    // refused instalment sent again counts 2 while the ledger has 1 entry, so tests check both
    // numbers.
    int posts(QLatin1StringView route) { return conn_->count(Method::Post, route); }

    // Counts refunds asked of the card terminal, whatever it answered: a declined refund counts as
    // well. Charges and status queries are left out.
    int terminalRefunds()
    {
        int refunds = 0;
        for (const CardTerminalSimRequest& request : terminalRequests_)
            if (request.transactionType == QLatin1String("REFUND")) ++refunds;
        return refunds;
    }

    // Brings the page to the state that the release tests start from: the ERP answered 400, the
    // instalment is pending, and the journal holds one approval for 100. The approval was made up
    // by terminalCard, so terminalRefunds() is still 0 afterwards and a later 1 comes from the
    // release.
    void refuseACardInstalment()
    {
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyPayment, ErpSimFault::respond(400));
        dialogs_.instalments = {QList<LocalSalePayment>{terminalCard("100")}};
        click(QStringLiteral("layby_receive_payment"));
        QVERIFY(state().pendingPaymentCommand);
        QCOMPARE(held().size(), 1);
    }

private slots:
    void initTestCase()
    {
        // The tests provoke refused and broken requests on purpose, and the warnings about them
        // would bury a real failure in the output.
        QLoggingCategory::setFilterRules(
            QStringLiteral("valtora_pos.api.warning=false\nvaltora_pos.returns.warning=false"));
        // The simulator has to listen before terminal_ is made, because terminal_ is given the
        // port it got.
        QVERIFY(terminalSim_.listen());
        connect(&terminalSim_, &CardTerminalSim::requestReceived, this,
                [this](const CardTerminalSimRequest& request) { terminalRequests_.append(request); });
        terminal_ = std::make_unique<KavoCardPaymentTerminal>(terminalSim_.port(), std::chrono::milliseconds(5000),
                                                              std::chrono::milliseconds(5000));
    }

    // The lay-by workflow as a start of the till makes it: what an earlier one remembered is gone.
    void makeWorkflow()
    {
        // Stands in for the synchronisation that follows an accepted change. It does nothing
        // unless failAcceptedRefresh_ is set, and then it throws, so a test can have the ERP
        // accept a refund whose refresh fails.
        sync_.onRefreshDebtorInvoices = [this](SyncTerminal, SyncDebtorRefresh) -> QCoro::Task<void> {
            if (failAcceptedRefresh_) throw std::runtime_error("The synchronisation run failed.");
            co_return;
        };
        // Needs conn_ and status_ to exist, so init() calls this after making both. The new
        // workflow talks to the same ERP simulator, so bookings made before a restart are still
        // there to be read back.
        workflow_ = std::make_unique<OnlineLaybyPaymentWorkflow>(
            std::make_shared<HttpLaybyPaymentGateway>(conn_->client), status_, sync_,
            [](TerminalRegistration, LocalShift) -> QCoro::Task<void> { co_return; });
    }

    void init()
    {
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
        conn_ = std::make_unique<ErpSimConnection>();
        addSupervisor(conn_->erp);
        // Of a total of 1000, 200 and 300 are paid. So the balance is 500, a refund of everything
        // paid is also 500, and the history has 2 entries. Most expected amounts in the tests
        // below follow from these figures.
        khumalo_ = seedLayby(conn_->erp, QStringLiteral("LBRB000301"), 1000, {200, 300});
        status_ = std::make_shared<FakeSyncStatus>();
        makeWorkflow();
        TerminalSalesConfiguration configuration = vatConfiguration();
        configuration.paymentTerminalHost = QStringLiteral("127.0.0.1");
        repository_.configuration = configuration;
        // Cash comes first, so a refund whose type dialog takes the first option is in cash. EFT
        // is neither cash nor card and is not offered for a refund.
        repository_.payTypes = {cash(), card(),
                                LocalPayType{4, QStringLiteral("EFT"), QStringLiteral("Bank transfer"), false}};
        printer_ = RecordingReprintPrinter();
        // The page goes before the runner, and the runner before the journal it writes to, since
        // each holds a reference to the next. Replacing the journal first would leave them
        // pointing at a destroyed one.
        page_.reset();
        cardOperations_.reset();
        evidence_ = std::make_unique<JournalOnDisk>();
        cardOperations_ = std::make_unique<CardOperationRunner>(evidence_->journal(), *terminal_, [this] {
            return QStringLiteral("refund-%1").arg(++refundIds_);
        });
        // Assigned whole, so the pointers to the journal and the runner have to be set again after
        // it. They must be the new objects made just above.
        dialogs_ = ScriptedLaybyDialogs();
        dialogs_.store = evidence_.get();
        dialogs_.cardOperations = cardOperations_.get();
        // The simulator outlives each test, so a test that made it decline by default would
        // otherwise spoil the next one. The supervisor code below is put back for the same reason.
        terminalSim_.setDefaultAnswer(CardTerminalSimAnswer::approved());
        reported_.clear();
        terminalRequests_.clear();
        repository_.supervisorCode = QStringLiteral("4826");
        uuids_ = 0;
        failAcceptedRefresh_ = false;
    }

    // The till stopped while an instalment's card was charged, or a refund's card refunded: its
    // command was written and nothing was moved yet (or the terminal declined). The next start ends
    // it: nothing left the till, nothing is held, and the section is free.
    void aCommandStoppedBeforeAnyCardMoneyMovedEndsAtTheNextStart_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<bool>("declined");
        QTest::newRow("instalment, nothing charged yet") << false << false;
        QTest::newRow("instalment, the charge declined") << false << true;
        QTest::newRow("refund, nothing refunded yet") << true << false;
        QTest::newRow("refund, the card refund declined") << true << true;
    }

    // Writes the journal rows directly, as if an earlier run had left them, and makes no page
    // until they are in place. After the start the command must be done, not merely hidden from
    // the page, and the journal must report no held money.
    void aCommandStoppedBeforeAnyCardMoneyMovedEndsAtTheNextStart()
    {
        QFETCH(bool, refund);
        QFETCH(bool, declined);
        MoneyCommand left;
        left.kind = refund ? MoneyCommandKind::laybyRefund : MoneyCommandKind::laybyInstalment;
        left.key = QStringLiteral("uuid-left");
        left.terminalId = terminal().id;
        left.shiftNo = shift().shiftNo;
        left.reference = QStringLiteral("LBRB000301");
        left.state = MoneyCommandState::cardOperations;
        await(evidence_->journal().prepare(left));
        // A card operation is first written and then moved to its state, in two calls as in a real
        // charge. Without this branch the command has no card operation at all, which is the case
        // of a stop before the terminal was asked.
        if (declined) {
            CardOperation charge;
            charge.terminalTransactionId = QStringLiteral("charge-left");
            charge.commandKey = left.key;
            charge.kind = refund ? CardOperationKind::refund : CardOperationKind::purchase;
            charge.amount = dec("100");
            await(evidence_->journal().writeCardOperation(charge));
            await(evidence_->journal().setCardOperationState(charge.terminalTransactionId,
                                                             CardOperationState::declined, QString()));
        }
        showPage();
        QVERIFY(!state().hasPending());
        const std::optional<MoneyCommand> ended = await(evidence_->journal().command(left.key));
        QVERIFY(ended);
        QCOMPARE(ended->state, MoneyCommandState::done);
        QVERIFY(!await(evidence_->journal().open(terminal().id)).holdsMoney());
    }

    // The page refers to the workflow, and the workflow's gateway uses the connection's client, so
    // they are released in that order. The language is put back because some rows install Spanish.
    void cleanup()
    {
        page_.reset();
        workflow_.reset();
        conn_.reset();
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // In the room the dashboard leaves it, with results and a selected lay-by and its history, nothing
    // scrolls sideways, no text is cut, and the amounts stay in sight.
    void fitsTheWindow_data()
    {
        addWindowAndLanguageRows();
    }

    void fitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QLocale, language);
        installAppLocalization(language);
        // A long amount is seeded to strain the columns: 124500.50 less 200 leaves a balance of
        // 124300.50, next to the 500.00 of the other lay-by.
        seedLayby(conn_->erp, QStringLiteral("LBRB000302"), 124500.5, {200});
        showPage(pageRoomIn(window));
        searchAndSelect();
        // Lets pending layout work finish, as the sizes would otherwise be measured before the
        // selected lay-by and its history have taken their places.
        QCoreApplication::processEvents();
        const QStringList misfits = test::misfits(page());
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    // Search, pick a lay-by, receive an instalment and back to the search, from the keyboard alone,
    // in a short window: the rows answer Up, Down and Enter, and the focus stays on the page.
    void anInstalmentFromTheKeyboardAlone()
    {
        installKeyboardActivation(*qApp);
        // With two lay-bys in the results the arrow keys have a second row to move to.
        seedLayby(conn_->erp, QStringLiteral("LBRB000302"), 800, {100});
        showPage(pageRoomIn(QSize(800, 600)));
        // A window that is not active has no focus widget, so every focus check below depends on
        // this activation.
        page().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page()));
        QTRY_COMPARE(focused(), QStringLiteral("layby_search_field"));
        test::type(page(), QStringLiteral("Khumalo"));
        test::press(page(), Qt::Key_Return);
        waitIdle();
        QCOMPARE(state().results.size(), 2);
        auto* results = find<DataTable>(page(), QStringLiteral("layby_results"));
        QTRY_COMPARE(QApplication::focusWidget(), results->table());
        QCOMPARE(results->currentRow(), 0);
        // Down, Up, Down takes the row from 0 to 1, back to 0 and to 1 again. If Up did nothing or
        // Down jumped out of the table, the row would not end at 1.
        test::press(page(), Qt::Key_Down);
        test::press(page(), Qt::Key_Up);
        test::press(page(), Qt::Key_Down);
        QCOMPARE(results->currentRow(), 1);
        // A table taller than the page cannot be wholly in sight, so that case is let through.
        QVERIFY(inSight(results->table()) || results->table()->height() > page().height());
        test::press(page(), Qt::Key_Return);
        waitIdle();
        QVERIFY(state().selected);
        // Compared with the second result and not with a fixed number, so the test does not depend
        // on how the results are sorted.
        QCOMPARE(state().selected->invoiceNo, state().results[1].invoiceNo);
        QTRY_COMPARE(focused(), QStringLiteral("layby_receive_payment"));
        QTRY_VERIFY(inSight(QApplication::focusWidget()));

        // The answer has to be queued before the key press, because the dialog is answered as soon
        // as the page asks.
        dialogs_.instalments = {QList<LocalSalePayment>{tender("100")}};
        test::press(page(), Qt::Key_Return);
        // test::press does not wait for the page as click() does. The ledger entry shows that the
        // instalment arrived, and the wait after it lets the page finish.
        QTRY_COMPARE(conn_->erp.laybys().ledger().size(), 1);
        waitIdle();
        QTRY_COMPARE(focused(), QStringLiteral("layby_search_field"));
        QTRY_VERIFY(inSight(QApplication::focusWidget()));
    }

    // After an instalment the results list the lay-by as the ERP now holds it: still owing, with
    // the new balance; paid in full, it is no longer among the unpaid lay-bys.
    void afterAnInstalmentTheResultsShowWhatTheErpHolds_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("balance"); // empty: no longer listed
        QTest::newRow("part paid") << "100" << "R 400.00";
        QTest::newRow("paid in full") << "500" << "";
    }

    // The seeded lay-by owes 500. Paying 100 leaves 400 and one row with the new balance, and
    // paying 500 leaves nothing owed, so its number must not be in any cell. The cells are read
    // from the widgets, so this checks the table the cashier sees and not just the state behind
    // it.
    void afterAnInstalmentTheResultsShowWhatTheErpHolds()
    {
        QFETCH(QString, paid);
        QFETCH(QString, balance);
        showPage();
        searchAndSelect();
        dialogs_.instalments = {QList<LocalSalePayment>{tender(paid.toLatin1().constData())}};
        click(QStringLiteral("layby_receive_payment"));
        QTRY_COMPARE(conn_->erp.laybys().ledger().size(), 1);
        waitIdle();
        auto* table = find<DataTable>(page(), QStringLiteral("layby_results"));
        QStringList cells;
        for (QLabel* label : table->findChildren<QLabel*>(QStringLiteral("operations_table_cell")))
            cells.append(label->text());
        if (balance.isEmpty()) {
            QVERIFY2(!cells.contains(QStringLiteral("LBRB000301")), qPrintable(cells.join(QLatin1String(", "))));
        } else {
            QCOMPARE(table->rowCount(), 1);
            QVERIFY2(cells.contains(QStringLiteral("LBRB000301")) && cells.contains(balance),
                     qPrintable(cells.join(QLatin1String(", "))));
        }
    }

    // After a search without a match the focus stays in the field with the whole text selected, so
    // the cashier can type the next name straight over it.
    void aSearchThatFindsNothingKeepsTheSearchField()
    {
        showPage(pageRoomIn(QSize(700, 900)));
        page().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page()));
        QTRY_COMPARE(focused(), QStringLiteral("layby_search_field"));
        test::type(page(), QStringLiteral("Nobody"));
        test::press(page(), Qt::Key_Return);
        waitIdle();
        QVERIFY(state().results.isEmpty());
        auto* field = find<QLineEdit>(page(), QStringLiteral("layby_search_field"));
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), QStringLiteral("Nobody"));
    }

    // Checks the screen before and after a selection. The balance is 1000 - 200 - 300 = 500, and
    // the history shows the two seeded payments. Printing is not offered at first, as no payment
    // was taken yet.
    void resultsShowTheSelectedLaybyWithItsHistory()
    {
        showPage();
        QVERIFY(shown(QStringLiteral("layby_empty_state")));
        QVERIFY(!available(QStringLiteral("layby_print")));
        searchAndSelect();
        QVERIFY(!shown(QStringLiteral("layby_empty_state")));
        QCOMPARE(find<DataTable>(page(), QStringLiteral("layby_results"))->rowCount(), 1);
        QCOMPARE(find<QLabel>(page(), QStringLiteral("layby_selected_balance"))->text(), QStringLiteral("R 500.00"));
        QCOMPARE(page().findChildren<QWidget*>(QStringLiteral("layby_history_entry")).size(), 2);
        QVERIFY(available(QStringLiteral("layby_receive_payment")));
        QVERIFY(available(QStringLiteral("layby_refund")));
        QVERIFY(available(QStringLiteral("layby_expire")));
    }

    // Without its configuration the screen takes no instalment and offers no refund type, but a
    // lay-by can still be expired.
    // The section is made when the dashboard starts, before the first synchronisation: shown again,
    // it offers the pay types and prints on the slip printer that synchronisation brought.
    void shownAgainThePageTakesWhatASynchronisationBrought()
    {
        const QList<LocalPayType> synchronised = repository_.payTypes;
        repository_.payTypes.clear();
        // Emptied before the page is made, so the first page starts without pay types or a
        // printer. What it has later must come from being shown again.
        repository_.configuration->slipPrinter.reset();
        showPage();
        QVERIFY(state().payTypes.isEmpty());
        repository_.payTypes = synchronised;
        repository_.configuration->slipPrinter = QStringLiteral("Front slips");
        // The same page is hidden and shown and no new one is made, since a new page would read
        // the repository anyway and prove nothing.
        page().hide();
        page().show();
        QTRY_COMPARE(state().payTypes.size(), synchronised.size());
        QTRY_COMPARE(state().configuration->slipPrinter, std::optional<QString>(QStringLiteral("Front slips")));
    }

    // The refund gets as far as the pay type dialog and stops there: the options are empty, so
    // even the queued true picks nothing and no refund is posted. The expiry needs no pay type and
    // goes through with the code alone.
    void withoutConfigurationOnlyExpiryIsPossible()
    {
        repository_.configuration.reset();
        showPage();
        QVERIFY(!notice(QStringLiteral("layby_failure")).isEmpty());
        searchAndSelect();
        QVERIFY(!available(QStringLiteral("layby_receive_payment")));
        dialogs_.codes = {QStringLiteral("4826")};
        dialogs_.typeAnswers = {true};
        click(QStringLiteral("layby_refund"));
        QCOMPARE(dialogs_.typeOptions, QList<QList<LocalPayType>>({{}}));
        QCOMPARE(posts(routes::laybyRefund), 0);
        dialogs_.codes = {QStringLiteral("4826")};
        click(QStringLiteral("layby_expire"));
        QCOMPARE(posts(routes::laybyExpire), 1);
        QCOMPARE(notice(QStringLiteral("layby_notice")), QStringLiteral("The lay-by was expired and voided."));
    }

    void offlineKeepsTheLaybyButtonsOffUntilOnlineAgain()
    {
        showPage();
        searchAndSelect();
        // Set after the selection, so the buttons are still on and the click is accepted. The page
        // finds out that the till is offline when it tries the expiry, and turns the buttons off
        // then.
        status_->state = ExternalSyncState::offline;
        dialogs_.codes = {QStringLiteral("4826")};
        click(QStringLiteral("layby_expire"));
        QCOMPARE(notice(QStringLiteral("layby_failure")),
                 QStringLiteral("Lay-by payments, refunds and expiry require an online ERP connection."));
        QVERIFY(!available(QStringLiteral("layby_expire")));
        QVERIFY(available(QStringLiteral("layby_search")));
        status_->state = ExternalSyncState::online;
        // Selecting the lay-by again makes the page look at the connection again. The test expects
        // the buttons back after that and not at the moment the state changes.
        selectRow(QStringLiteral("LBRB000301"));
        QVERIFY(available(QStringLiteral("layby_expire")));
    }

    void aRefusedCashInstalmentStaysPendingAndIsSentUnchanged()
    {
        showPage();
        searchAndSelect();
        // The fault answers one request, so the first instalment is refused and the retry reaches
        // the normal route. This pattern is used throughout the tests.
        conn_->erp.faults().push(Method::Post, routes::laybyPayment, ErpSimFault::respond(400));
        dialogs_.instalments = {QList<LocalSalePayment>{tender("100")}};
        click(QStringLiteral("layby_receive_payment"));
        QVERIFY(state().pendingPaymentCommand);
        QCOMPARE(find<QPushButton>(page(), QStringLiteral("layby_retry"))->text(),
                 QStringLiteral("Retry payment submission"));
        QVERIFY(available(QStringLiteral("layby_cancel_pending")));
        QVERIFY(!available(QStringLiteral("layby_search")));
        QVERIFY(!available(QStringLiteral("layby_receive_payment")));
        QCOMPARE(reported_.last(), true);
        // Kept to compare with lastPaymentCommand after the retry: the command the ERP accepted
        // must be the one it refused, not a new one made from the same tenders.
        const LaybyPaymentCommandRef pending = state().pendingPaymentCommand;

        click(QStringLiteral("layby_retry"));
        // Two posts and one ledger entry: the refused request booked nothing, so sending it again
        // does not charge the customer twice.
        QCOMPARE(posts(routes::laybyPayment), 2);
        QVERIFY(!state().pendingPaymentCommand);
        QCOMPARE(state().lastPaymentCommand, pending);
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
        QCOMPARE(reported_.last(), false);
        QVERIFY(available(QStringLiteral("layby_print")));
    }

    void cancellingAPendingCashInstalmentAsksNothing()
    {
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyPayment, ErpSimFault::respond(400));
        dialogs_.instalments = {QList<LocalSalePayment>{tender("100")}};
        click(QStringLiteral("layby_receive_payment"));
        // Taken after the refusal, so any request made by the cancel would show. A refused cash
        // instalment is known not to be booked, so it can be dropped without asking the ERP.
        const int requests = conn_->requests();
        click(QStringLiteral("layby_cancel_pending"));
        QCOMPARE(conn_->requests(), requests);
        QVERIFY(!state().selected);
        QVERIFY(!state().pendingPaymentCommand);
        QCOMPARE(reported_.last(), false);
    }

    void aRefusedInstalmentComesBackAfterARestart_data()
    {
        QTest::addColumn<bool>("sentAgain");
        QTest::newRow("sent again") << true;
        QTest::newRow("cancelled") << false;
    }

    // The till stops while a cash instalment the ERP refused is pending. The next start brings it
    // back as it was, to be sent again unchanged or cancelled, and either ends it: a refused
    // instalment never holds the section for good.
    void aRefusedInstalmentComesBackAfterARestart()
    {
        QFETCH(bool, sentAgain);
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyPayment, ErpSimFault::respond(400));
        dialogs_.instalments = {QList<LocalSalePayment>{tender("100")}};
        click(QStringLiteral("layby_receive_payment"));
        const QString uuid = dialogs_.instalmentRequests.last().commandUuid;
        // Copied before the page is destroyed, because the state belongs to the page. After the
        // restart the tenders can come from the journal alone, and they must equal this copy.
        const QList<LocalSalePayment> tenders = state().pendingPaymentCommand->tenders;

        // The restart: the page goes first, then the journal is opened again, and the new workflow
        // remembers nothing. The ERP simulator is left as it was.
        page_.reset();
        evidence_->reopen();
        makeWorkflow();
        reported_.clear();
        showPage();
        QCOMPARE(reported_, QList<bool>{true});
        QVERIFY2(state().pendingPaymentCommand, "the refused instalment did not come back");
        QCOMPARE(state().pendingPaymentCommand->tenders, tenders);
        QVERIFY(state().pendingRefused);
        QVERIFY(state().notice);
        QCOMPARE(state().notice->kind, LaybyPageMessage::Kind::recoveredRefused);
        QVERIFY(!available(QStringLiteral("layby_search")));
        click(sentAgain ? QStringLiteral("layby_retry") : QStringLiteral("layby_cancel_pending"));
        // Sent again, the instalment is booked once after two posts, the refused one and the
        // retry. Cancelled, nothing is booked and the refused post stays the only one. In both
        // cases the journal row has to end as done, or the next start would bring it back again.
        QCOMPARE(conn_->erp.laybys().ledger().size(), sentAgain ? 1 : 0);
        QCOMPARE(posts(routes::laybyPayment), sentAgain ? 2 : 1);
        QTRY_COMPARE(evidence_->stored(uuid)->state, MoneyCommandState::done);
        QCOMPARE(reported_.last(), false);
        QVERIFY(available(QStringLiteral("layby_search")));
    }

    // The ERP goes away while the tender dialog is open: the card instalment is pending, never sent,
    // and the till stops. The next start brings it back as it was, to be sent once: neither given
    // back nor read back (the lay-by already holds a payment of the same amount).
    void aCardInstalmentNeverSentComesBackAfterARestartToBeSent()
    {
        showPage();
        searchAndSelect();
        // The amount equals the first seeded payment of 200. If the start looked for this
        // instalment in the history, it would find that older payment and take the new one for
        // booked.
        dialogs_.instalments = {QList<LocalSalePayment>{terminalCard("200")}};
        dialogs_.whenCollected = [this] { status_->state = ExternalSyncState::offline; };
        click(QStringLiteral("layby_receive_payment"));
        QVERIFY(state().pendingPaymentCommand);
        QCOMPARE(posts(routes::laybyPayment), 0);
        const QString uuid = dialogs_.instalmentRequests.last().commandUuid;
        const QList<LocalSalePayment> tenders = state().pendingPaymentCommand->tenders;

        page_.reset();
        evidence_->reopen();
        makeWorkflow();
        // Online again before the page opens, so a start that wanted to read the lay-by back could
        // do so. The test expects no need for it, because the journal shows that the command was
        // not sent.
        status_->state = ExternalSyncState::online;
        reported_.clear();
        showPage();
        QCOMPARE(reported_, QList<bool>{true});
        QVERIFY2(state().pendingPaymentCommand, "the instalment did not come back");
        QCOMPARE(state().pendingPaymentCommand->tenders, tenders);
        QVERIFY(state().unsettled.isEmpty());
        QVERIFY(!shown(QStringLiteral("layby_release")));
        QCOMPARE(find<QPushButton>(page(), QStringLiteral("layby_retry"))->text(),
                 QStringLiteral("Retry payment submission"));
        click(QStringLiteral("layby_retry"));
        QCOMPARE(posts(routes::laybyPayment), 1);
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
        // The card was charged for this instalment and the ERP now has it, so the charge stays and
        // no refund may have been asked of the terminal.
        QCOMPARE(terminalRefunds(), 0);
        QTRY_COMPARE(evidence_->stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(held().isEmpty());
        QCOMPARE(reported_.last(), false);
    }

    // Differs from the cancelled cash instalment just in the tender. Cancelling would drop a
    // command whose card money is already taken, so the page hides the button and leaves the
    // retry.
    void aCardChargedOnTheTerminalCannotBeCancelled()
    {
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyPayment, ErpSimFault::respond(400));
        dialogs_.instalments = {QList<LocalSalePayment>{terminalCard("100")}};
        click(QStringLiteral("layby_receive_payment"));
        QVERIFY(available(QStringLiteral("layby_retry")));
        QVERIFY(!shown(QStringLiteral("layby_cancel_pending")));
    }

    // An instalment whose answer was lost may be booked: the page shows it as the journal holds it
    // and offers the read-back itself. Checked with the ERP, a booked instalment ends and one the ERP
    // does not hold is sent again, once; other lay-bys are worked on as before.
    void anUnknownOutcomeIsCheckedWithTheErpFromThePage_data()
    {
        // The button's label is part of the data because the pending notice must name the button
        // in the same language. The labels are written out here and not looked up, so a missing
        // translation fails.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("check");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("booked") << english << true << QStringLiteral("Check with the ERP");
        QTest::newRow("not booked") << english << false << QStringLiteral("Check with the ERP");
        QTest::newRow("booked, Spanish") << QLocale(QLocale::Spanish, QLocale::Spain) << true
                                         << QStringLiteral("Consultar con el ERP");
    }

    void anUnknownOutcomeIsCheckedWithTheErpFromThePage()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, committed);
        QFETCH(QString, check);
        installAppLocalization(locale);
        seedLayby(conn_->erp, QStringLiteral("LBRB000302"), 400, {100});
        showPage();
        searchAndSelect();
        // Both faults look the same to the till, which gets no answer. They differ in the ledger:
        // commitThenDrop books the payment first, and closeWithoutAnswer books nothing.
        conn_->erp.faults().push(Method::Post, routes::laybyPayment,
                                 committed ? ErpSimFault::commitThenDrop() : ErpSimFault::closeWithoutAnswer());
        dialogs_.instalments = {QList<LocalSalePayment>{tender("100")}};
        click(QStringLiteral("layby_receive_payment"));
        // Taken from the page's own text in the installed language, so the same line works for the
        // Spanish row.
        const QString unknown = LaybyPaymentsPage::messageText({LaybyPageMessage::Kind::outcomeUnknown, {}});
        QCOMPARE(notice(QStringLiteral("layby_failure")), unknown);
        QVERIFY(!shown(QStringLiteral("layby_retry")));
        QVERIFY(!shown(QStringLiteral("layby_cancel_pending")));
        // The payment may be booked: the journal holds the till with it, whatever the page shows.
        const MoneyHold hold = moneyHoldOf(await(evidence_->open(terminal().id)));
        QCOMPARE(hold.kinds, QList<MoneyCommandKind>{MoneyCommandKind::laybyInstalment});
        QVERIFY(!available(QStringLiteral("layby_receive_payment")));
        QCOMPARE(find<QPushButton>(page(), QStringLiteral("layby_check_erp"))->text(), check);
        QVERIFY(available(QStringLiteral("layby_check_erp")));
        QVERIFY2(notice(QStringLiteral("layby_pending_notice")).contains(check),
                 qPrintable(notice(QStringLiteral("layby_pending_notice"))));
        const int postsBefore = posts(routes::laybyPayment);

        click(QStringLiteral("layby_check_erp"));
        // The check reads and does not send: the number of posts is unchanged even when the
        // payment turns out not to be booked.
        QCOMPARE(posts(routes::laybyPayment), postsBefore);
        QVERIFY(state().unsettled.isEmpty());
        QVERIFY(!shown(QStringLiteral("layby_check_erp")));
        QVERIFY(state().notice);
        if (committed) {
            QCOMPARE(state().notice->kind, LaybyPageMessage::Kind::recoveredBooked);
        } else {
            QCOMPARE(state().notice->kind, LaybyPageMessage::Kind::recoveredNotBooked);
            QCOMPARE(conn_->erp.laybys().ledger().size(), 0);
            // Known not to be booked, the instalment can now be sent. Both rows then meet in the
            // same end state: one ledger entry and no hold in the journal.
            click(QStringLiteral("layby_retry"));
        }
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
        QVERIFY(!state().hasPending());
        QVERIFY(moneyHoldOf(await(evidence_->open(terminal().id))).kinds.isEmpty());
        QCOMPARE(reported_.last(), false);

        // The other lay-by owes 300, so an instalment of 50 fits. It is the second ledger entry,
        // which shows that the settled instalment no longer blocks the page.
        search(QStringLiteral("Khumalo"));
        selectRow(QStringLiteral("LBRB000302"));
        QVERIFY(!shown(QStringLiteral("layby_blocked")));
        dialogs_.instalments = {QList<LocalSalePayment>{tender("50")}};
        click(QStringLiteral("layby_receive_payment"));
        QCOMPARE(conn_->erp.laybys().ledger().size(), 2);
    }

    // A restart that cannot reach the ERP leaves the lost answer unread: the page names the
    // read-back and offers it, and it settles the instalment once the ERP answers.
    void aLostAnswerLeftUnreadAtTheStartIsCheckedFromThePage()
    {
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyPayment, ErpSimFault::commitThenDrop());
        dialogs_.instalments = {QList<LocalSalePayment>{tender("100")}};
        click(QStringLiteral("layby_receive_payment"));

        page_.reset();
        evidence_->reopen();
        makeWorkflow();
        // The start happens offline, so its read-back cannot succeed and the command stays
        // unsettled. The page must not offer a retry here, because the payment was in fact booked
        // and a second post would book it twice.
        status_->state = ExternalSyncState::offline;
        showPage();
        QCOMPARE(state().unsettled.size(), 1);
        QVERIFY(available(QStringLiteral("layby_check_erp")));
        QVERIFY(!shown(QStringLiteral("layby_retry")));
        QVERIFY(notice(QStringLiteral("layby_pending_notice")).contains(QStringLiteral("Check with the ERP")));

        status_->state = ExternalSyncState::online;
        click(QStringLiteral("layby_check_erp"));
        QVERIFY(state().unsettled.isEmpty());
        QCOMPARE(state().notice->kind, LaybyPageMessage::Kind::recoveredBooked);
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
        QVERIFY(!state().hasPending());
        QCOMPARE(reported_.last(), false);
    }

    void printing_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QList<int>>("failing");
        QTest::addColumn<int>("printed");
        QTest::addColumn<bool>("failureShown");
        QTest::newRow("paid off: receipt and final invoice") << "500" << QList<int>{} << 2 << false;
        QTest::newRow("0.01 left: receipt only") << "499.99" << QList<int>{} << 1 << false;
        QTest::newRow("receipt fails: final invoice still") << "500" << QList<int>{0} << 1 << true;
    }

    // The balance is 500, so paying 500 prints a receipt and a final invoice, and 499.99 leaves
    // 0.01 and prints the receipt alone. In the failing row call 0 is the receipt and call 1 the
    // invoice, which gives 2 calls and 1 printed. The ledger has one entry in every row, as a
    // printing failure must not lead to another payment.
    void printing()
    {
        QFETCH(QString, amount);
        QFETCH(QList<int>, failing);
        QFETCH(int, printed);
        QFETCH(bool, failureShown);
        printer_.failing = failing;
        showPage();
        searchAndSelect();
        dialogs_.instalments = {QList<LocalSalePayment>{tender(amount.toLatin1().constData())}};
        click(QStringLiteral("layby_receive_payment"));
        QCOMPARE(printer_.calls, failing.isEmpty() ? printed : printed + 1);
        QCOMPARE(printer_.printed.size(), printed);
        QCOMPARE(notice(QStringLiteral("layby_failure")),
                 failureShown ? QStringLiteral("The payment was saved in ERP, but printing failed. Print the lay-by "
                                               "documents again without submitting another payment.")
                              : QString());
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
        QVERIFY(available(QStringLiteral("layby_print")));
        // A new search leaves the paid lay-by behind, and with it the offer to print its documents
        // again.
        search(QStringLiteral("Khumalo"));
        QVERIFY(!shown(QStringLiteral("layby_print")));
    }

    void anOverpaymentShowsTheGatewaysRefusal_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << "ERP could not complete the lay-by operation: "
                                 << "Payment exceeds the current layby balance.";
        // The refusal is the terminal's own check, so it is in the screen's language too.
        QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain)
                                 << "ERP no pudo completar la operación a plazo: "
                                 << "El pago supera el saldo actual de la venta a plazo.";
    }

    // The tender of 600 is more than the balance of 500. The whole message is compared, so both
    // the page's own prefix and the reason after it have to be in the installed language.
    void anOverpaymentShowsTheGatewaysRefusal()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, prefix);
        QFETCH(QString, refusal);
        installAppLocalization(locale);
        showPage();
        searchAndSelect();
        dialogs_.instalments = {QList<LocalSalePayment>{tender("600")}};
        click(QStringLiteral("layby_receive_payment"));
        QCOMPARE(notice(QStringLiteral("layby_failure")), prefix + refusal);
    }

    void anEmptyOrCancelledCodeSendsNothing()
    {
        showPage();
        searchAndSelect();
        // An empty code is a mistake the cashier is told about. The missing code further down is a
        // deliberate cancel: it shows no message and also clears the earlier one. Neither reaches
        // the ERP.
        dialogs_.codes = {QString()};
        click(QStringLiteral("layby_expire"));
        QCOMPARE(notice(QStringLiteral("layby_failure")),
                 QStringLiteral("Enter a valid supervisor authorisation code."));
        dialogs_.codes = {std::nullopt};
        click(QStringLiteral("layby_refund"));
        QCOMPARE(notice(QStringLiteral("layby_failure")), QString());
        QCOMPARE(posts(routes::laybyExpire) + posts(routes::laybyRefund), 0);
    }

    void withoutCashOrCardTheRefundStopsAtTheTypeDialog()
    {
        // EFT alone leaves nothing to refund with, so the dialog opens with an empty list and the
        // refund ends there, although the supervisor's code was right.
        repository_.payTypes = {LocalPayType{4, QStringLiteral("EFT"), QStringLiteral("Bank transfer"), false}};
        showPage();
        searchAndSelect();
        dialogs_.codes = {QStringLiteral("4826")};
        dialogs_.typeAnswers = {true};
        click(QStringLiteral("layby_refund"));
        QCOMPARE(dialogs_.typeOptions, QList<QList<LocalPayType>>({{}}));
        QCOMPARE(posts(routes::laybyRefund), 0);
    }

    // The cashier hands over what the ERP refunded, so the notice names the amount it answered.
    void aCashRefundShowsTheRefundedAmount()
    {
        showPage();
        searchAndSelect();
        dialogs_.codes = {QStringLiteral("4826")};
        // Takes the first type offered, which is cash. The refund is the 200 and 300 paid so far,
        // hence R 500.00 in the notice.
        dialogs_.typeAnswers = {true};
        click(QStringLiteral("layby_refund"));
        QCOMPARE(posts(routes::laybyRefund), 1);
        QCOMPARE(notice(QStringLiteral("layby_notice")),
                 QStringLiteral("The lay-by was refunded and voided. Refunded: R 500.00."));
    }

    // The cashier knows what is to be handed over before a supervisor is called to the till.
    void aRefundShowsItsAmountBeforeTheCodeAndPayTypeAreAsked_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringLiteral("Amount to refund: R 500.00\nSupervisor authorisation code");
        QTest::newRow("Spanish") << QLocale(QLocale::Spanish, QLocale::Spain)
                                 << QStringLiteral(
                                        "Importe a reembolsar: R 500.00\nCódigo de autorización del supervisor");
    }

    void aRefundShowsItsAmountBeforeTheCodeAndPayTypeAreAsked()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, prompt);
        installAppLocalization(locale);
        showPage();
        searchAndSelect();
        dialogs_.codes = {QStringLiteral("4826")};
        // The pay type dialog is dismissed, so the test can check both questions and their order
        // without a refund being made.
        dialogs_.typeAnswers = {false};
        click(QStringLiteral("layby_refund"));
        QCOMPARE(dialogs_.asked, (QStringList{prompt, QStringLiteral("pay type")}));
        QCOMPARE(posts(routes::laybyRefund), 0);

        // An expiry hands nothing over: its code dialog names no amount.
        dialogs_.asked.clear();
        // The code is cancelled, as the test is about the prompt alone and the lay-by should stay
        // as it is.
        dialogs_.codes = {std::nullopt};
        click(QStringLiteral("layby_expire"));
        QCOMPARE(dialogs_.asked, QStringList{LaybyPaymentsPage::codePrompt(std::nullopt)});
        QVERIFY(!LaybyPaymentsPage::codePrompt(std::nullopt).contains(QLatin1String("R 500.00")));
    }

    // After the ERP took a refund or an expiry the page shows the lay-by as the ERP now holds it:
    // voided, owing nothing, its history as the ERP has it, and no longer among the active lay-bys.
    void afterARefundOrExpiryThePageShowsTheLaybyAsTheErpHoldsIt_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<int>("historyRows");
        QTest::newRow("refund") << true << 3;
        QTest::newRow("expiry") << false << 2;
    }

    // A refund adds its own entry to the two seeded payments, which makes 3 history rows, while an
    // expiry pays nothing back and leaves 2. Both add one ledger entry and bring the balance to
    // zero. The lay-by stays selected for the cashier to read although the results are empty, so
    // its buttons must be off: a second refund would pay the customer twice.
    void afterARefundOrExpiryThePageShowsTheLaybyAsTheErpHoldsIt()
    {
        QFETCH(bool, refund);
        QFETCH(int, historyRows);
        showPage();
        searchAndSelect();
        dialogs_.codes = {QStringLiteral("4826")};
        dialogs_.typeAnswers = {true};
        click(refund ? QStringLiteral("layby_refund") : QStringLiteral("layby_expire"));
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
        QVERIFY(state().selected && !state().selected->isActive());
        QCOMPARE(find<QLabel>(page(), QStringLiteral("layby_selected_balance"))->text(), QStringLiteral("R 0.00"));
        QCOMPARE(page().findChildren<QWidget*>(QStringLiteral("layby_history_entry")).size(), historyRows);
        QCOMPARE(find<DataTable>(page(), QStringLiteral("layby_results"))->rowCount(), 0);
        for (const char* button : {"layby_receive_payment", "layby_refund", "layby_expire"})
            QVERIFY2(!available(QString::fromLatin1(button)), button);

        // Searched by its own number, so an empty result means that the lay-by is no longer
        // listed, not that the search was too narrow.
        search(QStringLiteral("LBRB000301"));
        QVERIFY(state().results.isEmpty());
        QVERIFY(shown(QStringLiteral("layby_empty_state")));
    }

    // The refund stands once the ERP took it, whether or not the terminal's copies caught up: the
    // cashier is told what to hand over all the same.
    void aCashRefundWhoseRefreshFailedShowsTheRefundedAmount()
    {
        // Makes the refresh after the accepted refund throw. The refund slip must still print,
        // because the ERP's answer already settled the amount.
        failAcceptedRefresh_ = true;
        showPage();
        searchAndSelect();
        dialogs_.codes = {QStringLiteral("4826")};
        dialogs_.typeAnswers = {true};
        click(QStringLiteral("layby_refund"));
        QCOMPARE(posts(routes::laybyRefund), 1);
        QCOMPARE(notice(QStringLiteral("layby_notice")),
                 QStringLiteral("The lay-by change was saved in ERP. Refunded: R 500.00. Local synchronisation "
                                "still needs to finish."));
        QCOMPARE(printer_.printed.size(), 1);
    }

    // The cashier keeps a slip of the cash handed over: the lay-by receipt's layout carrying, as a
    // payment going out, the amount the ERP answered (not what the terminal worked out), printed on
    // the slip printer. A printer that fails never undoes the refund.
    void aCashRefundPrintsTheErpsAmountOnASlip_data()
    {
        QTest::addColumn<QString>("answered"); // the ERP's refunded amount when scripted, else empty
        QTest::addColumn<bool>("printerFails");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("totalPaid");
        QTest::newRow("everything paid refunded") << QString() << false << "-500.00"
                                                  << "0.00";
        // Of the 500 paid the ERP gives back 480, so the slip shows -480.00 as the payment and 500
        // - 480 = 20.00 as the total still paid. The terminal's own figure would have been 500, so
        // this row tells the two sources apart.
        QTest::newRow("the ERP keeps part") << "480" << false << "-480.00"
                                            << "20.00";
        QTest::newRow("the slip printer fails") << QString() << true << QString() << QString();
    }

    void aCashRefundPrintsTheErpsAmountOnASlip()
    {
        QFETCH(QString, answered);
        QFETCH(bool, printerFails);
        QFETCH(QString, amount);
        QFETCH(QString, totalPaid);
        if (printerFails) printer_.failing = {0};
        repository_.configuration->slipPrinter = QStringLiteral("Front slips");
        if (!answered.isEmpty()) {
            // Answers the next refund in place of the simulator, with an amount and a payment
            // number that the test chose. The slip must carry both.
            conn_->answerNext(Method::Post, routes::laybyRefund,
                              QStringLiteral(R"({"success":true,"invoiceNo":"LBRB000301",)"
                                             R"("refundPaymentNo":"LBRB000301-R9","refundedAmount":%1})")
                                  .arg(answered)
                                  .toUtf8());
        }
        showPage();
        searchAndSelect();
        dialogs_.codes = {QStringLiteral("4826")};
        dialogs_.typeAnswers = {true};
        click(QStringLiteral("layby_refund"));
        QCOMPARE(posts(routes::laybyRefund), 1);
        QCOMPARE(printer_.calls, 1);
        const QString refunded = answered.isEmpty() ? QStringLiteral("500") : answered;
        QCOMPARE(notice(QStringLiteral("layby_notice")),
                 QStringLiteral("The lay-by was refunded and voided. Refunded: R %1.00.").arg(refunded));
        if (printerFails) {
            QVERIFY(printer_.printed.isEmpty());
            QCOMPARE(notice(QStringLiteral("layby_failure")),
                     QStringLiteral("The lay-by was refunded in ERP, but its refund slip could not be printed. The "
                                    "refund stands; do not refund the customer again."));
            QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
            // The one ledger entry is a refund, so the failed slip neither undid it nor led to
            // another one.
            QVERIFY(conn_->erp.laybys().ledger().front().kind == ErpSimLaybyLedgerEntry::Kind::refund);
            QVERIFY2(!available(QStringLiteral("layby_refund")), "the refunded lay-by offers a second refund");
            // Nothing was printed, so there is no slip for the checks below to read.
            return;
        }
        QCOMPARE(notice(QStringLiteral("layby_failure")), QString());
        QCOMPARE(printer_.printed.size(), 1);
        QCOMPARE(printer_.printed.front().size(), 1);
        const ReprintJob slip = printer_.printed.front().front();
        QCOMPARE(slip.kind, ReprintKind::laybyPayment);
        // A first print and not a reprint, so the slip must not be marked as a copy.
        QVERIFY(!slip.isCopy);
        QCOMPARE(slip.copies, 1);
        QCOMPARE(printer_.printerNames, QList<std::optional<QString>>{QStringLiteral("Front slips")});
        // The refund's number comes from the simulator's ledger when it booked the refund, and
        // from the scripted answer otherwise.
        const QString paymentNo =
            answered.isEmpty() ? conn_->erp.laybys().ledger().front().paymentNo : QStringLiteral("LBRB000301-R9");

        // What the slip printer puts on paper.
        const ReprintPdf pdf = await(PaymentReprintPdfBuilder::build(slip, reprintLabels(AppLocalizations::of())));
        const QString printed = PdfInspection::text(pdf.bytes);
        for (const QString& expected : {paymentNo, QStringLiteral("LBRB000301"), QStringLiteral("Naledi Khumalo"),
                                        QStringLiteral("Cash"), amount, totalPaid, QStringLiteral("Thandi N")})
            QVERIFY2(printed.contains(expected),
                     qPrintable(QStringLiteral("the refund slip does not show %1:\n%2").arg(expected, printed)));
    }

    void aHandKeyedCardRefundRefusedIsNotKeptPending()
    {
        // Card comes first here so that the type dialog, which takes the first option, chooses it.
        // The other card refund tests do the same.
        repository_.payTypes = {card(), cash()};
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyRefund, ErpSimFault::respond(400));
        dialogs_.codes = {QStringLiteral("4826")};
        dialogs_.typeAnswers = {true};
        // Keyed by hand, the refund leaves no terminal approval behind. A refusal therefore has
        // nothing to hold, and the cashier can simply start the refund again.
        dialogs_.cardRefunds = {RefundCaptureAnswer{2, dec("500"), QStringLiteral("4242"), CardCaptureMode::manual}};
        click(QStringLiteral("layby_refund"));
        QVERIFY(!state().pendingRefundCommand);
        QVERIFY(!shown(QStringLiteral("layby_retry")));
        QVERIFY(available(QStringLiteral("layby_refund")));
        QVERIFY(held().isEmpty());
    }

    void aTerminalCardRefundRefusedStaysPendingAndIsSentWithTheSameEvidence()
    {
        repository_.payTypes = {card(), cash()};
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyRefund, ErpSimFault::respond(400));
        dialogs_.codes = {QStringLiteral("4826")};
        dialogs_.typeAnswers = {true};
        dialogs_.cardRefunds = {RefundCaptureAnswer{2, dec("500"), QString(), CardCaptureMode::terminal}};
        // The simulator counts connections over the whole run, so the test compares with the count
        // just before the refund and again just before the retry.
        const int terminalRequests = terminalSim_.connectionsAccepted();
        click(QStringLiteral("layby_refund"));
        QVERIFY(terminalSim_.connectionsAccepted() > terminalRequests);
        QVERIFY(state().pendingRefundCommand);
        QCOMPARE(find<QPushButton>(page(), QStringLiteral("layby_retry"))->text(),
                 QStringLiteral("Retry refund submission"));
        QVERIFY(!shown(QStringLiteral("layby_cancel_pending")));
        QCOMPARE(held().size(), 1);
        QCOMPARE(reported_.last(), true);
        // Read while the refund is pending, since the command leaves the state once the ERP
        // accepts it. The body sent by the retry must contain this reference.
        const QString reference = state().pendingRefundCommand->reference;

        const int afterRefund = terminalSim_.connectionsAccepted();
        click(QStringLiteral("layby_retry"));
        // No new connection during the retry: the customer already has the money on the card, and
        // asking the terminal again could refund it twice.
        QCOMPARE(terminalSim_.connectionsAccepted(), afterRefund);
        QCOMPARE(posts(routes::laybyRefund), 2);
        QVERIFY(!state().pendingRefundCommand);
        QCOMPARE(QString::fromStdString(conn_->lastBody(Method::Post, routes::laybyRefund).dump()).contains(reference),
                 true);
        QVERIFY(held().isEmpty());
        QCOMPARE(reported_.last(), false);
    }

    // The ERP holds the command once it answered; evidence that stays behind is only read again.
    void aCommandTheJournalCannotMarkAsSentIsNotSent_data()
    {
        QTest::addColumn<bool>("refund");
        QTest::newRow("instalment") << false;
        QTest::newRow("refund") << true;
    }

    // A refused command sent again: had it left while the journal still said refused, a restart
    // would offer to release money the ERP may hold.
    void aCommandTheJournalCannotMarkAsSentIsNotSent()
    {
        // Both rows first get a refused command with one held card approval, then try to send it
        // while the journal cannot write states. The page must write "sent" before it sends, so a
        // failed write has to stop the request. Once the journal works again the same command goes
        // through, which makes 2 posts in all.
        QFETCH(bool, refund);
        repository_.payTypes = {card(), cash()};
        showPage();
        searchAndSelect();
        const QLatin1StringView route = refund ? routes::laybyRefund : routes::laybyPayment;
        conn_->erp.faults().push(Method::Post, route, ErpSimFault::respond(400));
        if (refund) {
            dialogs_.codes = {QStringLiteral("4826")};
            dialogs_.typeAnswers = {true};
            dialogs_.cardRefunds = {RefundCaptureAnswer{2, dec("500"), QString(), CardCaptureMode::terminal}};
            click(QStringLiteral("layby_refund"));
        } else {
            dialogs_.instalments = {QList<LocalSalePayment>{terminalCard("100")}};
            click(QStringLiteral("layby_receive_payment"));
        }
        QCOMPARE(held().size(), 1);
        // Taken while the approval is held, because held() is empty after the command has ended
        // and the row is still to be checked.
        const QString key = held().constFirst().commandUuid;

        evidence_->failStateWrites = true;
        click(QStringLiteral("layby_retry"));
        // Still the one refused post. The row stays refused and the approval stays held, so the
        // till is where it was before the retry.
        QCOMPARE(posts(route), 1);
        QVERIFY2(state().failure, "nothing was sent, yet the page shows no failure");
        QCOMPARE(evidence_->stored(key)->state, MoneyCommandState::refused);
        QCOMPARE(held().size(), 1);
        QVERIFY(refund ? bool(state().pendingRefundCommand) : bool(state().pendingPaymentCommand));
        QCOMPARE(reported_.last(), true);

        evidence_->failStateWrites = false;
        click(QStringLiteral("layby_retry"));
        QCOMPARE(posts(route), 2);
        QVERIFY2(!state().failure, "the ERP took the command, yet the page shows a failure");
        QVERIFY(!state().pendingRefundCommand);
        QVERIFY(!state().pendingPaymentCommand);
        QCOMPARE(evidence_->stored(key)->state, MoneyCommandState::done);
        QCOMPARE(reported_.last(), false);
    }

    void aLostRefundTheErpDoesNotHoldIsSentAgainOrReleased_data()
    {
        QTest::addColumn<bool>("byCard");
        QTest::addColumn<bool>("restart");
        QTest::newRow("cash") << false << false;
        QTest::newRow("card") << true << false;
        QTest::newRow("card, after a restart") << true << true;
    }

    // A refund whose answer was lost and which the lay-by, read back, shows the ERP never took. In
    // cash nothing was handed over and it ends. A card refund the terminal approved is the refund's:
    // it is sent again with it, never released, also after a restart, which asks the supervisor's
    // code again (it is never kept). The page names only what it offers.
    void aLostRefundTheErpDoesNotHoldIsSentAgainOrReleased()
    {
        // One fault covers the three rows: the ERP drops the refund without booking it. The rows
        // then differ in what the customer holds. In cash nothing was handed over, so the command
        // ends. By card the terminal has paid, so the refund must still reach the ERP with that
        // card refund.
        QFETCH(bool, byCard);
        QFETCH(bool, restart);
        repository_.payTypes = byCard ? QList<LocalPayType>{card(), cash()} : QList<LocalPayType>{cash(), card()};
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyRefund, ErpSimFault::closeWithoutAnswer());
        dialogs_.codes = {QStringLiteral("4826")};
        dialogs_.typeAnswers = {true};
        if (byCard) dialogs_.cardRefunds = {RefundCaptureAnswer{2, dec("500"), QString(), CardCaptureMode::terminal}};
        click(QStringLiteral("layby_refund"));
        QCOMPARE(posts(routes::laybyRefund), 1);
        QCOMPARE(terminalRefunds(), byCard ? 1 : 0);
        // Read from the journal before the read-back. The transaction id is needed at the end,
        // when the accepted request must contain it.
        const QList<CardOperation> refunds = await(evidence_->open(terminal().id)).cardOperations;
        QCOMPARE(refunds.size(), byCard ? 1 : 0);
        // A start reads the lay-by back by itself, and without a restart the cashier asks for it
        // with the button. Both must reach the same state without another post.
        if (restart) {
            page_.reset();
            evidence_->reopen();
            makeWorkflow();
            showPage();
        } else {
            QVERIFY(available(QStringLiteral("layby_check_erp")));
            click(QStringLiteral("layby_check_erp"));
        }
        QCOMPARE(posts(routes::laybyRefund), 1);
        QVERIFY(state().unsettled.isEmpty());
        QVERIFY(state().notice);

        if (!byCard) {
            QCOMPARE(state().notice->kind, LaybyPageMessage::Kind::refundNotBooked);
            QVERIFY(held().isEmpty());
            QVERIFY(!shown(QStringLiteral("layby_retry")));
            QCOMPARE(reported_.last(), false);
            return;
        }
        QCOMPARE(state().notice->kind, LaybyPageMessage::Kind::recoveredNotBooked);
        QVERIFY(!available(QStringLiteral("layby_release")));
        QVERIFY(available(QStringLiteral("layby_retry")));
        // The first retry meets the cancelled code and sends nothing, and the second one, below,
        // gets 4826. Without a restart the queue of codes is already empty, so a page that asked
        // for the code again would get none and the retry would fail the test.
        if (restart) {
            // Without the code nothing is sent; with it, the refund goes with its card refund.
            dialogs_.codes = {std::nullopt, QStringLiteral("4826")};
            click(QStringLiteral("layby_retry"));
            QCOMPARE(posts(routes::laybyRefund), 1);
            QVERIFY(available(QStringLiteral("layby_retry")));
        }
        click(QStringLiteral("layby_retry"));
        QCOMPARE(posts(routes::laybyRefund), 2);
        QVERIFY(QString::fromStdString(conn_->lastBody(Method::Post, routes::laybyRefund).dump())
                    .contains(refunds.constFirst().terminalTransactionId));
        // Still the one refund from the start: the retry told the ERP about it and did not ask the
        // terminal for another.
        QCOMPARE(terminalRefunds(), 1);
        QVERIFY(!state().hasPending());
        QVERIFY(held().isEmpty());
        QVERIFY(moneyHoldOf(await(evidence_->open(terminal().id))).kinds.isEmpty());
        QCOMPARE(reported_.last(), false);
    }

    // ---- A card charged or refunded for an operation the ERP refused has a way out ----------------

    void aRefusedCardInstalmentIsReleasedOnceItsChargeIsRefunded()
    {
        // The release needs a supervisor's code and gives the card its money back through the
        // terminal. After that the command is gone from the page and the journal, and the
        // instalment was posted just the once that the ERP refused.
        refuseACardInstalment();
        QVERIFY(available(QStringLiteral("layby_release")));
        dialogs_.releaseCodes = {QStringLiteral("4826")};
        click(QStringLiteral("layby_release"));
        QCOMPARE(terminalRefunds(), 1);
        QCOMPARE(terminalRequests_.last().amount.isEmpty(), false);
        QVERIFY(held().isEmpty());
        QVERIFY(!state().pendingPaymentCommand);
        QCOMPARE(notice(QStringLiteral("layby_notice")), QStringLiteral("The card approvals were released."));
        QCOMPARE(reported_.last(), false);
        QVERIFY(available(QStringLiteral("layby_search")));
        QCOMPARE(posts(routes::laybyPayment), 1);
    }

    void aChargeWhoseRefundIsDeclinedStaysHeld()
    {
        refuseACardInstalment();
        // Set after the helper, so just the refund meets it. The terminal is asked once and says
        // no, so the customer does not have the money back. The approval has to stay held with
        // both ways out still open: send the instalment again or try the release again.
        terminalSim_.setDefaultAnswer(CardTerminalSimAnswer::declined());
        dialogs_.releaseCodes = {QStringLiteral("4826")};
        click(QStringLiteral("layby_release"));
        QCOMPARE(terminalRefunds(), 1);
        QCOMPARE(held().size(), 1);
        QVERIFY(state().pendingPaymentCommand);
        QCOMPARE(
            notice(QStringLiteral("layby_failure")),
            QStringLiteral("The card terminal did not approve the refund of the card charge. Nothing was released."));
        QVERIFY(available(QStringLiteral("layby_retry")));
        QVERIFY(available(QStringLiteral("layby_release")));
    }

    void aWrongCodeReleasesNothing()
    {
        refuseACardInstalment();
        // The right code is changed after the instalment was refused, so the queued 4826 is now
        // wrong. The code is checked before the terminal is asked, which is why there is no refund
        // to take back.
        repository_.supervisorCode = QStringLiteral("9999");
        dialogs_.releaseCodes = {QStringLiteral("4826")};
        click(QStringLiteral("layby_release"));
        QCOMPARE(terminalRefunds(), 0);
        QCOMPARE(held().size(), 1);
        QVERIFY(state().pendingPaymentCommand);
    }

    void anUnknownOutcomeIsNeverReleased()
    {
        showPage();
        searchAndSelect();
        // The ERP did book this payment although the till got no answer. Releasing it would refund
        // the card while the lay-by counts the money as paid.
        conn_->erp.faults().push(Method::Post, routes::laybyPayment, ErpSimFault::commitThenDrop());
        dialogs_.instalments = {QList<LocalSalePayment>{terminalCard("100")}};
        click(QStringLiteral("layby_receive_payment"));
        QVERIFY(!shown(QStringLiteral("layby_release")));
        QVERIFY(!state().mayRelease());
        QCOMPARE(held().size(), 1);
    }

    // A card refund the terminal approved and the ERP refused: the customer holds the money, so the
    // release forgets the approval without touching the card again.
    void aRefusedTerminalCardRefundIsReleasedWithoutTheTerminal_data()
    {
        QTest::addColumn<bool>("slipPrints");
        QTest::newRow("its slip printed") << true;
        QTest::newRow("its slip not printed") << false;
    }

    void aRefusedTerminalCardRefundIsReleasedWithoutTheTerminal()
    {
        QFETCH(bool, slipPrints);
        repository_.payTypes = {card(), cash()};
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyRefund, ErpSimFault::respond(400));
        dialogs_.codes = {QStringLiteral("4826")};
        dialogs_.typeAnswers = {true};
        dialogs_.cardRefunds = {RefundCaptureAnswer{2, dec("500"), QString(), CardCaptureMode::terminal}};
        click(QStringLiteral("layby_refund"));
        QCOMPARE(terminalRefunds(), 1);
        dialogs_.releaseCodes = {QStringLiteral("4826")};
        // printer_.calls is the index of the next call, so the slip of this release is the one
        // that fails, however many calls came before.
        if (!slipPrints) printer_.failing = {printer_.calls};
        click(QStringLiteral("layby_release"));
        // The same count as before the release: the terminal paid the customer when the refund was
        // captured, and a second request would pay again.
        QCOMPARE(terminalRefunds(), 1);
        QVERIFY(held().isEmpty());
        QVERIFY(!state().pendingRefundCommand);
        QCOMPARE(reported_.last(), false);
        // The money paid out is never forgotten: recorded in the journal, and a slip names it.
        const QString refundId = terminalRequests_.last().transactionId;
        const auto refund = await(evidence_->journal().cardOperation(refundId));
        QVERIFY(refund && refund->paidOut);
        QVERIFY(!refund->paidOut->supervisor.isEmpty());
        // The state is released and not done, which keeps a refund the ERP does not have apart
        // from one that it booked.
        QCOMPARE(evidence_->stored(refund->commandKey)->state, MoneyCommandState::released);
        const QString failure = notice(QStringLiteral("layby_failure"));
        if (!slipPrints) {
            // The page says the slip did not print and where it prints again.
            QVERIFY2(failure.contains(QStringLiteral("Print it again from Reprints")) &&
                         failure.contains(QStringLiteral("CARD REFUND PAID OUT")) && failure.contains(refundId),
                     qPrintable(failure));
            return;
        }
        QVERIFY2(!failure.contains(QStringLiteral("Reprints")), qPrintable(failure));
        QVERIFY(!printer_.printed.isEmpty());
        const ReprintJob& slip = printer_.printed.last().last();
        QCOMPARE(slip.kind, ReprintKind::paidOutCardRefund);
        // Reads one text from the slip's header. The slip must name the same transaction, command
        // and supervisor as the journal, so that the payment can be traced from the paper.
        const auto textAt = [&slip](const char* key) {
            return QString::fromStdString(slip.payload["header"][key].get<std::string>());
        };
        QCOMPARE(textAt("transactionId"), refundId);
        QCOMPARE(textAt("amount"), QStringLiteral("500.00"));
        QCOMPARE(textAt("commandId"), refund->commandKey);
        QCOMPARE(textAt("laybyNo"), QStringLiteral("LBRB000301"));
        QCOMPARE(textAt("supervisor"), refund->paidOut->supervisor);
    }

    void aChargeTheInstalmentDoesNotCarryIsGivenBack_data()
    {
        QTest::addColumn<bool>("takenByTerminal");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("answerLost"); // the ERP booked the instalment and its answer was lost
        QTest::newRow("approved, said after the ERP recorded the instalment") << true << false << false;
        QTest::newRow("approved, said after a restart") << true << true << false;
        QTest::newRow("approved, the instalment read back after a restart") << true << true << true;
        QTest::newRow("never taken, said after the ERP recorded the instalment") << false << false << false;
    }

    // The card terminal's answer to an instalment's charge and its status query are both lost, and
    // the cashier takes the instalment in cash instead. The ERP records the instalment without the
    // charge, so a charge the terminal did take is the customer's money: once a supervisor says so
    // it is given back, once, and the instalment ends; until then it holds the section, across a
    // restart too, and also when the ERP's answer was lost and the lay-by is read back.
    void aChargeTheInstalmentDoesNotCarryIsGivenBack()
    {
        QFETCH(bool, takenByTerminal);
        QFETCH(bool, restart);
        QFETCH(bool, answerLost);
        // Three hang-ups are queued and used in order: the charge, the query about it, and the
        // question asked when the supervisor speaks. processedWhenLost decides whether the
        // terminal took the money although its answer was lost.
        CardTerminalSimAnswer lost = CardTerminalSimAnswer::hangUp();
        lost.processedWhenLost = takenByTerminal;
        terminalSim_.enqueue(lost);
        terminalSim_.enqueue(CardTerminalSimAnswer::hangUp());
        // The terminal cannot be asked when the supervisor's word is taken either.
        terminalSim_.enqueue(CardTerminalSimAnswer::hangUp());
        showPage();
        searchAndSelect();
        if (answerLost) conn_->erp.faults().push(Method::Post, routes::laybyPayment, ErpSimFault::commitThenDrop());
        // The card is tried for 100 and the same 100 is then tendered in cash. The ERP books the
        // cash, so a charge the terminal did take would be money paid twice.
        dialogs_.chargeFirst = dec("100");
        dialogs_.instalments = {QList<LocalSalePayment>{tender("100")}};
        click(QStringLiteral("layby_receive_payment"));
        const QString uuid = dialogs_.instalmentRequests.last().commandUuid;
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
        if (!answerLost) {
            // Recorded, the instalment still holds the section on the charge nobody can account for.
            QCOMPARE(evidence_->stored(uuid)->state, MoneyCommandState::recorded);
            QCOMPARE(reported_.last(), true);
            QVERIFY(!available(QStringLiteral("layby_search")));
            QVERIFY(!state().mayRelease());
            const QString said = notice(QStringLiteral("layby_pending_notice"));
            QVERIFY2(said.contains(QStringLiteral("without a card charge")), qPrintable(said));
        }
        if (restart) {
            page_.reset();
            evidence_->reopen();
            makeWorkflow();
            reported_.clear();
            showPage();
            QVERIFY2(!state().pendingPaymentCommand, "the booked instalment came back to be sent again");
            QCOMPARE(reported_, QList<bool>{true});
        }
        QVERIFY(awaitingSupervisorWord(state().heldEvidence));
        // These buttons ask for the code through SupervisorCodeDialog and not through the scripted
        // dialogs_, so the answer is queued there.
        SupervisorCodeDialog::setNextAnswer(QStringLiteral("4826"));
        click(takenByTerminal ? QStringLiteral("layby_held_terminal_approved")
                              : QStringLiteral("layby_held_terminal_declined"));
        // Said to be approved, the charge is refunded at once, because the booked instalment does
        // not need it. Said to be declined, there is nothing to give back. Either way the command
        // ends and no second instalment is posted.
        QCOMPARE(terminalRefunds(), takenByTerminal ? 1 : 0);
        QCOMPARE(evidence_->stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(held().isEmpty());
        QCOMPARE(reported_.last(), false);
        QVERIFY(available(QStringLiteral("layby_search")));
        QCOMPARE(posts(routes::laybyPayment), 1);
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
    }

    // After a restart an instalment whose answer was lost, or that the ERP accepted before the till
    // could end it, may be booked: its charge is held and never refunded from here.
    void aRestartNeverRefundsAnInstalmentTheErpMayHold_data()
    {
        QTest::addColumn<int>("left");
        // The states pass through the data table as numbers and are turned back into the enum when
        // the row is left in the journal.
        QTest::newRow("answer unknown") << int(MoneyCommandState::outcomeUnknown);
        QTest::newRow("sent") << int(MoneyCommandState::sent);
    }

    // The row is put in the journal by hand, so nothing on the screen led up to it. The page may
    // not release the charge or claim that the ERP did not record the instalment, since neither
    // state says so. The charge stays held and the section stays blocked.
    void aRestartNeverRefundsAnInstalmentTheErpMayHold()
    {
        QFETCH(int, left);
        PendingCardEvidence kept;
        kept.kind = PendingCardCommandKind::laybyInstalment;
        kept.commandUuid = QStringLiteral("uuid-before-restart");
        kept.terminalTransactionId = QStringLiteral("ct-0009");
        kept.amount = dec("100");
        kept.reference = QStringLiteral("LBRB000301");
        kept.terminalId = terminal().id;
        evidence_->leave(kept, MoneyCommandState(left));
        evidence_->reopen();
        showPage();
        QCOMPARE(reported_, QList<bool>{true});
        QVERIFY(!available(QStringLiteral("layby_search")));
        QVERIFY(!state().mayRelease());
        QVERIFY(!available(QStringLiteral("layby_release")));
        const QString said = notice(QStringLiteral("layby_pending_notice"));
        QVERIFY2(!said.contains(QStringLiteral("did not record")), qPrintable(said));
        QVERIFY2(find<StatusNotice>(page(), QStringLiteral("layby_pending_notice"))->kind() == StatusNoticeKind::warning,
                 "held money is not shown as a warning");
        QCOMPARE(terminalRefunds(), 0);
        QCOMPARE(held().size(), 1);
    }

    void aLostInstalmentIsReadBackAfterARestart_data()
    {
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("committed"); // the ERP booked it before the answer was lost
        QTest::newRow("cash, booked") << false << true;
        QTest::newRow("cash, not booked") << false << false;
        QTest::newRow("card, booked") << true << true;
        QTest::newRow("card, not booked") << true << false;
    }

    // The till stops after the ERP's answer to an instalment was lost. A lay-by request carries no
    // key: the next start reads the lay-by's history back. A booked instalment ends there (its card
    // money stays taken, nothing is refunded, nothing sent again); one the ERP does not hold waits
    // to be sent again, and goes once.
    void aLostInstalmentIsReadBackAfterARestart()
    {
        QFETCH(bool, card);
        QFETCH(bool, committed);
        showPage();
        searchAndSelect();
        conn_->erp.faults().push(Method::Post, routes::laybyPayment,
                                 committed ? ErpSimFault::commitThenDrop() : ErpSimFault::closeWithoutAnswer());
        // Inside this test card is the fetched flag and hides the fixture's card() function.
        dialogs_.instalments = {QList<LocalSalePayment>{card ? terminalCard("100") : tender("100")}};
        click(QStringLiteral("layby_receive_payment"));
        QCOMPARE(conn_->erp.laybys().ledger().size(), committed ? 1 : 0);

        // The till stops; the next start reads the lay-by back before anything else.
        page_.reset();
        evidence_->reopen();
        makeWorkflow();
        reported_.clear();
        // Counted before the restart, so that a start which sent the lost instalment again would
        // show at once. In the booked rows that would pay it twice.
        const int postsBefore = posts(routes::laybyPayment);
        showPage();
        QCOMPARE(posts(routes::laybyPayment), postsBefore);
        QCOMPARE(terminalRefunds(), 0);
        QVERIFY(state().unsettled.isEmpty());
        QVERIFY(state().notice);
        if (committed) {
            QCOMPARE(state().notice->kind, LaybyPageMessage::Kind::recoveredBooked);
            QVERIFY(!state().hasPending());
            QVERIFY(held().isEmpty());
            // Nothing is left to hold, so the page may either report nothing at all or end with
            // false.
            QVERIFY(reported_.isEmpty() || !reported_.last());
            QVERIFY(available(QStringLiteral("layby_search")));
            QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
            return;
        }
        QCOMPARE(state().notice->kind, LaybyPageMessage::Kind::recoveredNotBooked);
        QCOMPARE(find<StatusNotice>(page(), QStringLiteral("layby_notice"))->kind(), StatusNoticeKind::warning);
        QVERIFY(state().pendingPaymentCommand);
        QCOMPARE(reported_, QList<bool>{true});
        // Not booked is not refused: the instalment goes again, and card money it moved is never
        // given back while the ERP may still take it, not even after another restart.
        for (int start = 0; start < 2; ++start) {
            QVERIFY(!state().pendingRefused);
            QVERIFY(!state().mayRelease());
            QVERIFY(!shown(QStringLiteral("layby_release")));
            QVERIFY(available(QStringLiteral("layby_retry")));
            if (start == 1) break;
            page_.reset();
            evidence_->reopen();
            makeWorkflow();
            showPage();
            QVERIFY(state().pendingPaymentCommand);
        }
        QCOMPARE(terminalRefunds(), 0);
        click(QStringLiteral("layby_retry"));
        QCOMPARE(conn_->erp.laybys().ledger().size(), 1);
        QVERIFY(!state().hasPending());
        QVERIFY(held().isEmpty());
        QCOMPARE(reported_.last(), false);
    }

    void aPageClosedWhileTheErpAnswersLeavesTheAnswerInTheJournal_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }

    // The cashier leaves the page while a card instalment is with the ERP. The answer still reaches
    // the journal, and the next start goes on from it: an accepted instalment is read back and
    // ends, paid once; a refused one is its card charge, given back by a supervisor's release.
    void aPageClosedWhileTheErpAnswersLeavesTheAnswerInTheJournal()
    {
        // The page is destroyed while the request is under way, but the connection, the workflow
        // and the journal live on, so the answer can still be recorded. The next page then works
        // from the stored state alone: accepted leads to a read-back, and refused leads to a
        // release that refunds the card. The instalment is posted once in both rows.
        QFETCH(bool, accepted);
        showPage();
        searchAndSelect();
        // Long enough for the test to see the request arrive and close the page before the answer
        // comes.
        const auto slowly = std::chrono::milliseconds(500);
        conn_->erp.faults().push(Method::Post, routes::laybyPayment,
                                 accepted ? ErpSimFault::delayBy(slowly) : ErpSimFault::delayThenRespond(slowly, 400));
        dialogs_.instalments = {QList<LocalSalePayment>{terminalCard("100")}};
        // Clicked directly, because click() waits for the page to be idle, and that would be after
        // the ERP's answer.
        QTest::mouseClick(find<QPushButton>(page(), QStringLiteral("layby_receive_payment")), Qt::LeftButton);
        QTRY_COMPARE(posts(routes::laybyPayment), 1);
        const QString uuid = dialogs_.instalmentRequests.last().commandUuid;
        // Done after the request reached the simulator. Closed any earlier, the test could end up
        // checking an instalment that was not sent.
        page_.reset();
        QTRY_COMPARE(evidence_->stored(uuid)->state,
                     accepted ? MoneyCommandState::accepted : MoneyCommandState::refused);

        evidence_->reopen();
        makeWorkflow();
        reported_.clear();
        showPage();
        if (accepted) {
            QVERIFY(state().notice);
            QCOMPARE(state().notice->kind, LaybyPageMessage::Kind::recoveredBooked);
            QVERIFY(!state().hasPending());
            QCOMPARE(terminalRefunds(), 0);
        } else {
            QCOMPARE(held().size(), 1);
            QVERIFY(state().mayRelease());
            dialogs_.releaseCodes = {QStringLiteral("4826")};
            click(QStringLiteral("layby_release"));
            QCOMPARE(terminalRefunds(), 1);
            QVERIFY(held().isEmpty());
        }
        QCOMPARE(posts(routes::laybyPayment), 1);
        QCOMPARE(conn_->erp.laybys().ledger().size(), accepted ? 1 : 0);
        QVERIFY(reported_.isEmpty() || !reported_.last());
        QVERIFY(!await(evidence_->journal().open(terminal().id)).holdsMoney());
    }

    // A refused command of which the journal has the card approval and nothing more. The page
    // shows the transaction to the cashier and offers the release but no retry, and the release
    // refunds the charge and frees the section.
    void aRestartOpensTheHeldApprovalPending()
    {
        PendingCardEvidence kept;
        kept.kind = PendingCardCommandKind::laybyInstalment;
        kept.commandUuid = QStringLiteral("uuid-before-restart");
        kept.terminalTransactionId = QStringLiteral("ct-0009");
        kept.amount = dec("100");
        kept.reference = QStringLiteral("LBRB000301");
        kept.terminalId = terminal().id;
        evidence_->leave(kept, MoneyCommandState::refused);
        evidence_->reopen();
        showPage();
        QCOMPARE(reported_, QList<bool>{true});
        QVERIFY(!available(QStringLiteral("layby_search")));
        QVERIFY(!shown(QStringLiteral("layby_retry")));
        QVERIFY(find<QLabel>(page(), QStringLiteral("layby_held_details"))->text().contains(QStringLiteral("ct-0009")));
        dialogs_.releaseCodes = {QStringLiteral("4826")};
        click(QStringLiteral("layby_release"));
        QCOMPARE(terminalRefunds(), 1);
        QVERIFY(held().isEmpty());
        QCOMPARE(reported_.last(), false);
        QVERIFY(available(QStringLiteral("layby_search")));
    }

    // A journal row that cannot be read is kept and shown as held money to check, beside the others,
    // and holds the section (and so sign-out) like any held money.
    void anUnreadableJournalRowIsShownAsMoneyToCheck()
    {
        PendingCardEvidence kept;
        kept.kind = PendingCardCommandKind::laybyInstalment;
        kept.commandUuid = QStringLiteral("uuid-before-restart");
        kept.terminalTransactionId = QStringLiteral("ct-0009");
        kept.amount = dec("100");
        kept.reference = QStringLiteral("LBRB000301");
        kept.terminalId = terminal().id;
        evidence_->leave(kept, MoneyCommandState::refused);
        // A second row that differs just in its ids, so that one row can be read and the other
        // cannot.
        PendingCardEvidence garbled = kept;
        garbled.commandUuid = QStringLiteral("uuid-garbled");
        garbled.terminalTransactionId = QStringLiteral("ct-0010");
        evidence_->leave(garbled, MoneyCommandState::refused);
        // Gives the card operation a state that no reader knows, and leaves the rest of the row
        // intact so that its id can still be shown.
        await(evidence_->database().query(
            "UPDATE card_operation_entries SET state = 'garbled' WHERE terminal_transaction_id = 'ct-0010'"));
        evidence_->reopen();
        showPage();
        QCOMPARE(reported_, QList<bool>{true});
        QVERIFY(!available(QStringLiteral("layby_search")));
        const QString details = find<QLabel>(page(), QStringLiteral("layby_held_details"))->text();
        QVERIFY(shown(QStringLiteral("layby_held_details")));
        QVERIFY2(details.contains(QStringLiteral("ct-0009")), qPrintable(details));
        QVERIFY2(details.contains(QStringLiteral("Card operation ct-0010 cannot be read: check the card terminal's own "
                                                 "journal")),
                 qPrintable(details));
        const QString said = notice(QStringLiteral("layby_pending_notice"));
        QVERIFY2(said.contains(QStringLiteral("cannot be read")), qPrintable(said));
        // Both rows count as held. Had the unreadable one been skipped, releasing the other would
        // free the section while money was still in doubt.
        QCOMPARE(held().size(), 2);
        QCOMPARE(terminalRefunds(), 0);
    }

    // A journal that cannot be read at all is never taken for an empty one: the page holds money to
    // check.
    void aJournalThatCannotBeReadHoldsThePage()
    {
        // Drops the table from a working journal before the page is made, so that the first read
        // of the card operations fails.
        await(evidence_->database().query("DROP TABLE card_operation_entries"));
        showPage();
        QCOMPARE(reported_, QList<bool>{true});
        QVERIFY(!available(QStringLiteral("layby_search")));
        const QString details = find<QLabel>(page(), QStringLiteral("layby_held_details"))->text();
        QVERIFY2(details.contains(QStringLiteral("cannot be read")), qPrintable(details));
    }

    // An instalment charge whose answer the card terminal cannot give stays held for a supervisor,
    // who checks the terminal's own journal and says which it was: approved, it is held as any
    // charge (released by refunding it); declined, it took no money and its command, which the ERP
    // never had, ends.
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
        command.kind = MoneyCommandKind::laybyInstalment;
        command.key = QStringLiteral("uuid-held-for-supervisor");
        command.terminalId = terminal().id;
        command.shiftNo = QStringLiteral("SHF-7-3-000042");
        command.reference = QStringLiteral("LBRB000301");
        command.state = MoneyCommandState::cardOperations;
        await(evidence_->journal().prepare(command));
        CardOperation charge;
        charge.terminalTransactionId = QStringLiteral("ct-0011");
        charge.commandKey = command.key;
        charge.kind = CardOperationKind::purchase;
        charge.amount = dec("100");
        await(evidence_->journal().writeCardOperation(charge));
        // Puts the charge where the till leaves it when the terminal could not tell its outcome.
        // The command stays at the card stage, so the ERP was not asked about it.
        await(evidence_->journal().setCardOperationState(charge.terminalTransactionId,
                                                         CardOperationState::heldForSupervisor, QString()));
        evidence_->reopen();
        showPage();
        QCOMPARE(reported_, QList<bool>{true});
        const QString word = approved ? QStringLiteral("layby_held_terminal_approved")
                                      : QStringLiteral("layby_held_terminal_declined");
        QVERIFY(available(word));
        QVERIFY(find<QLabel>(page(), QStringLiteral("layby_held_details"))->text().contains(QStringLiteral("ct-0011")));

        // The terminal is asked once more and still cannot say: the supervisor's word stands.
        terminalSim_.enqueue(CardTerminalSimAnswer::hangUp());
        SupervisorCodeDialog::setNextAnswer(QStringLiteral("4826"));
        click(word);
        // The word is written to the charge in the journal, so a later start does not ask the
        // supervisor again.
        QCOMPARE(await(evidence_->journal().cardOperation(charge.terminalTransactionId))->state,
                 approved ? CardOperationState::approved : CardOperationState::declined);
        QVERIFY(!shown(word));
        if (approved) {
            QCOMPARE(held().size(), 1);
            // The approval is still held but its outcome is no longer open, and that is what makes
            // the release available.
            QVERIFY(!held().first().unsettled);
            QCOMPARE(reported_.last(), true);
            QVERIFY(available(QStringLiteral("layby_release")));
        } else {
            QVERIFY(held().isEmpty());
            QCOMPARE(evidence_->stored(command.key)->state, MoneyCommandState::released);
            QCOMPARE(reported_.last(), false);
            QVERIFY(available(QStringLiteral("layby_search")));
        }
        // Saying "approved" gives nothing back by itself here. The ERP has no instalment, so the
        // charge waits for its own release, unlike the charge beside a booked instalment, which is
        // refunded as soon as the supervisor has spoken.
        QCOMPARE(terminalRefunds(), 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below it
// because a class with Q_OBJECT declared in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestLaybyPaymentsPage)
#include "tst_layby_payments_page.moc"
