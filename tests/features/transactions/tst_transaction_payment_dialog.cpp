// The tender dialog of account and lay-by payments, offscreen, driven through the sale screen's
// payment dialogs by their control keys, with cards charged on card-terminal-sim over loopback.

#include "card_terminal_sim.h"
#include "features/sales/view/dialogs/dialog_test_support.h"
#include "features/transactions/tender_doubles.h"
#include "features/transactions/view/transaction_payment_dialog.h"
#include "money/application/card_operation_runner.h"
#include "money/data/card_terminal/kavo_card_payment_terminal.h"
#include "money/view/dialogs/payment_capture_button.h"
#include "money/view/dialogs/payment_capture_dialog.h"
#include "money/view/dialogs/payment_collection_dialog.h"
#include "support/await.h"
#include "ui/widgets/message_panel.h"

#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

namespace {

// The text must be a number that Decimal::parse accepts, as the result is dereferenced without a
// check. The same holds for the overload below.
Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

Decimal money(const QString& text)
{
    return *Decimal::parse(text.toStdString());
}

const LocalPayType cash{1, QStringLiteral("CASH"), QStringLiteral("Cash"), true};
const LocalPayType card{2, QStringLiteral("CC"), QStringLiteral("Credit card"), false};
const LocalPayType creditNote{3, QStringLiteral("CN"), QStringLiteral("Credit note"), false};
const LocalPayType voucher{4, QStringLiteral("VOUCHER"), QStringLiteral("Voucher"), false};
// The values are positions in the method list of the capture dialog, so they must keep the order
// in which open() passes the pay types: cash 0, card 1, credit note 2, voucher 3.
enum Method { cashMethod, cardMethod, creditNoteMethod, voucherMethod };

const QString cardRefused = QStringLiteral("The card terminal did not approve the payment. No sale was posted.");
const QString noteRefused = QStringLiteral("The credit note could not be validated. Check the number and try again.");
const QString commandUuid = QStringLiteral("3b241101-e2bb-4255-8caf-4136c566a962");

// Holds all that one payment needs and runs it: open() starts the payment and finds its dialog,
// add(), addCreditNote() and startCard() work the capture dialog as a cashier would, and collect()
// stores the result in answer and counts it in answers. The terminal, the runner and the journal
// are declared before run, so they outlive the coroutine that uses them.
struct TenderFixture {
    QWidget context;
    CardTerminalSim terminalSim;
    std::unique_ptr<KavoCardPaymentTerminal> terminal;
    TableCreditNotes notes;
    // The journal's clock stands still at the same moment as the clock in open(), so an approval
    // time can be compared exactly.
    JournalOnDisk evidence{[] { return QDateTime(QDate(2026, 3, 2), QTime(10, 15), Qt::UTC); }};
    std::unique_ptr<CardOperationRunner> cardOperations;
    TerminalSalesConfiguration configuration;
    int issuedIds = 0;
    PaymentCollectionDialog* dialog = nullptr;
    int answers = 0;
    std::optional<QList<LocalSalePayment>> answer;
    std::optional<QCoro::Task<>> run;

    TenderFixture()
    {
        // Must come before the terminal is made, since port() is passed to it below. QVERIFY
        // cannot be used in a constructor to stop the test, hence the exception.
        if (!terminalSim.listen()) throw std::runtime_error("card-terminal-sim did not listen");
        // A reply later than a second is asked for by a status query.
        terminal = std::make_unique<KavoCardPaymentTerminal>(terminalSim.port(), std::chrono::milliseconds(5000),
                                                             std::chrono::milliseconds(1000));
        configuration.paymentTerminalHost = QStringLiteral("127.0.0.1");
        // Gives each operation an id of its own by counting up in hexadecimal, padded to eight
        // digits: the first starts with 00000001, the tenth with 0000000a.
        cardOperations = std::make_unique<CardOperationRunner>(evidence.journal(), *terminal, [this] {
            return QStringLiteral("%1-7425-40de-944b-e07fc1f9a5d0").arg(++issuedIds, 8, 16, QChar(u'0'));
        });
        // The only note the tests can validate. Its balance is the 50, not the 80, and the
        // credit-note tests count against that 50.
        notes.notes.insert(QStringLiteral("CN-7"),
                           ValidatedCreditNote{QStringLiteral("CN-7"), money("80"), money("50"), false,
                                               QStringLiteral("INV-00012")});
        context.resize(1024, 768);
        context.show();
    }

    ~TenderFixture()
    {
        // The dialog closes, and its answer arrives, before the fields it is written to are gone.
        delete context.findChild<PaymentCollectionDialog*>();
        // Nothing is awaited when open() was not called, and a payment that has already answered
        // passes at once. The process is ended on a time-out because a destructor cannot fail the
        // test and return, and the coroutine would go on to write to fields that no longer exist.
        if (run && !QTest::qWaitFor([this] { return answers > 0; })) qFatal("the tender dialog never answered");
    }

    // A static function with parameters rather than a lambda with captures: the parameters live in
    // the coroutine's own frame and stay valid after the call returns. The answer is stored before
    // the counter goes up, so once answers is 1 the answer can be read.
    static QCoro::Task<> collect(TenderFixture* f, QCoro::Task<std::optional<QList<LocalSalePayment>>> task)
    {
        f->answer = co_await std::move(task);
        ++f->answers;
    }

    // Starts a payment of the amount due. The coroutine runs at once up to its first wait, so the
    // dialog already exists when findChild() looks for it at the end.
    void open(const QString& due, TransactionPaymentOptions options = {})
    {
        TransactionPaymentServices services{
            .creditNotes = notes,
            .journal = evidence.journal(),
            .cardOperations = *cardOperations,
            .now = [] { return QDateTime(QDate(2026, 3, 2), QTime(10, 15), Qt::UTC); }};
        // The 7 is the terminal id under which the approvals are kept, so the tests read them back
        // with held(7).
        TransactionCardCommand command{PendingCardCommandKind::debtorPayment, commandUuid,
                                       QStringLiteral("Thandi Nkosi"), QStringLiteral("S-0042"), 7};
        // The order of the pay types in this list is the one the Method enum counts on.
        run.emplace(collect(this, collectTransactionPayments(QStringLiteral("Review payments"), configuration, &context,
                                                             services, command, {cash, card, creditNote, voucher},
                                                             money(due), std::move(options))));
        dialog = context.findChild<PaymentCollectionDialog*>();
    }

    // Reads the dialog's present parameters on each call. The list's positions are also the
    // numbers in the payment_remove_ keys.
    QList<PaymentTenderView> tenders() const { return dialog->parameters().tenders; }
    QString message() const { return control<MessagePanel>(dialog, QStringLiteral("payment_message"))->text(); }
    bool messageShown() const { return control<MessagePanel>(dialog, QStringLiteral("payment_message"))->isVisible(); }
    bool enabled(const QString& key) const { return control<QWidget>(dialog, key)->isEnabled(); }

    // Presses "Add payment" and answers the capture dialog it opens; false when it did not open.
    PaymentCaptureDialog* openCapture()
    {
        auto* add = control<QPushButton>(dialog, QStringLiteral("payment_add"));
        // The button is disabled once nothing is owed or the single tender is taken. Returning
        // here saves waiting for a capture dialog that a click on a disabled button would not
        // open.
        if (!add->isEnabled()) return nullptr;
        QTest::mouseClick(add, Qt::LeftButton);
        PaymentCaptureButton* button = dialog->captureButton();
        if (!QTest::qWaitFor([button] { return button->captureDialog() && button->captureDialog()->isVisible(); }))
            return nullptr;
        return button->captureDialog();
    }

    // Confirms the capture dialog and waits until the tender was added or refused.
    bool confirm(PaymentCaptureDialog* capture)
    {
        click(capture, QStringLiteral("payment_confirm"));
        if (!capture->errorText().isEmpty()) return false; // refused in the capture dialog, which stays open
        PaymentCaptureButton* button = dialog->captureButton();
        // True means only that the capture step has ended. A card the terminal declined or a
        // credit note refused after the capture gives true as well, so callers check tenders() and
        // message() for the outcome. The 20 seconds leave room for a purchase followed by status
        // queries.
        return QTest::qWaitFor([button] { return !button->isOpen(); }, 20000);
    }

    // A tender of a method that takes no credit-note check; a card with a reference is taken by hand.
    bool add(Method method, const QString& amount, const QString& reference = {})
    {
        PaymentCaptureDialog* capture = openCapture();
        if (!capture) return false;
        choose(capture, QStringLiteral("payment_method_input"), int(method));
        // Entry 1 of the mode list is capture by hand. Without a reference the card stays in
        // terminal mode: add(cardMethod, "20") charges the simulator, add(cardMethod, "40",
        // "4242") does not.
        if (method == cardMethod && !reference.isEmpty())
            choose(capture, QStringLiteral("card_capture_mode_input"), 1);
        typeInto(capture, QStringLiteral("payment_amount_input"), amount);
        if (!reference.isEmpty()) typeInto(capture, QStringLiteral("payment_reference_input"), reference);
        return confirm(capture);
    }

    // A credit note as the cashier takes it: the number, the check, the amount.
    bool addCreditNote(const QString& number, const QString& amount)
    {
        PaymentCaptureDialog* capture = openCapture();
        if (!capture) return false;
        choose(capture, QStringLiteral("payment_method_input"), int(creditNoteMethod));
        typeInto(capture, QStringLiteral("payment_reference_input"), number);
        click(capture, QStringLiteral("validate_credit_note"));
        // The answer of the check comes through the event loop. The amount is typed and confirmed
        // only when the validation is there; false means the check gave none in time.
        if (!QTest::qWaitFor([capture] { return capture->validation().has_value(); })) return false;
        typeInto(capture, QStringLiteral("payment_amount_input"), amount);
        return confirm(capture);
    }

    // The answer comes later, through the event loop, so the tests follow this with QTRY_COMPARE
    // on answers.
    void complete() { click(dialog, QStringLiteral("payment_complete_sale")); }

    // Confirms a card on the terminal and leaves the dialog waiting for the terminal's answer.
    bool startCard(const QString& amount)
    {
        // Does not use confirm(), which would wait until the exchange with the terminal is over.
        // Here the test needs the time in between, while the card is still out.
        PaymentCaptureDialog* capture = openCapture();
        if (!capture) return false;
        choose(capture, QStringLiteral("payment_method_input"), int(cardMethod));
        typeInto(capture, QStringLiteral("payment_amount_input"), amount);
        click(capture, QStringLiteral("payment_confirm"));
        return QTest::qWaitFor([this] { return waiting(); });
    }
    bool waiting() const { return control<QWidget>(dialog, QStringLiteral("payment_card_wait"))->isVisible(); }
    QString waitText(const QString& key) const { return control<QLabel>(dialog, key)->text(); }
    // Reads the journal by the transaction id that the simulator received. It is empty for an id
    // the journal does not know, and the callers dereference it, so they pass an id taken from a
    // request.
    std::optional<CardOperation> operation(const QString& id)
    {
        return await(evidence.journal().cardOperation(id));
    }
};

// The requests in the order in which the simulator recorded them, so a test can compare the whole
// exchange in one line.
QStringList requestTypes(const CardTerminalSim& sim)
{
    QStringList types;
    for (const CardTerminalSimRequest& request : sim.requests())
        types << request.transactionType;
    return types;
}

} // namespace

class TestTransactionPaymentDialog : public QObject {
    Q_OBJECT

private slots:
    void aCardIsChargedOnTheTerminalWhileTheDialogIsOpen_data()
    {
        QTest::addColumn<QString>("terminalAnswers"); // for the purchase, then for a status query
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("added");
        // An answer in time settles the purchase by itself, approved or declined, and no status
        // query follows.
        QTest::newRow("approved") << "approved" << QStringList{"PURCHASE"} << true;
        QTest::newRow("declined") << "declined" << QStringList{"PURCHASE"} << false;
        // The silent purchase runs past the second that the fixture allows for a reply, so a
        // QUERY_STATUS follows, and the second word of the row is the answer to that query.
        QTest::newRow("late answer, approved on the status query")
            << "silence approved" << QStringList{"PURCHASE", "QUERY_STATUS"} << true;
        QTest::newRow("late answer, declined on the status query")
            << "silence declined" << QStringList{"PURCHASE", "QUERY_STATUS"} << false;
        // The answer is lost on the way back; the terminal's own journal says it charged the card.
        QTest::newRow("hang-up, approved on the status query")
            << "hangUp" << QStringList{"PURCHASE", "QUERY_STATUS"} << true;
    }

    void aCardIsChargedOnTheTerminalWhileTheDialogIsOpen()
    {
        QFETCH(QString, terminalAnswers);
        QFETCH(QStringList, requests);
        QFETCH(bool, added);
        TenderFixture f;
        // The answers are queued before the dialog opens and are used up in order: "silence
        // approved" keeps the purchase unanswered and approves the query after it.
        for (const QString& answer : terminalAnswers.split(u' ')) {
            f.terminalSim.enqueue(answer == u"approved"   ? CardTerminalSimAnswer::approved()
                                  : answer == u"declined" ? CardTerminalSimAnswer::declined()
                                  : answer == u"silence"  ? CardTerminalSimAnswer::silence()
                                                          : CardTerminalSimAnswer::hangUp());
        }
        f.open(QStringLiteral("250"));
        QVERIFY(f.dialog);
        // True for the declined rows too, since add() reports the end of the capture and not the
        // approval.
        QVERIFY(f.add(cardMethod, QStringLiteral("120.50")));
        QCOMPARE(requestTypes(f.terminalSim), requests);
        QCOMPARE(f.terminalSim.requests().front().amount, QStringLiteral("120.50"));
        QVERIFY(!f.dialog->parameters().isPosting);
        if (!added) {
            QVERIFY(f.tenders().isEmpty());
            QVERIFY(f.messageShown());
            QCOMPARE(f.message(), cardRefused);
            QVERIFY2(f.evidence.held(7).isEmpty(), "a card the terminal did not approve was kept as charged");
            // No card was charged, so the cashier may still leave without paying.
            QVERIFY(f.enabled(QStringLiteral("payment_collection_cancel")));
            return;
        }
        // The id of the purchase, which is the first request. The tender must carry it even when a
        // later status query brought the approval.
        const QString terminalId = f.terminalSim.requests().front().transactionId;
        QCOMPARE(f.tenders().size(), 1);
        QCOMPARE(f.tenders().front().reference, terminalId);
        QCOMPARE(f.tenders().front().captureMode, PaymentCardCaptureMode::terminal);
        QVERIFY(!f.messageShown());

        // Kept for the caller's command before the dialog hands the tender back.
        const QList<PendingCardEvidence> held = f.evidence.held(7);
        QCOMPARE(held.size(), 1);
        const PendingCardEvidence& kept = held.front();
        QCOMPARE(kept.kind, PendingCardCommandKind::debtorPayment);
        QCOMPARE(kept.commandUuid, commandUuid);
        QCOMPARE(kept.terminalTransactionId, terminalId);
        QCOMPARE(kept.amount, money("120.50"));
        // The reference, the shift and the terminal come from the command that open() passed, not
        // from the terminal's answer.
        QCOMPARE(kept.reference, QStringLiteral("Thandi Nkosi"));
        QCOMPARE(kept.shiftNo, QStringLiteral("S-0042"));
        QCOMPARE(kept.terminalId, qint64(7));
        QCOMPARE(kept.approvedAt, QDateTime(QDate(2026, 3, 2), QTime(10, 15), Qt::UTC));
        // The terminal's own answer is kept as text with its response code, also in the rows where
        // the approval came with the status query.
        QVERIFY(kept.terminalAnswer.contains(QStringLiteral("<ISO_RESPONSE_CODE>00</ISO_RESPONSE_CODE>")));

        f.complete();
        QTRY_COMPARE(f.answers, 1);
        QVERIFY(f.answer);
        QCOMPARE(f.answer->size(), 1);
        const LocalSalePayment& tender = f.answer->front();
        QCOMPARE(tender.payType, card);
        QCOMPARE(tender.amount, money("120.50"));
        QCOMPARE(tender.reference, terminalId);
        QCOMPARE(tender.cardCaptureMode, CardCaptureMode::terminal);
        // The tender handed to the caller must show that its card was approved on the terminal,
        // which sets it apart from a card entered by hand.
        QVERIFY(tender.isApprovedTerminalCard());
    }

    void eachPurchaseGoesOutUnderANewId()
    {
        TenderFixture f;
        // Only the first purchase has a queued answer. The second gets the simulator's answer for
        // an empty queue, which approves, so two requests leave one tender.
        f.terminalSim.enqueue(CardTerminalSimAnswer::declined());
        f.open(QStringLiteral("100"));
        QVERIFY(f.add(cardMethod, QStringLiteral("30")));
        QVERIFY(f.add(cardMethod, QStringLiteral("30")));
        QCOMPARE(f.terminalSim.requests().size(), 2);
        QVERIFY2(f.terminalSim.requests()[0].transactionId != f.terminalSim.requests()[1].transactionId,
                 "a second purchase was sent under the id of a declined one");
        QCOMPARE(f.tenders().size(), 1);
    }

    // The reference marks the card as taken by hand, so the till has charged nothing itself: no
    // approval is kept, and the tender can be removed and the payment cancelled like one in cash.
    void aCardTakenByHandNeverReachesTheTerminal()
    {
        TenderFixture f;
        f.open(QStringLiteral("100"));
        QVERIFY(f.add(cardMethod, QStringLiteral("40"), QStringLiteral("4242")));
        QVERIFY(f.terminalSim.requests().isEmpty());
        QVERIFY(f.evidence.held(7).isEmpty());
        QCOMPARE(f.tenders().size(), 1);
        QCOMPARE(f.tenders().front().reference, QStringLiteral("4242"));
        QCOMPARE(f.tenders().front().captureMode, PaymentCardCaptureMode::manual);
        QVERIFY(f.enabled(QStringLiteral("payment_remove_0")));
        QVERIFY(f.enabled(QStringLiteral("payment_collection_cancel")));
    }

    void anApprovedCardCannotBeTakenBack()
    {
        TenderFixture f;
        f.open(QStringLiteral("100"));
        // Cash is tender 0 and the card is tender 1, so the two remove buttons can be told apart:
        // the lock holds for the charged card and not for the cash beside it.
        QVERIFY(f.add(cashMethod, QStringLiteral("10")));
        QVERIFY(f.add(cardMethod, QStringLiteral("20")));
        QCOMPARE(f.tenders().size(), 2);

        QVERIFY2(!f.enabled(QStringLiteral("payment_collection_cancel")), "Cancel offered after a card was charged");
        QVERIFY2(!f.enabled(QStringLiteral("payment_remove_1")), "the charged card may be removed");
        QVERIFY(f.enabled(QStringLiteral("payment_remove_0")));
        QTest::keyClick(f.dialog, Qt::Key_Escape);
        QVERIFY2(f.dialog->isVisible(), "Escape closed the dialog with a charged card");
        // Called directly, as other code could do it without a key or a button. The dialog has to
        // refuse by itself and not only through its disabled controls.
        f.dialog->reject();
        QVERIFY2(f.dialog->isVisible(), "the dialog was dismissed with a charged card");
        f.dialog->parameters().onRemove(1); // even when asked past the disabled button
        QCOMPARE(f.tenders().size(), 2);

        click(f.dialog, QStringLiteral("payment_remove_0"));
        QCOMPARE(f.tenders().size(), 1);
        // With the cash gone the card has moved up to position 0, so the label is checked to make
        // sure that the right tender was removed.
        QCOMPARE(f.tenders().front().label, QStringLiteral("Credit card"));
        QCOMPARE(f.answers, 0);

        // Completion is the only way out, and the money stays where it went.
        f.complete();
        QTRY_COMPARE(f.answers, 1);
        QCOMPARE(f.answer->size(), 1);
        QVERIFY(f.answer->front().isApprovedTerminalCard());
        QVERIFY(!requestTypes(f.terminalSim).contains(QStringLiteral("REFUND")));
    }

    void completionIsReportedOnce()
    {
        TenderFixture f;
        f.open(QStringLiteral("100"));
        QVERIFY(f.add(voucherMethod, QStringLiteral("60"), QStringLiteral("V-1")));
        int finished = 0;
        QObject::connect(f.dialog, &QDialog::finished, f.dialog, [&finished] { ++finished; });
        // A copy, so the second call of onComplete can still be made after the first has closed
        // the dialog.
        const PaymentCollectionParameters p = f.dialog->parameters();
        // Two presses before the first closed the dialog.
        p.onComplete();
        p.onComplete();
        QTRY_COMPARE(f.answers, 1);
        QCOMPARE(finished, 1);
        // A part payment: 60 of 100 is handed back as it is.
        QVERIFY(f.answer);
        QCOMPARE(f.answer->size(), 1);
        QCOMPARE(f.answer->front().amount, money("60"));
        QCOMPARE(f.answer->front().reference, QStringLiteral("V-1"));
        // Gives a second answer the chance to arrive before the counter is compared again.
        QCoreApplication::processEvents();
        QCOMPARE(f.answers, 1);
    }

    void cancellingAnswersNone()
    {
        TenderFixture f;
        f.open(QStringLiteral("100"));
        QVERIFY(f.add(cashMethod, QStringLiteral("10")));
        click(f.dialog, QStringLiteral("payment_collection_cancel"));
        QTRY_COMPARE(f.answers, 1);
        // Cancelling answers with no list at all, not with an empty one, although a cash tender
        // had been taken. The caller can tell it from a completed payment.
        QVERIFY(!f.answer);
    }

    void noTenderExceedsWhatIsStillOwed_data()
    {
        QTest::addColumn<QString>("first"); // a cash tender taken before; empty: none
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("error"); // empty: added
        const QString cashOver = QStringLiteral("The cash tender may not exceed the amount due.");
        const QString otherOver = QStringLiteral("Only cash may exceed the remaining balance.");
        // Owed 100 throughout.
        QTest::newRow("cash, no change given") << "" << int(cashMethod) << "100.01" << cashOver;
        QTest::newRow("cash, all of it") << "" << int(cashMethod) << "100" << "";
        QTest::newRow("voucher above") << "" << int(voucherMethod) << "100.01" << otherOver;
        QTest::newRow("card above, never charged") << "" << int(cardMethod) << "100.01" << otherOver;
        QTest::newRow("cash above the rest") << "60" << int(cashMethod) << "40.01" << cashOver;
        QTest::newRow("voucher above the rest") << "60" << int(voucherMethod) << "40.01" << otherOver;
        QTest::newRow("card above the rest, never charged") << "60" << int(cardMethod) << "40.01" << otherOver;
        QTest::newRow("the rest") << "60" << int(voucherMethod) << "40" << "";
    }

    void noTenderExceedsWhatIsStillOwed()
    {
        QFETCH(QString, first);
        QFETCH(int, method);
        QFETCH(QString, amount);
        QFETCH(QString, error);
        TenderFixture f;
        f.open(QStringLiteral("100"));
        if (!first.isEmpty()) QVERIFY(f.add(cashMethod, first));
        PaymentCaptureDialog* capture = f.openCapture();
        QVERIFY(capture);
        choose(capture, QStringLiteral("payment_method_input"), method);
        typeInto(capture, QStringLiteral("payment_amount_input"), amount);
        // Only the voucher gets a reference. A card without one stays in terminal mode, so the
        // card rows would charge the simulator if the limit did not stop them.
        if (method == voucherMethod) typeInto(capture, QStringLiteral("payment_reference_input"), QStringLiteral("V-9"));
        click(capture, QStringLiteral("payment_confirm"));
        // The refusal shows in the capture dialog directly after the press, before any tender is
        // added. An empty text means that the capture was accepted and the dialog is closing.
        QCOMPARE(capture->errorText(), error);
        if (!error.isEmpty()) {
            QVERIFY(capture->isVisible());
            QVERIFY2(f.terminalSim.requests().isEmpty(), "the terminal was asked to charge more than is owed");
            click(capture, QStringLiteral("payment_cancel"));
            QTRY_VERIFY(!f.dialog->captureButton()->isOpen());
            // After the refusal and the cancel just the cash taken beforehand is left, if the row
            // had any.
            QCOMPARE(f.tenders().size(), first.isEmpty() ? 0 : 1);
            return;
        }
        QTRY_VERIFY(!f.dialog->captureButton()->isOpen());
        QCOMPARE(f.dialog->parameters().due, Decimal());
        // The change stays at zero for cash as well, since no tender can go above what is owed.
        QCOMPARE(f.dialog->parameters().change, Decimal());
        QVERIFY2(!f.enabled(QStringLiteral("payment_add")), "a tender may be added once nothing is owed");
        QVERIFY(f.enabled(QStringLiteral("payment_complete_sale")));
    }

    void noWayInChargesMoreThanIsOwed()
    {
        TenderFixture f;
        f.open(QStringLiteral("100"));
        QVERIFY(f.add(cashMethod, QStringLiteral("60")));
        // These are the callbacks that the capture dialog would end up calling. With 60 of 100
        // taken, 40 is still owed.
        const PaymentCollectionParameters p = f.dialog->parameters();
        const PaymentMethodOption cardOption = PaymentMethodOption::from(card);
        // Straight to the add step, past the capture dialog's checks.
        await(p.onAdd(PaymentCaptureInput{cardOption, money("40.01"), {}, PaymentCardCaptureMode::terminal}));
        await(p.onAdd(PaymentCaptureInput{cardOption, money("0"), {}, PaymentCardCaptureMode::terminal}));
        QVERIFY2(f.terminalSim.requests().isEmpty(), "the terminal was asked to charge more than is owed");
        QCOMPARE(f.tenders().size(), 1);
        // The same call with exactly the 40 still owed charges the card once. So the two calls
        // before it were refused for their amounts and not for the way they came in.
        await(p.onAdd(PaymentCaptureInput{cardOption, money("40"), {}, PaymentCardCaptureMode::terminal}));
        QCOMPARE(f.terminalSim.requests().size(), 1);
        QCOMPARE(f.tenders().size(), 2);
    }

    // With nothing owed there is nothing to add and no tender to complete with. The complete
    // button shows the title that open() passes as the first argument of the payment.
    void nothingOwedLeavesOnlyCancel()
    {
        TenderFixture f;
        f.open(QStringLiteral("0"));
        QVERIFY(!f.enabled(QStringLiteral("payment_add")));
        QVERIFY(!f.enabled(QStringLiteral("payment_complete_sale")));
        QVERIFY(f.enabled(QStringLiteral("payment_collection_cancel")));
        QCOMPARE(control<QPushButton>(f.dialog, QStringLiteral("payment_complete_sale"))->text(),
                 QStringLiteral("Review payments"));
    }

    void aCreditNoteIsCheckedAgainstItsBalance_data()
    {
        QTest::addColumn<QString>("firstNumber"); // empty: no tender before
        QTest::addColumn<QString>("firstAmount");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("added");
        // CN-7 has 50 left; 200 is owed.
        QTest::newRow("within the balance") << "" << "" << "CN-7" << "50" << true;
        // 30 and 20 make up exactly the balance of 50, while the 20.01 of the next row brings the
        // note to 50.01 and is refused.
        QTest::newRow("the same note again, within") << "CN-7" << "30" << "CN-7" << "20" << true;
        QTest::newRow("the same note again, over") << "CN-7" << "30" << "CN-7" << "20.01" << false;
        // The 25 alone is within the balance. It is refused only because it is counted with the 30
        // before it, 55 in all, which requires that numbers differing in case or in outer spaces
        // count as the same note.
        QTest::newRow("the same note in lower case, over") << "CN-7" << "30" << "cn-7" << "25" << false;
        QTest::newRow("the same note with spaces, over") << "cn-7" << "30" << "  CN-7 " << "25" << false;
    }

    void aCreditNoteIsCheckedAgainstItsBalance()
    {
        QFETCH(QString, firstNumber);
        QFETCH(QString, firstAmount);
        QFETCH(QString, number);
        QFETCH(QString, amount);
        QFETCH(bool, added);
        TenderFixture f;
        f.open(QStringLiteral("200"));
        if (!firstNumber.isEmpty()) QVERIFY(f.addCreditNote(firstNumber, firstAmount));
        const int before = int(f.tenders().size());
        // True also when the note is refused. The check against the balance comes after the
        // capture dialog has closed, so the refusal appears as the message of the payment dialog
        // and the number of tenders stays as it was.
        QVERIFY(f.addCreditNote(number, amount));
        QCOMPARE(f.tenders().size(), before + (added ? 1 : 0));
        QCOMPARE(f.messageShown(), !added);
        if (!added) {
            QCOMPARE(f.message(), noteRefused);
            return;
        }
        click(f.dialog, QStringLiteral("payment_complete_sale"));
        QTRY_COMPARE(f.answers, 1);
        // The tender under test is the last one; in the row with the same note twice another
        // stands before it.
        const LocalSalePayment& tender = f.answer->back();
        QCOMPARE(tender.payType, creditNote);
        QCOMPARE(tender.amount, money(amount));
        QVERIFY(tender.creditNote);
        QCOMPARE(tender.creditNote->number, QStringLiteral("CN-7"));
        // The balance handed back is the validated one of 50, even where an earlier tender of the
        // same payment has already used 30 of it.
        QCOMPARE(tender.creditNote->balance, money("50"));
        QVERIFY(!tender.cardCaptureMode);
    }

    void theCallersCheckComesBeforeTheCapture_data()
    {
        QTest::addColumn<QString>("outcome"); // what the check answers: "accept", "refuse" or "fail"
        QTest::newRow("accepted") << "accept";
        QTest::newRow("refused with its message") << "refuse";
        QTest::newRow("the check itself failing") << "fail";
    }

    void theCallersCheckComesBeforeTheCapture()
    {
        QFETCH(QString, outcome);
        TenderFixture f;
        // Shared, because the check is copied into the options and from there onwards. Every copy
        // writes to the one list that the test reads.
        auto asked = std::make_shared<QList<Decimal>>();
        TransactionPaymentOptions options;
        // The outer lambda is no coroutine itself. It calls an inner one without captures and
        // hands it everything as parameters, which are copied into the coroutine's frame, so the
        // check does not depend on the outer lambda still being there when it resumes.
        options.validateBeforeCapture = [asked, outcome](Decimal amount) -> QCoro::Task<std::optional<QString>> {
            return [](std::shared_ptr<QList<Decimal>> log, QString answer,
                      Decimal value) -> QCoro::Task<std::optional<QString>> {
                log->append(value);
                if (answer == u"fail") throw std::runtime_error("the lay-by could not be read");
                if (answer == u"refuse")
                    co_return QStringLiteral("The instalment may not exceed the lay-by's balance of R 50.00.");
                co_return std::nullopt;
            }(asked, outcome, amount);
        };
        f.open(QStringLiteral("100"), options);
        QVERIFY(f.add(cardMethod, QStringLiteral("70")));
        // Asked once, with the amount of the new tender. In the refused and the failing case the
        // terminal has received no request, so the check runs before the charge.
        QCOMPARE(*asked, QList<Decimal>{money("70")});
        QVERIFY(!f.dialog->parameters().isPosting);
        QVERIFY(f.dialog->isVisible());
        if (outcome == u"accept") {
            QCOMPARE(f.tenders().size(), 1);
            QCOMPARE(f.terminalSim.requests().size(), 1);
            return;
        }
        QVERIFY(f.tenders().isEmpty());
        QVERIFY2(f.terminalSim.requests().isEmpty(), "the card was charged although the check did not accept it");
        // A refusal shows the text that the check returned. A check that throws leaves the message
        // panel hidden, adds no tender, and the dialog can be used again.
        QCOMPARE(f.messageShown(), outcome == u"refuse");
        if (outcome == u"refuse")
            QCOMPARE(f.message(), QStringLiteral("The instalment may not exceed the lay-by's balance of R 50.00."));
        QVERIFY(f.enabled(QStringLiteral("payment_add")));
    }

    void aSingleTenderOffersNoSecond()
    {
        TenderFixture f;
        TransactionPaymentOptions options;
        options.singleTender = true;
        f.open(QStringLiteral("100"), options);
        QVERIFY(f.add(cashMethod, QStringLiteral("30")));
        // The methods are taken away although 70 of the 100 is still owed, so it is the option and
        // not the balance that stops a second tender. Removing the tender brings all four back.
        QVERIFY(f.dialog->parameters().methods.isEmpty());
        QVERIFY(!f.enabled(QStringLiteral("payment_add")));
        click(f.dialog, QStringLiteral("payment_remove_0"));
        QCOMPARE(f.dialog->parameters().methods.size(), 4);
        QVERIFY(f.enabled(QStringLiteral("payment_add")));
    }

    // A terminal that says nothing: the dialog says what it waits for and how long is left, then
    // gives up, says so for good and names the page's settlement by a supervisor.
    void aSilentTerminalIsWaitedForInWordsThenHeldForASupervisor()
    {
        TenderFixture f;
        // The purchase, the status query on its connection, and the status query on a new one.
        for (int i = 0; i < 3; ++i)
            f.terminalSim.enqueue(CardTerminalSimAnswer::silence());
        f.open(QStringLiteral("250"));
        QVERIFY(f.startCard(QStringLiteral("120.50")));
        QCOMPARE(f.waitText(QStringLiteral("payment_card_wait_text")),
                 QStringLiteral("Waiting for the card terminal to answer the card payment of R 120.50. The customer "
                                "follows the card terminal's prompts."));
        // Up to 5 + 1 + 1 s for the purchase and 5 + 1 s for the last status query.
        const QRegularExpression left(QStringLiteral("^The till waits up to (\\d+) seconds? more\\.$"));
        // The number is read out of the sentence, since it counts down and the exact text depends
        // on when the test looks.
        const QRegularExpressionMatch said = left.match(f.waitText(QStringLiteral("payment_card_wait_left")));
        QVERIFY2(said.hasMatch(), qPrintable(f.waitText(QStringLiteral("payment_card_wait_left"))));
        // The times add up to 5 + 1 + 1 + 5 + 1 = 13 seconds. The lower bound of 11 allows up to
        // two seconds to pass before the text is read.
        QVERIFY(said.captured(1).toInt() >= 11 && said.captured(1).toInt() <= 13);
        QVERIFY(f.enabled(QStringLiteral("payment_card_wait_stop")));
        QVERIFY2(!f.enabled(QStringLiteral("payment_collection_cancel")), "the dialog may close while the card is out");
        QVERIFY(!f.messageShown());

        // The limit has to stay above the 13 seconds that the till itself may wait.
        QTRY_VERIFY_WITH_TIMEOUT(!f.waiting(), 20000);
        QCOMPARE(requestTypes(f.terminalSim), (QStringList{"PURCHASE", "QUERY_STATUS", "QUERY_STATUS"}));
        const QString given = QStringLiteral(
            "The card terminal did not answer about the card payment of R 120.50, so it is not known whether the card "
            "was charged. Do not charge the card again. The charge is held: close this dialog, and a supervisor "
            "checks the card terminal's own journal and settles it on the page with \"Terminal's journal: approved\" "
            "or \"Terminal's journal: declined\".");
        QVERIFY(f.messageShown());
        QCOMPARE(f.message(), given);
        // The journal holds the charge under the id of the purchase, which is the id a later
        // settlement has to refer to.
        QCOMPARE(f.operation(f.terminalSim.requests().front().transactionId)->state,
                 CardOperationState::heldForSupervisor);
        // It stays until the cashier acts, unlike a refusal.
        QTest::qWait(8500);
        QVERIFY2(f.messageShown(), "the held charge's message went by itself");
        QCOMPARE(f.message(), given);
        QVERIFY(f.tenders().isEmpty());
        // Unlike after an approved card, the dialog can be closed: there is no tender in it, and
        // the message tells the cashier to close it.
        QVERIFY(f.enabled(QStringLiteral("payment_collection_cancel")));
    }

    // Stopping the wait leaves the charge unsettled under its id; the next card asks the terminal
    // about that id first, and takes up what it took instead of charging again.
    void aStoppedWaitIsSettledByTheStatusQueryOnTheNextCard()
    {
        TenderFixture f;
        f.terminalSim.enqueue(CardTerminalSimAnswer::silence()); // carried out, its answer never sent
        f.open(QStringLiteral("250"));
        QVERIFY(f.startCard(QStringLiteral("120.50")));
        // The purchase must have reached the simulator before its id is read and the wait is
        // stopped; otherwise there would be no charge to ask about afterwards.
        QTRY_COMPARE(f.terminalSim.requests().size(), qsizetype(1));
        const QString first = f.terminalSim.requests().front().transactionId;
        click(f.dialog, QStringLiteral("payment_card_wait_stop"));
        QVERIFY2(!f.waiting(), "the dialog still waits after Stop waiting");
        QVERIFY(!f.dialog->parameters().isPosting);
        QVERIFY(f.messageShown());
        QCOMPARE(f.message(),
                 QStringLiteral("You stopped waiting for the card terminal's answer about the card payment of R 120.50. "
                                "It is kept under its own transaction id and is never charged twice: the next card "
                                "payment first asks the card terminal whether it took this one."));
        // The journal may be written a little after the press, so the state is polled. It is
        // unknown and not declined, because the terminal did receive the purchase.
        QTRY_COMPARE(f.operation(first)->state, CardOperationState::unknown);
        QVERIFY(f.tenders().isEmpty());

        // Asks for 50, but the status query finds the first purchase approved. The dialog takes up
        // that one with its own id and its 120.50, and the 50 is not sent, so the simulator has
        // one purchase and one entry in its ledger.
        QVERIFY(f.add(cardMethod, QStringLiteral("50")));
        QCOMPARE(requestTypes(f.terminalSim).count(QStringLiteral("PURCHASE")), 1);
        QCOMPARE(f.terminalSim.ledger().size(), 1);
        QCOMPARE(f.tenders().size(), 1);
        QCOMPARE(f.tenders().front().reference, first);
        QCOMPARE(f.tenders().front().amount, money("120.50"));
        // The same operation moves from unknown to approved; no second one stands for the money.
        QCOMPARE(f.operation(first)->state, CardOperationState::approved);
        QVERIFY(!f.messageShown());
        // The abandoned exchange ends on its own time-out.
        QTRY_COMPARE(f.terminalSim.connectionsClosed(), f.terminalSim.connectionsAccepted());
    }

};

// The dialogs are widgets, so this test needs the full QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestTransactionPaymentDialog)
#include "tst_transaction_payment_dialog.moc"
