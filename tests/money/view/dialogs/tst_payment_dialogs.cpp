// The payment capture dialog, its button and the collection dialog, offscreen, driven through
// their controls.

#include "features/sales/view/dialogs/dialog_test_support.h"

#include "l10n/app_translations.h"
#include "money/view/dialogs/payment_capture_button.h"
#include "money/view/dialogs/payment_capture_dialog.h"
#include "money/view/dialogs/payment_collection_dialog.h"
#include "support/modal_answer.h"
#include "ui/focus/page_focus.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <QCoro/QCoroSignal>

#include <chrono>
#include <stdexcept>

using namespace valtora;
using namespace valtora::test;

// Lets a suspended credit-note check answer when the test says so.
class Release : public QObject {
    Q_OBJECT
signals:
    // The test itself emits this. A coroutine waiting on it through qCoro stays suspended until
    // then, so the test decides the moment at which the answer arrives.
    void released();
};

namespace {

// The parse result is dereferenced without a check, so pass only text known to be a valid decimal.
Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

// The three flags tell the kinds apart: the card sets the first, cash the second, the credit note
// the third, and the voucher none of them.
const PaymentMethodOption cash{1, QStringLiteral("Cash"), false, true, false};
const PaymentMethodOption card{2, QStringLiteral("Credit card"), true, false, false};
const PaymentMethodOption creditNote{3, QStringLiteral("Credit note"), false, false, true};
const PaymentMethodOption voucher{4, QStringLiteral("Voucher"), false, false, false};

// The order matters, because tests choose a method by its position here: 0 is cash, 1 the card, 2
// the credit note and 3 the voucher. Adding an option anywhere but at the end shifts those
// indexes.
QList<PaymentMethodOption> allMethods()
{
    return {cash, card, creditNote, voucher};
}

// A credit-note check that answers from a table, or fails for a number it does not hold.
PaymentCreditNoteValidator notes(QMap<QString, PaymentCreditNoteValidation> known, int* calls = nullptr)
{
    // The outer lambda is no coroutine; it passes its captures as arguments to a captureless one.
    // Parameters are copied into the coroutine frame, while captures stay in the lambda object,
    // which may be gone by the time a suspended coroutine resumes.
    return [known, calls](QString number) -> QCoro::Task<PaymentCreditNoteValidation> {
        return [](QMap<QString, PaymentCreditNoteValidation> table, int* counter,
                  QString asked) -> QCoro::Task<PaymentCreditNoteValidation> {
            // Counted before the lookup, so a check that fails is counted as well.
            if (counter != nullptr) ++*counter;
            // Thrown inside a coroutine, this is kept in the task and rethrown to whoever awaits
            // it, so it reaches the dialog as a failed await, not as an exception from the call.
            if (!table.contains(asked)) throw std::runtime_error("unknown credit note");
            co_return table.value(asked);
        }(known, calls, number);
    };
}

// Owns one capture dialog, already shown, and drives it through its controls by object name. Each
// fixture serves one capture: a refused confirm leaves the dialog open for another try, an
// accepted one ends it.
struct CaptureFixture {
    std::unique_ptr<PaymentCaptureDialog> dialog;

    // The defaults describe an ordinary sale: change may be given, the whole due may be paid, a
    // terminal is there, no credit-note check is set and the four methods are offered. A test
    // names just the arguments it varies, but has to spell out those before them.
    explicit CaptureFixture(Decimal due, bool allowCashChange = true, bool partialOnly = false,
                            bool terminalAvailable = true, PaymentCreditNoteValidator validator = {},
                            QList<PaymentMethodOption> methods = allMethods())
    {
        dialog = std::make_unique<PaymentCaptureDialog>(methods, due, terminalAvailable, allowCashChange, partialOnly,
                                                        std::move(validator));
        // Child widgets report isVisible() as false while their window is hidden, so the
        // visibility checks in the tests need the dialog shown first.
        dialog->show();
    }
    // Takes a position in allMethods(). Choose the method before filling the other fields, because
    // a change of method starts them afresh.
    void method(int index) { choose(dialog.get(), QStringLiteral("payment_method_input"), index); }
    // The amount is replaced as a whole with setText, because the field may already hold the due.
    // With a due of 100 the box starts at "100", and keys typed after it would extend that number.
    void amount(const QString& text) { control<QLineEdit>(dialog.get(), QStringLiteral("payment_amount_input"))->setText(text); }
    void reference(const QString& text) { typeInto(dialog.get(), QStringLiteral("payment_reference_input"), text); }
    void confirm() { click(dialog.get(), QStringLiteral("payment_confirm")); }
    // Empty means there is no complaint, so the tests compare with an empty string for an accepted
    // tender.
    QString error() const { return dialog->errorText(); }
    QWidget* find(const char* key) const { return control<QWidget>(dialog.get(), QString::fromLatin1(key)); }
};

// These texts are compared word for word with what the dialog shows, so a change of wording there
// has to be made here too.
const QString incomplete = QStringLiteral("Check the cart and payments. The transaction is incomplete or invalid.");
const QString onlyCash = QStringLiteral("Only cash may exceed the remaining balance.");
// The limit is the due plus 200: for a due of 100, a cash tender of 300 passes and 300.01 brings
// this message.
const QString cashLimit = QStringLiteral("Cash tender may not exceed the remaining balance by more than R 200.00.");
const QString manualCard = QStringLiteral("Manual card payment requires exactly four numeric digits.");
const QString badNote = QStringLiteral("The credit note is invalid, used, or has insufficient balance.");
const QString notANumber =
    QStringLiteral("The amount must be a number with at most one decimal point or comma, such as 12.50 or 12,50.");
const QString noteFailed = QStringLiteral("The credit note could not be validated. Check the number and try again.");

// Derives the amounts from the total and the tenders so that they agree with each other. A total
// of 250 with tenders of 100 and 200 gives 300 tendered, 0 due and 50 change.
PaymentCollectionParameters collection(Decimal total, QList<PaymentTenderView> tenders)
{
    PaymentCollectionParameters p;
    p.total = total;
    // Starts from a default Decimal, which the sums and the clamping below use as zero. Without
    // tenders the due is therefore the whole total.
    Decimal tendered;
    for (const auto& t : tenders)
        tendered = tendered + t.amount;
    p.tendered = tendered;
    // Both differences are held at zero or above, so at most one of due and change is more than
    // zero.
    p.due = std::max(Decimal(), total - tendered);
    p.change = std::max(Decimal(), tendered - total);
    p.methods = allMethods();
    p.tenders = tenders;
    p.allowCashChange = true;
    return p;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. The rows' columns are fetched by name and type, so a column and its
// QFETCH have to change together.
class TestPaymentDialogs : public QObject {
    Q_OBJECT

private slots:
    // Each row is one attempt to confirm a tender. The method column is an index into
    // allMethods(), and an empty reference means that nothing is typed into that field.
    void checksATenderBeforeItCloses_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("allowCashChange");
        QTest::addColumn<bool>("partialOnly");
        QTest::addColumn<QString>("error"); // empty: accepted

        // Due 100 throughout.
        QTest::newRow("three decimals") << 0 << "10.005" << "" << true << false << incomplete;
        QTest::newRow("zero") << 0 << "0" << "" << true << false << incomplete;
        // Text that cannot be read as a number gets its own message, while an empty field and a
        // zero count as an incomplete payment.
        QTest::newRow("not a number") << 0 << "ten" << "" << true << false << notANumber;
        QTest::newRow("empty") << 0 << "" << "" << true << false << incomplete;
        QTest::newRow("two decimals") << 0 << "10.50" << "" << true << false << "";
        QTest::newRow("one decimal") << 0 << "10.5" << "" << true << false << "";
        // Change is given on cash alone, so a voucher may reach the due of 100 but not pass it by
        // a cent.
        QTest::newRow("voucher above due") << 3 << "100.01" << "V-1" << true << false << onlyCash;
        QTest::newRow("voucher at due") << 3 << "100" << "V-1" << true << false << "";
        // The due of 100 plus the 200 allowed above it makes 300, and the limit itself still
        // passes.
        QTest::newRow("cash at the change limit") << 0 << "300" << "" << true << false << "";
        QTest::newRow("cash above the change limit") << 0 << "300.01" << "" << true << false << cashLimit;
        // With change switched off the 200 above the due no longer applies: the limit drops to the
        // due itself, and the refusal has its own wording.
        QTest::newRow("cash above due without change") << 0 << "100.01" << "" << false << false
                                                       << "The cash tender may not exceed the amount due.";
        QTest::newRow("cash at due without change") << 0 << "100" << "" << false << false << "";
        // When only a part may be paid, the tender has to stay strictly below the due: 100 of 100
        // is refused, 99.99 is taken.
        QTest::newRow("lay-by deposit equal to due") << 0 << "100" << "" << false << true << incomplete;
        QTest::newRow("lay-by deposit below due") << 0 << "99.99" << "" << false << true << "";
    }

    void checksATenderBeforeItCloses()
    {
        QFETCH(int, method);
        QFETCH(QString, amount);
        QFETCH(QString, reference);
        QFETCH(bool, allowCashChange);
        QFETCH(bool, partialOnly);
        QFETCH(QString, error);
        CaptureFixture f(money("100"), allowCashChange, partialOnly);
        // Index 0 is what the dialog starts with, so the cash rows run on the initial selection
        // without touching the box.
        if (method != 0) f.method(method);
        f.amount(amount);
        if (!reference.isEmpty()) f.reference(reference);
        f.confirm();
        // The message, the dialog's result and the captured input have to agree. A refusal shows
        // its text, leaves the result other than Accepted and gives no input; an accepted tender
        // has an empty error and an input.
        QCOMPARE(f.error(), error);
        QCOMPARE(f.dialog->result() == QDialog::Accepted, error.isEmpty());
        QCOMPARE(f.dialog->input().has_value(), error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(f.dialog->input()->method, allMethods()[method]);
            QCOMPARE(f.dialog->input()->amount, *Decimal::parse(amount.toStdString()));
            QCOMPARE(f.dialog->input()->reference, reference);
            // The capture mode belongs to cards. No row here uses the card, so it has to be unset
            // on every accepted tender.
            QVERIFY(!f.dialog->input()->captureMode);
        }
    }

    void anAmountIsReadAsTypedOrRefused_data()
    {
        // The text is typed into the field as it stands, padding included, so the rows cover how
        // the dialog reads it and not just how Decimal parses it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("added"); // empty: refused, with the message and the text kept
        // Due 2000: an amount a hundred times too large would still fit under it.
        QTest::newRow("decimal comma") << "12,50" << "12.50";
        QTest::newRow("decimal point") << "12.50" << "12.50";
        QTest::newRow("padded comma") << " 7,25 " << "7.25";
        // At most one separator is accepted. With two of them it is unclear which one marks the
        // decimals, so the text is refused rather than guessed at, and the same goes for a grouped
        // "1,234.50".
        QTest::newRow("two commas") << "1,2,50" << "";
        QTest::newRow("grouped thousands") << "1,234.50" << "";
        QTest::newRow("currency sign") << "R12,50" << "";
        QTest::newRow("minus") << "-12,50" << "";
    }

    // Through the sale screen's dialogs as the cashier uses them: "Add payment" on the collection
    // dialog, the amount typed key by key into the capture dialog, Confirm.
    void anAmountIsReadAsTypedOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, added);
        QList<PaymentCaptureInput> tenders;
        // If "12,50" were read as 1250 it would still lie below the 2000 due and be accepted. The
        // comparison of the amount at the end is what tells the two readings apart.
        PaymentCollectionParameters p = collection(money("2000"), {});
        // The callback is a coroutine with a capture. It uses the captured reference before any
        // suspension, so it does not depend on the lambda object outliving the call.
        p.onAdd = [&tenders](PaymentCaptureInput input) -> QCoro::Task<> {
            tenders.append(input);
            co_return;
        };
        PaymentCollectionDialog dialog(p);
        dialog.show();
        click(&dialog, QStringLiteral("payment_add"));
        PaymentCaptureButton* button = dialog.captureButton();
        // The press starts a coroutine that opens the capture dialog, so the test polls until the
        // dialog exists and is visible before taking its pointer.
        QTRY_VERIFY(button->captureDialog() != nullptr && button->captureDialog()->isVisible());
        PaymentCaptureDialog* capture = button->captureDialog();
        typeInto(capture, QStringLiteral("payment_amount_input"), typed);
        click(capture, QStringLiteral("payment_confirm"));
        if (added.isEmpty()) {
            // A refusal keeps the capture dialog open with the typed text untouched, so the
            // cashier can correct it instead of starting again.
            QVERIFY(capture->isVisible());
            QCOMPARE(capture->errorText(), notANumber);
            QVERIFY(control<QLabel>(capture, QStringLiteral("payment_error"))->isVisible());
            QCOMPARE(control<QLineEdit>(capture, QStringLiteral("payment_amount_input"))->text(), typed);
            QVERIFY(tenders.isEmpty());
            // Cancelling ends the capture, so the button reports itself closed. The list is
            // checked again afterwards to show that leaving after a refusal hands nothing over.
            click(capture, QStringLiteral("payment_cancel"));
            QTRY_VERIFY(!button->isOpen());
            QVERIFY(tenders.isEmpty());
        } else {
            // The button counts as open until the capture has ended, so once it reports closed the
            // callback has run and the list can be read.
            QTRY_VERIFY(!button->isOpen());
            QCOMPARE(tenders.size(), 1);
            // The temporary byte array lives until the end of the full expression, which is long
            // enough for money() to read its pointer.
            QCOMPARE(tenders.front().amount, money(added.toLatin1().constData()));
        }
    }

    // The kept column is what the field holds after typing. It differs from typed where the field
    // itself turns characters away, before Confirm judges the result.
    void manualCardsNeedTheirLastFourDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("four digits") << "1234" << "1234" << true;
        QTest::newRow("three digits") << "123" << "123" << false;
        // The fifth digit never enters the field, so what is confirmed is "1234" and the tender
        // passes.
        QTest::newRow("five digits are cut at four") << "12345" << "1234" << true;
        // The letters are dropped while typing, which leaves "12". Two digits are too few, so
        // Confirm refuses the tender.
        QTest::newRow("letters are not taken") << "12ab" << "12" << false;
    }

    void manualCardsNeedTheirLastFourDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, accepted);
        CaptureFixture f(money("100"));
        // With a terminal available, choosing the card starts in terminal mode. Manual entry has
        // to be picked, and it is the second entry of the mode box.
        f.method(1);
        QCOMPARE(f.dialog->captureMode(), PaymentCardCaptureMode::terminal);
        choose(f.dialog.get(), QStringLiteral("card_capture_mode_input"), 1);
        QCOMPARE(f.dialog->captureMode(), PaymentCardCaptureMode::manual);
        // Manual entry takes nothing on the terminal, so the button has its ordinary label instead
        // of the one used for a terminal payment.
        QCOMPARE(control<QPushButton>(f.dialog.get(), QStringLiteral("payment_confirm"))->text(),
                 QStringLiteral("Confirm"));
        f.reference(typed);
        QCOMPARE(control<QLineEdit>(f.dialog.get(), QStringLiteral("payment_reference_input"))->text(), kept);
        f.confirm();
        // One expression covers both outcomes: an empty text for an accepted row and the message
        // about four digits for the others.
        QCOMPARE(f.error(), accepted ? QString() : manualCard);
        if (accepted) {
            QCOMPARE(f.dialog->input()->captureMode, PaymentCardCaptureMode::manual);
            QCOMPARE(f.dialog->input()->reference, kept);
        }
    }

    void aCardOnTheTerminalTakesNoReference()
    {
        CaptureFixture f(money("100"));
        f.method(1);
        // On the terminal the cashier has no digits to enter, so the reference field is out of
        // sight and the input's reference stays empty.
        QVERIFY(!f.find("payment_reference_input")->isVisible());
        QCOMPARE(control<QPushButton>(f.dialog.get(), QStringLiteral("payment_confirm"))->text(),
                 QStringLiteral("Pay on terminal"));
        // The due limits a card as it limits a voucher: 100.01 against 100 is refused before
        // anything is handed over.
        f.amount(QStringLiteral("100.01"));
        f.confirm();
        QCOMPARE(f.error(), onlyCash);
        // The refusal left the dialog open, so the same one is used again. An amount of 60 out of
        // 100 is a valid part payment.
        f.amount(QStringLiteral("60"));
        f.confirm();
        QVERIFY(f.error().isEmpty());
        QCOMPARE(f.dialog->input()->captureMode, PaymentCardCaptureMode::terminal);
        QCOMPARE(f.dialog->input()->reference, QString());
    }

    // A card keyed by hand brings its last digits: the open dialog grows to show them whole
    // rather than scrolling them out of sight in the room it had for cash.
    void theFieldsACardBringsShowWhole()
    {
        CaptureFixture f(money("100"));
        // Geometry means something only once the window is exposed and laid out, so the test waits
        // before it makes the dialog grow.
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
        f.method(1);
        auto* mode = control<QComboBox>(f.dialog.get(), QStringLiteral("card_capture_mode_input"));
        // The entry is found by its data and not by position. A call to setCurrentIndex does not
        // emit activated, which Qt keeps for a choice made by the user, so the signal is emitted
        // by hand for whatever listens to it.
        mode->setCurrentIndex(mode->findData(int(PaymentCardCaptureMode::manual)));
        emit mode->activated(mode->currentIndex());
        // Qt delivers layout requests as posted events. They are flushed here so that the sizes
        // read below are the settled ones.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
        auto* scroll = control<QScrollArea>(f.dialog.get(), QStringLiteral("sale_dialog_scroll"));
        // A scroll range that ends at 0 means that the content fits the view and there is nothing
        // to scroll.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QWidget* digits = f.find("payment_reference_input");
        QVERIFY(digits->isVisible());
        // The field's rectangle is translated into the viewport's coordinates. Visibility alone
        // would not do, because a widget scrolled out of the view still reports itself visible.
        const QRect where(digits->mapTo(scroll->viewport(), QPoint(0, 0)), digits->size());
        QVERIFY2(scroll->viewport()->rect().contains(where),
                 qPrintable(QStringLiteral("the last digits lie at %1 in a view %2 high").arg(where.bottom())
                                .arg(scroll->viewport()->height())));
    }

    void withoutATerminalCardsAreTakenByHand()
    {
        // The third flag switches the terminal off while the cash rules stay as in an ordinary
        // sale.
        CaptureFixture f(money("100"), true, false, false);
        f.method(1);
        QCOMPARE(f.dialog->captureMode(), PaymentCardCaptureMode::manual);
        // Terminal mode is not offered at all, so the box holds the manual entry alone and the
        // digits field shows at once without a choice by the cashier.
        QCOMPARE(control<QComboBox>(f.dialog.get(), QStringLiteral("card_capture_mode_input"))->count(), 1);
        QVERIFY(f.find("payment_reference_input")->isVisible());
    }

    void startsFromTheDueUnlessOnlyPartOfItMayBePaid()
    {
        // The due is copied into the field as it is, "120.5" without padding, while the limit
        // label shows two decimals: 120.50 plus 200 makes 320.50.
        CaptureFixture sale(money("120.5"));
        QCOMPARE(control<QLineEdit>(sale.dialog.get(), QStringLiteral("payment_amount_input"))->text(),
                 QStringLiteral("120.5"));
        QVERIFY(sale.find("cash_tender_limit")->isVisible());
        QCOMPARE(control<QLabel>(sale.dialog.get(), QStringLiteral("cash_tender_limit"))->text(),
                 QStringLiteral("Maximum cash tender for this balance: R 320.50."));
        // A lay-by deposit has to stay below the due, so prefilling the due would offer an amount
        // that Confirm refuses. The field therefore starts empty.
        CaptureFixture layby(money("120.5"), false, true);
        QCOMPARE(control<QLineEdit>(layby.dialog.get(), QStringLiteral("payment_amount_input"))->text(), QString());
        QVERIFY(!layby.find("cash_tender_limit")->isVisible());
    }

    void withoutMethodsNothingCanBeConfirmed()
    {
        // The last argument passes an empty list on purpose, in place of the fixture's default of
        // four methods.
        CaptureFixture f(money("100"), true, false, true, {}, {});
        QVERIFY(!f.dialog->selectedMethod());
        QVERIFY(!f.find("payment_confirm")->isEnabled());
        // The button applies the same rule one step earlier: without a method to choose it is
        // disabled, so the capture dialog cannot be opened from it.
        PaymentCaptureButton button(PaymentCaptureButtonParameters{false, {}, money("100"), true, true, false,
                                                                   QStringLiteral("Add payment"), {}, {}});
        QVERIFY(!button.isEnabled());
    }

    void aValidatedCreditNotePrefillsItsUsableBalance_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("prefilled");
        QTest::newRow("balance below due") << "80" << "80";
        // The prefill is the smaller of balance and due. A note of 150 against a due of 120 offers
        // 120, while a note of 80 offers its whole 80.
        QTest::newRow("balance above due") << "150" << "120";
    }

    void aValidatedCreditNotePrefillsItsUsableBalance()
    {
        QFETCH(QString, balance);
        QFETCH(QString, prefilled);
        // Declared before the fixture, because the validator keeps a pointer to it and locals are
        // destroyed in reverse order.
        int calls = 0;
        CaptureFixture f(money("120"), true, false, true,
                         notes({{QStringLiteral("CN-7"),
                                 PaymentCreditNoteValidation{QStringLiteral("CN-7"),
                                                             *Decimal::parse(balance.toStdString())}}},
                               &calls));
        f.method(2);
        // The amount field stays hidden until the note has been checked, since the usable amount
        // is not known before that.
        QVERIFY(!f.find("payment_amount_input")->isVisible());
        f.reference(QStringLiteral("CN-7"));
        click(f.dialog.get(), QStringLiteral("validate_credit_note"));
        QTRY_VERIFY(f.dialog->validation().has_value());
        // One press makes one check. The prefill and the balance label are both filled from that
        // single answer.
        QCOMPARE(calls, 1);
        QVERIFY(f.find("payment_amount_input")->isVisible());
        QCOMPARE(control<QLineEdit>(f.dialog.get(), QStringLiteral("payment_amount_input"))->text(), prefilled);
        // The label gives the note's full balance with two decimals even where less is prefilled:
        // for the second row it reads 150.00 beside an amount of 120.
        QCOMPARE(control<QLabel>(f.dialog.get(), QStringLiteral("credit_note_balance"))->text(),
                 QStringLiteral("Available balance: R ") +
                     QString::fromStdString(Decimal::parse(balance.toStdString())->toFixed(2)));
    }

    void aCreditNoteIsMatchedIgnoringCaseAndDroppedWhenEdited()
    {
        // The table is searched by the exact text typed, so "cn-7" finds its entry, but the answer
        // names "CN-7". The dialog has to treat the two as the same note for the validation to
        // stand.
        CaptureFixture f(money("120"), true, false, true,
                         notes({{QStringLiteral("cn-7"), PaymentCreditNoteValidation{QStringLiteral("CN-7"), money("80")}},
                                {QStringLiteral("CN-8"), PaymentCreditNoteValidation{QStringLiteral("CN-8"), money("5")}}}));
        f.method(2);
        f.reference(QStringLiteral("cn-7"));
        click(f.dialog.get(), QStringLiteral("validate_credit_note"));
        QTRY_VERIFY(f.dialog->validation().has_value());
        // The amount is well below the due of 120 but a cent above the note's balance of 80, so
        // here it is the balance that refuses it.
        f.amount(QStringLiteral("80.01"));
        f.confirm();
        QCOMPARE(f.error(), badNote);

        // Another number drops the validation; confirming then refuses the note.
        f.reference(QStringLiteral("CN-8"));
        // Editing the number drops the old answer and the old error together. Otherwise the
        // balance of one note could be spent under the number of another.
        QVERIFY(!f.dialog->validation());
        QVERIFY(f.error().isEmpty());
        f.confirm();
        QCOMPARE(f.error(), badNote);

        // Typing the first number again does not bring its validation back; the note has to be
        // checked anew.
        f.reference(QStringLiteral("cn-7"));
        click(f.dialog.get(), QStringLiteral("validate_credit_note"));
        QTRY_VERIFY(f.dialog->validation().has_value());
        // No amount is typed here. The new check has replaced the refused 80.01 with the note's
        // balance, which is why 80 comes out.
        f.confirm();
        QVERIFY(f.error().isEmpty());
        QCOMPARE(f.dialog->input()->amount, money("80"));
        // The reference handed on is the text as typed, "cn-7", and not the spelling in the
        // answer.
        QCOMPARE(f.dialog->input()->reference, QStringLiteral("cn-7"));
    }

    void aCreditNoteThatCannotBeCheckedSaysSo()
    {
        CaptureFixture f(money("120"), true, false, true, notes({}));
        f.method(2);
        // Without a number the refusal comes straight from the press, so it is compared at once
        // and not polled for.
        click(f.dialog.get(), QStringLiteral("validate_credit_note"));
        QCOMPARE(f.error(), noteFailed); // no number typed
        f.reference(QStringLiteral("CN-404"));
        click(f.dialog.get(), QStringLiteral("validate_credit_note"));
        // The table is empty, so the check throws. The dialog has to turn that exception into this
        // message.
        QTRY_COMPARE(f.error(), noteFailed);
        // The busy state has to end on the failing path too, because Confirm is disabled while a
        // check runs.
        QVERIFY(!f.dialog->isValidating());
        QVERIFY(!f.dialog->validation());

        // Here no check was supplied at all. The dialog has to notice this and say the same as for
        // a failed check, because an empty validator has nothing to call.
        CaptureFixture withoutCheck(money("120"));
        withoutCheck.method(2);
        withoutCheck.reference(QStringLiteral("CN-7"));
        click(withoutCheck.dialog.get(), QStringLiteral("validate_credit_note"));
        QCOMPARE(withoutCheck.error(), noteFailed);
    }

    void anAnswerForAnOldNumberIsDropped()
    {
        // The check waits until the test lets it answer.
        auto release = std::make_shared<Release>();
        // The gate is passed on as a parameter, so the suspended coroutine holds its own share of
        // it and does not rely on the lambda's capture.
        PaymentCreditNoteValidator slow = [release](QString number) -> QCoro::Task<PaymentCreditNoteValidation> {
            return [](std::shared_ptr<Release> gate, QString asked) -> QCoro::Task<PaymentCreditNoteValidation> {
                // Suspends here until the test emits the signal, which leaves the dialog in its
                // validating state for as long as the checks below need.
                co_await qCoro(gate.get(), &Release::released);
                co_return PaymentCreditNoteValidation{asked, Decimal::fromInt(50)};
            }(release, number);
        };
        CaptureFixture f(money("120"), true, false, true, slow);
        f.method(2);
        f.reference(QStringLiteral("CN-1"));
        click(f.dialog.get(), QStringLiteral("validate_credit_note"));
        // The check has started but cannot finish, so the states in between can be read without a
        // race. Confirm is locked meanwhile.
        QVERIFY(f.dialog->isValidating());
        QVERIFY(!f.find("payment_confirm")->isEnabled());
        // The number changes while the check for CN-1 is still under way. The answer that follows
        // names CN-1 with a balance of 50 and no longer matches the field.
        f.reference(QStringLiteral("CN-2"));
        emit release->released();
        // The late answer still ends the busy state and unlocks Confirm, but leaves no validation
        // behind. Both halves matter: dropping the answer without clearing the state would leave
        // Confirm disabled.
        QTRY_VERIFY(!f.dialog->isValidating());
        QVERIFY(!f.dialog->validation());
        QVERIFY(f.find("payment_confirm")->isEnabled());
    }

    void changingTheMethodStartsItsFieldsAfresh()
    {
        CaptureFixture f(money("100"), true, false, true,
                         notes({{QStringLiteral("CN-7"), PaymentCreditNoteValidation{QStringLiteral("CN-7"), money("8")}}}));
        f.method(2);
        f.reference(QStringLiteral("CN-7"));
        click(f.dialog.get(), QStringLiteral("validate_credit_note"));
        QTRY_VERIFY(f.dialog->validation().has_value());
        // Going from the credit note to the voucher drops the validation and empties the
        // reference, so a note's number cannot end up as a voucher's reference.
        f.method(3);
        QVERIFY(!f.dialog->validation());
        QCOMPARE(control<QLineEdit>(f.dialog.get(), QStringLiteral("payment_reference_input"))->text(), QString());
        // The voucher's rules now apply: 200 against a due of 100 brings the message about cash
        // and not the one about credit notes.
        f.amount(QStringLiteral("200"));
        f.confirm();
        QCOMPARE(f.error(), onlyCash);
        // An error belongs to the method it arose under, so it goes when another one is chosen.
        f.method(0);
        QVERIFY(f.error().isEmpty());
    }

    void enterConfirmsAndEscapeCancels()
    {
        CaptureFixture f(money("100"));
        // The field already holds the due, so Enter alone takes the full 100 without any typing.
        pressEnter(control<QLineEdit>(f.dialog.get(), QStringLiteral("payment_amount_input")));
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(f.dialog->input()->amount, money("100"));

        // The first dialog has been accepted and its capture is over, so Escape needs a fresh one.
        CaptureFixture g(money("100"));
        QTest::keyClick(g.dialog.get(), Qt::Key_Escape);
        // A QDialog's result is Rejected before anything happens, so the result alone proves
        // little. That the dialog is no longer visible shows that Escape closed it.
        QVERIFY(!g.dialog->isVisible());
        QCOMPARE(g.dialog->result(), int(QDialog::Rejected));
        QVERIFY(!g.dialog->input());
    }

    void theButtonHandsTheTenderOverOnce()
    {
        QWidget window;
        QList<PaymentCaptureInput> added;
        // The window is the button's parent and deletes it, so there is no delete in the test.
        auto* button = new PaymentCaptureButton(
            PaymentCaptureButtonParameters{false, allMethods(), money("40"), true, true, false, QStringLiteral("Add payment"),
                                           [&added](PaymentCaptureInput input) -> QCoro::Task<> {
                                               added.append(input);
                                               co_return;
                                           },
                                           {}},
            &window);
        window.show();
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // The button counts as open, and is disabled, from the press itself, before the dialog is
        // up. That closes the gap in which a quick second press could start another capture.
        QVERIFY(button->isOpen());
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY(button->captureDialog() != nullptr && button->captureDialog()->isVisible());
        QTest::mouseClick(button, Qt::LeftButton); // a second press opens nothing more
        // The capture dialog belongs to the window's object tree, so counting it there would
        // reveal a second one.
        QCOMPARE(window.findChildren<PaymentCaptureDialog*>().size(), 1);
        click(button->captureDialog(), QStringLiteral("payment_confirm"));
        QTRY_VERIFY(!button->isOpen());
        // The list is read after the button has closed, so a second hand-over of the same tender
        // would show up in the count.
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.front().amount, money("40"));
        QVERIFY(button->isEnabled());
    }

    void aFailedAddFreesTheButtonAndPassesTheFailureOn()
    {
        QWidget window;
        auto* button = new PaymentCaptureButton(
            PaymentCaptureButtonParameters{false, allMethods(), money("40"), true, true, false, QStringLiteral("Add payment"),
                                           [](PaymentCaptureInput) -> QCoro::Task<> {
                                               throw std::runtime_error("the terminal refused");
                                               // Never reached, but its presence makes the lambda a
                                               // coroutine. Without it the exception would leave
                                               // the call itself instead of being stored in the
                                               // task.
                                               co_return;
                                           },
                                           {}},
            &window);
        window.show();
        bool failed = false;
        // The test awaits capture() itself, because after a mouse press it would have no task from
        // which to catch the failure. Button and flag go in as parameters, so the coroutine frame
        // holds them across its suspension.
        auto run = [](PaymentCaptureButton* b, bool* f) -> QCoro::Task<> {
            try {
                co_await b->capture();
            } catch (const std::runtime_error&) {
                *f = true;
            }
        }(button, &failed);
        QTRY_VERIFY(button->captureDialog() != nullptr && button->captureDialog()->isVisible());
        click(button->captureDialog(), QStringLiteral("payment_confirm"));
        QTRY_VERIFY(failed);
        // A failure has to release the button as a success does; otherwise no further payment
        // could be added.
        QVERIFY(!button->isOpen());
        QVERIFY(button->isEnabled());
    }

    // Completing needs at least one tender, no posting under way and either nothing due or a
    // balance that is allowed. With partialOnly a balance must remain, so a fully paid total is
    // refused there.
    void completeFollowsTheBalanceRule_data()
    {
        QTest::addColumn<QString>("tendered");
        QTest::addColumn<bool>("allowBalanceOnComplete");
        QTest::addColumn<bool>("partialOnly");
        QTest::addColumn<bool>("posting");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("settled sale") << "100" << false << false << false << true;
        QTest::newRow("settled sale while posting") << "100" << false << false << true << false;
        QTest::newRow("sale with a balance") << "60" << false << false << false << false;
        // Nothing is due, yet the button stays off: with partialOnly the deposit has to leave a
        // balance.
        QTest::newRow("settled lay-by") << "100" << true << true << false << false;
        QTest::newRow("lay-by deposit") << "60" << true << true << false << true;
        // An empty text stands for no tender at all. Even where a balance is allowed, there has to
        // be something to complete.
        QTest::newRow("no tenders") << "" << true << false << false << false;
        QTest::newRow("account payment with a balance") << "60" << true << false << false << true;
    }

    void completeFollowsTheBalanceRule()
    {
        QFETCH(QString, tendered);
        QFETCH(bool, allowBalanceOnComplete);
        QFETCH(bool, partialOnly);
        QFETCH(bool, posting);
        QFETCH(bool, enabled);
        QList<PaymentTenderView> tenders;
        // An empty text would not parse, so the tender is built only for rows that name an amount.
        if (!tendered.isEmpty())
            tenders.append(PaymentTenderView{QStringLiteral("Cash"), *Decimal::parse(tendered.toStdString()), {}, false, {}});
        PaymentCollectionParameters p = collection(money("100"), tenders);
        p.allowBalanceOnComplete = allowBalanceOnComplete;
        p.partialOnly = partialOnly;
        p.isPosting = posting;
        int completed = 0;
        p.onComplete = [&completed] { ++completed; };
        PaymentCollectionDialog dialog(p);
        dialog.show();
        auto* complete = control<QPushButton>(&dialog, QStringLiteral("payment_complete_sale"));
        QCOMPARE(complete->isEnabled(), enabled);
        QCOMPARE(control<QWidget>(&dialog, QStringLiteral("payment_busy"))->isVisible(), posting);
        // A disabled button ignores the click, so the same press is made for every row and the
        // counter tells whether it took effect.
        QTest::mouseClick(complete, Qt::LeftButton);
        QCOMPARE(completed, enabled ? 1 : 0);
        QVERIFY(dialog.isVisible()); // the caller closes it
    }

    void showsTheAmountsAndTenders()
    {
        // The tenders come to 300 against a total of 250, which leaves nothing due and 50 to give
        // back.
        PaymentCollectionParameters p =
            collection(money("250"), {PaymentTenderView{QStringLiteral("Credit card"), money("100"), QStringLiteral("1234"),
                                                        true, PaymentCardCaptureMode::manual},
                                      PaymentTenderView{QStringLiteral("Cash"), money("200"), {}, false, {}}});
        QList<int> removed;
        p.onRemove = [&removed](int index) { removed.append(index); };
        p.completeLabel = QStringLiteral("Complete lay-by");
        PaymentCollectionDialog dialog(p);
        dialog.show();
        // The metrics share one object name for their value labels, so the search starts at the
        // keyed metric and not at the dialog, where it would find whichever came first.
        const auto metric = [&dialog](const char* key) {
            return control<QWidget>(&dialog, QString::fromLatin1(key))
                ->findChild<QLabel*>(QStringLiteral("amount_metric_value"))
                ->text();
        };
        QCOMPARE(metric("payment_total"), QStringLiteral("R 250.00"));
        QCOMPARE(metric("payment_tendered"), QStringLiteral("R 300.00"));
        QCOMPARE(metric("payment_due"), QStringLiteral("R 0.00"));
        QCOMPARE(metric("payment_change"), QStringLiteral("R 50.00"));
        QVERIFY(control<QWidget>(&dialog, QStringLiteral("payment_change"))->isVisible());
        QCOMPARE(control<QWidget>(&dialog, QStringLiteral("payment_tender_0"))
                     ->findChild<QLabel*>(QStringLiteral("payment_tender_subtitle"))
                     ->text(),
                 QStringLiteral("Manual entry • 1234"));
        // This tender has neither a reference nor a card mode, so its row has no subtitle label at
        // all and the search returns null.
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("payment_tender_1"))
                     ->findChild<QLabel*>(QStringLiteral("payment_tender_subtitle")));
        QCOMPARE(control<QPushButton>(&dialog, QStringLiteral("payment_complete_sale"))->text(),
                 QStringLiteral("Complete lay-by"));
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("payment_no_tenders"))->isVisible());
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("payment_add"))->isEnabled()); // nothing due
        // The number in the object name is the tender's position. The cash tender is the second
        // one, so the callback receives 1.
        click(&dialog, QStringLiteral("payment_remove_1"));
        QCOMPARE(removed, QList<int>{1});

        // The caller sets the new amounts; the dialog shows them at once.
        PaymentCollectionParameters next = collection(money("250"), {p.tenders.front()});
        // The rule is asked per position, so it can lock one tender and leave others removable.
        next.canRemove = [](int index) { return index != 0; };
        next.canCancel = false;
        // The new parameters replace the old ones as a whole. One tender of 100 out of 250 leaves
        // 150 due, so adding is possible again, and the label falls back to its default because
        // this set does not name one.
        dialog.setParameters(next);
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("payment_change"))->isVisible());
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("payment_remove_0"))->isEnabled());
        QVERIFY(control<QWidget>(&dialog, QStringLiteral("payment_add"))->isEnabled());
        QCOMPARE(control<QPushButton>(&dialog, QStringLiteral("payment_complete_sale"))->text(),
                 QStringLiteral("Complete sale"));
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("payment_collection_cancel"))->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Escape); // cancelling is not offered: Escape does nothing
        QVERIFY(dialog.isVisible());
    }

    // The card terminal's evidence (reference numbers and a transaction id) makes a long subtitle: it
    // wraps within the dialog, and the tender's amount, its remove button and Add payment stay in view.
    void aLongCardReferenceStaysWithinTheDialog()
    {
        PaymentCollectionDialog dialog(collection(money("900"), {}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The width is taken before the long row arrives, so that growth caused by the subtitle
        // can be told from the dialog's own size.
        const int width = dialog.width();
        const QString evidence = QStringLiteral("RRN:000000000001 AUTH:A00001 UTI:SIM-UTI-000001 "
                                                "TXN:f7661bf7-fb03-4bc4-9a51-4d0c6c1e2f3a TERMINAL:SIM-TERMINAL-000001");
        dialog.setParameters(collection(money("900"), {PaymentTenderView{QStringLiteral("Credit card"), money("100"),
                                                                         evidence, true, PaymentCardCaptureMode::terminal}}));
        // The new row shown and every pending layout pass run (the scroll area's content among them)
        // before anything is measured.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
        QCOMPARE(dialog.width(), width);
        for (const char* key : {"payment_remove_0", "payment_add", "payment_amounts"}) {
            auto* widget = control<QWidget>(&dialog, QString::fromLatin1(key));
            // The widget's right edge is translated into the dialog's coordinates. An x beyond the
            // dialog's width would mean that the row had pushed it out of view.
            const QPoint right = widget->mapTo(&dialog, QPoint(widget->width(), 0));
            // The key serves as the failure text, so a failing run names the widget that stuck
            // out.
            QVERIFY2(right.x() <= dialog.width(), key);
        }
        auto* amount = control<QWidget>(&dialog, QStringLiteral("payment_tender_0"))
                           ->findChild<QLabel*>(QStringLiteral("payment_tender_amount"));
        QVERIFY(amount->mapTo(&dialog, QPoint(amount->width(), 0)).x() <= dialog.width());
    }

    // Keyboard alone: the dialog opens on "Add payment", and once the tenders cover the total the
    // focus waits on completing, so Enter completes the sale instead of cancelling it.
    void theFocusWaitsWhereTheNextEnterBelongs()
    {
        PaymentCollectionParameters p = collection(money("100"), {});
        int completed = 0;
        p.onComplete = [&completed] { ++completed; };
        PaymentCollectionDialog dialog(p);
        dialog.show();
        dialog.activateWindow();
        // QApplication::focusWidget() is null unless one of the application's windows is active,
        // so the test waits for activation before it reads the focus.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(&dialog, QStringLiteral("payment_add")));

        // The amounts are set by hand here and have to agree with the tenders: 40 paid of 100
        // leaves 60. With a balance left, the focus stays on adding.
        p.tenders = {PaymentTenderView{QStringLiteral("Cash"), money("40"), {}, false, {}}};
        p.tendered = money("40");
        p.due = money("60");
        dialog.setParameters(p);
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(&dialog, QStringLiteral("payment_add")));

        // Together 40 and 70 make 110, so nothing is due and 10 is change. That moves the focus on
        // to completing.
        p.tenders.append(PaymentTenderView{QStringLiteral("Cash"), money("70"), {}, false, {}});
        p.tendered = money("110");
        p.due = Decimal();
        p.change = money("10");
        dialog.setParameters(p);
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(&dialog, QStringLiteral("payment_complete_sale")));
        // The key goes to whichever widget has the focus, so the counter shows that the focus and
        // the action belong together.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(completed, 1);
        QVERIFY(dialog.isVisible());
    }

    // A tender taken by Enter is followed by the next one by Enter: while its capture dialog was
    // open "Add payment" was disabled and Qt moved the focus on, and once a part is paid the focus is
    // back on it (on completing once the tenders cover the total).
    void afterATenderTheNextEnterAddsTheNext()
    {
        // Sets up activation by Enter for the whole application, which this test relies on for
        // pressing a focused button.
        installKeyboardActivation(*qApp);
        PaymentCollectionParameters p = collection(money("100"), {});
        // The callback has to be in the parameters before the dialog is built from them, yet it
        // needs the dialog. The pointer bridges this and is set before any payment can be added.
        PaymentCollectionDialog* shown = nullptr;
        int added = 0;
        p.onAdd = [&shown, &added](PaymentCaptureInput) -> QCoro::Task<> {
            ++added;
            PaymentCollectionParameters paid =
                collection(money("100"), {PaymentTenderView{QStringLiteral("Cash"), money("40"), {}, false, {}}});
            // The caller's reply comes while the capture is still under way, so the button is
            // still disabled when the new amounts arrive. The focus has to come back to it after
            // that.
            shown->setParameters(paid);
            co_return;
        };
        PaymentCollectionDialog dialog(p);
        shown = &dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* add = control<PaymentCaptureButton>(&dialog, QStringLiteral("payment_add"));
        QCOMPARE(dialog.focusWidget(), add);
        QTest::keyClick(add, Qt::Key_Return);
        QTRY_VERIFY(add->captureDialog() != nullptr && add->captureDialog()->isVisible());
        auto* amount = control<QLineEdit>(add->captureDialog(), QStringLiteral("payment_amount_input"));
        amount->setText(QStringLiteral("40"));
        QTest::keyClick(amount, Qt::Key_Return);
        QTRY_COMPARE(added, 1);
        // The counter rises inside the callback, before the button is released, so the test waits
        // for both in this order.
        QTRY_VERIFY(add->isEnabled());
        // Asks the dialog for its own focus widget, which does not depend on the dialog being the
        // active window again once the capture dialog has closed.
        QCOMPARE(dialog.focusWidget(), add);
    }

    // Removing a card taken on the terminal refunds it: the cashier is asked first, and only a yes
    // removes it. Other tenders go without a question.
    void aCardTakenOnTheTerminalIsRefundedOnlyAfterAYes_data()
    {
        QTest::addColumn<bool>("terminalCard");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("removed");
        QTest::newRow("terminal card, kept") << true << false << 1 << 0;
        QTest::newRow("terminal card, refunded") << true << true << 1 << 1;
        // The answer is no, yet the tender goes: cash raises no question, so the answer is not
        // consulted.
        QTest::newRow("cash") << false << false << 0 << 1;
    }

    void aCardTakenOnTheTerminalIsRefundedOnlyAfterAYes()
    {
        QFETCH(bool, terminalCard);
        QFETCH(bool, answer);
        QFETCH(int, asked);
        QFETCH(int, removed);
        const PaymentTenderView tender =
            terminalCard ? PaymentTenderView{QStringLiteral("Credit card"), money("50"), QStringLiteral("RRN:1"), true,
                                             PaymentCardCaptureMode::terminal}
                         : PaymentTenderView{QStringLiteral("Cash"), money("50"), {}, false, {}};
        PaymentCollectionParameters p = collection(money("100"), {tender});
        int questions = 0;
        QList<int> removals;
        // This stands in for the question to the cashier, so no modal box opens. The parameter
        // hides the row's column of the same name.
        p.confirmCardRefund = [&](QWidget*, const PaymentTenderView& asked) {
            ++questions;
            // A yes counts only for the very tender on screen. Asking about another one would come
            // out as a refusal and fail the row that expects a refund.
            return asked == tender && answer;
        };
        p.onRemove = [&removals](int index) { removals.append(index); };
        PaymentCollectionDialog dialog(p);
        dialog.show();
        click(&dialog, QStringLiteral("payment_remove_0"));
        QCOMPARE(questions, asked);
        QCOMPARE(removals.size(), removed);
    }

    // The question itself: Enter and Escape keep the card payment.
    void theRefundQuestionKeepsThePaymentOnEnterAndEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void theRefundQuestionKeepsThePaymentOnEnterAndEscape()
    {
        QFETCH(int, key);
        QWidget parent;
        parent.show();
        // Set up before the question is asked, because the call below does not return until the
        // question has been answered.
        test::pressOnNextModal(QStringLiteral("payment_refund_confirm"), Qt::Key(key));
        QVERIFY(!PaymentCollectionDialog::askToRefundCard(
            &parent, PaymentTenderView{QStringLiteral("Credit card"), money("50"), {}, true, PaymentCardCaptureMode::terminal}));
    }

    // On a small screen the dialog fits it, and its buttons stay within reach.
    void theDialogFitsASmallScreen()
    {
        PaymentCollectionParameters p = collection(money("100"), {});
        // The tenders are appended without updating the amounts, which still show 100 due. The six
        // rows are there to make the list long, not to settle the sale.
        for (int i = 0; i < 6; ++i)
            p.tenders.append(PaymentTenderView{QStringLiteral("Cash"), money("10"), {}, false, {}});
        PaymentCollectionDialog dialog(p);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // An 800 x 600 screen, less its task bar.
        const QSize room(800, 560);
        dialog.fitInto(room);
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
        QVERIFY2(dialog.height() <= room.height() && dialog.width() <= room.width(),
                 qPrintable(QStringLiteral("%1 x %2 on %3 x %4").arg(dialog.width()).arg(dialog.height())
                                .arg(room.width()).arg(room.height())));
        // The two buttons that end the dialog have to lie inside it as a whole; a partly cut
        // button would fail the containment check.
        for (const char* key : {"payment_complete_sale", "payment_collection_cancel"}) {
            auto* button = control<QWidget>(&dialog, QString::fromLatin1(key));
            const QRect where(button->mapTo(&dialog, QPoint(0, 0)), button->size());
            QVERIFY2(dialog.rect().contains(where), key);
        }
    }

    void cancelClosesWithNothingUnlessBusy()
    {
        PaymentCollectionParameters p = collection(money("100"), {});
        p.isPosting = true;
        PaymentCollectionDialog dialog(p);
        dialog.show();
        // While a posting runs, leaving could hide its outcome, so Escape must have no effect. The
        // same dialog accepts a cancel as soon as the posting flag is gone.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        p.isPosting = false;
        dialog.setParameters(p);
        click(&dialog, QStringLiteral("payment_collection_cancel"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // From the keyboard: once the note is validated, Enter keeps the tender rather than throwing it away.
    void aValidatedCreditNoteLeavesTheFocusOnConfirm()
    {
        installKeyboardActivation(*qApp);
        CaptureFixture f(money("120"), true, false, true,
                         notes({{QStringLiteral("CN-7"), PaymentCreditNoteValidation{QStringLiteral("CN-7"), money("80")}}}));
        f.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
        f.method(2);
        f.reference(QStringLiteral("CN-7"));
        // The focus is put on the check button as tabbing to it would, so that Enter starts the
        // check and not the confirmation.
        f.find("validate_credit_note")->setFocus(Qt::TabFocusReason);
        // The key goes to the window and not to a chosen widget, so Qt passes it to whatever has
        // the focus, as with a real keyboard.
        QTest::keyClick(f.dialog->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(f.dialog->validation().has_value());
        // The focus moves once the answer has arrived, which may be after the validation is set,
        // so it is polled for.
        QTRY_COMPARE(QApplication::focusWidget(), f.find("payment_confirm"));
        QTest::keyClick(f.dialog->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(f.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(f.dialog->input()->amount, money("80"));
    }

    // The time the till still waits for the card terminal, in words and whole seconds rounded up.
    void theWaitLeftIsSaidInWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<QString>("said");
        // 99001 ms is just over 99 seconds and rounds up to 100, which is 1 minute and 40 seconds.
        QTest::newRow("minute and seconds") << "en" << 99001 << "1 minute and 40 seconds";
        QTest::newRow("whole minutes") << "en" << 120000 << "2 minutes";
        // 180500 ms rounds up to 181 seconds, which leaves a single second after 3 minutes and so
        // needs the singular.
        QTest::newRow("minutes and one second") << "en" << 180500 << "3 minutes and 1 second";
        QTest::newRow("seconds only") << "en" << 45000 << "45 seconds";
        QTest::newRow("the last second") << "en" << 300 << "1 second";
        // Rounding up alone would give 0 here, so the result is also held at one second or more.
        QTest::newRow("never none while waiting") << "en" << 0 << "1 second";
        QTest::newRow("Spanish") << "es" << 99001 << QString::fromUtf8("1 minuto y 40 segundos");
        QTest::newRow("Spanish, whole minutes") << "es" << 120000 << QString::fromUtf8("2 minutos");
        QTest::newRow("Spanish, one second") << "es" << 1000 << QString::fromUtf8("1 segundo");
    }

    void theWaitLeftIsSaidInWords()
    {
        QFETCH(QString, language);
        QFETCH(int, milliseconds);
        QFETCH(QString, said);
        installAppLocalization(QLocale(language));
        const QString text = PaymentCollectionDialog::durationInWords(std::chrono::milliseconds(milliseconds));
        // The language applies to the whole application. It is set back before the comparison,
        // because a failing QCOMPARE returns at once and would leave the following tests in the
        // row's language.
        installAppLocalization(QLocale(QStringLiteral("en")));
        QCOMPARE(text, said);
    }

    // While the card terminal has the card, the dialog says what it waits for, counts down and offers
    // to stop waiting; Cancel stays off, since the card may be charged.
    void aCardWaitSaysWhatAndHowLongAndCanBeStopped_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("waitsFor");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("stop");
        QTest::newRow("English")
            << "en"
            << "Waiting for the card terminal to answer the card payment of R 120.50. The customer follows the card "
               "terminal's prompts."
            << "The till waits up to 1 minute and 40 seconds more." << "Stop waiting";
        QTest::newRow("Spanish")
            << "es"
            << QString::fromUtf8("Esperando la respuesta del terminal de tarjeta al pago con tarjeta de R 120.50. El "
                                 "cliente sigue las indicaciones del terminal de tarjeta.")
            << QString::fromUtf8("La caja espera hasta 1 minuto y 40 segundos más.") << "Dejar de esperar";
    }

    void aCardWaitSaysWhatAndHowLongAndCanBeStopped()
    {
        QFETCH(QString, language);
        QFETCH(QString, waitsFor);
        QFETCH(QString, left);
        QFETCH(QString, stop);
        // The language is in place before the dialog is built, so its texts are made in it.
        installAppLocalization(QLocale(language));
        int stops = 0;
        PaymentCollectionParameters p;
        p.total = *Decimal::parse("250");
        p.due = p.total;
        p.isPosting = true;
        // Half a second over: the first tick below still reads 1 minute and 40 seconds.
        p.cardWait = CardTerminalWait{CardOperationKind::purchase, *Decimal::parse("120.50"), QDeadlineTimer(99500)};
        p.onStopCardWait = [&stops] { ++stops; };
        PaymentCollectionDialog dialog(p);
        dialog.show();
        // Set back before the first check that could end the test early, so that a failure does
        // not carry the language into later tests.
        installAppLocalization(QLocale(QStringLiteral("en")));
        QVERIFY(control<QWidget>(&dialog, QStringLiteral("payment_card_wait"))->isVisible());
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("payment_card_wait_text"))->text(), waitsFor);
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("payment_card_wait_left"))->text(), left);
        auto* stopButton = control<QPushButton>(&dialog, QStringLiteral("payment_card_wait_stop"));
        QCOMPARE(stopButton->text(), stop);
        // In a QDialog an autoDefault button can be pressed by Enter. With this switched off, a
        // stray Enter does not give up the wait for the card.
        QVERIFY(!stopButton->autoDefault());
        QVERIFY(!control<QPushButton>(&dialog, QStringLiteral("payment_collection_cancel"))->isEnabled());

        // The countdown moves on by itself.
        QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(&dialog, QStringLiteral("payment_card_wait_left"))->text() != left,
                                 3000);
        click(&dialog, QStringLiteral("payment_card_wait_stop"));
        QCOMPARE(stops, 1);

        // The wait over, its part goes.
        p.cardWait.reset();
        p.isPosting = false;
        dialog.setParameters(p);
        // isHidden() asks whether the part itself was hidden, whatever the state of its window, so
        // it is stricter than finding it not visible.
        QVERIFY(control<QWidget>(&dialog, QStringLiteral("payment_card_wait"))->isHidden());
    }

    // A long message in a short dialog shows whole: the tenders' list gives up the room, not the
    // message.
    void aLongMessageShowsWholeInAShortDialog()
    {
        PaymentCollectionParameters p;
        p.total = *Decimal::parse("1850");
        p.due = p.total;
        PaymentCollectionDialog dialog(p);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The message comes once the dialog is laid out, as a refusal or a held card's does, and then
        // the window is made shorter.
        p.message = QStringLiteral("The card terminal did not answer about the card payment of R 1200.00, so it is "
                                   "not known whether the card was charged. Do not charge the card again. ")
                        .repeated(3);
        dialog.setParameters(p);
        // Gives the event loop time to lay the message out at the first size, so that the resize
        // below is a real shrink of a settled dialog.
        QTest::qWait(50);
        dialog.resize(760, 560);
        auto* message = control<QWidget>(&dialog, QStringLiteral("payment_message"));
        // A wrapped text needs more height the narrower it is, so the height is compared with what
        // the message needs at its present width. It is polled because the layout follows the
        // resize through events.
        QTRY_VERIFY2(message->height() >= message->heightForWidth(message->width()),
                     qPrintable(QStringLiteral("the message has %1 px of the %2 it needs")
                                    .arg(message->height())
                                    .arg(message->heightForWidth(message->width()))));
        // The visible region is cut by the parent widgets, so a message with enough height can
        // still be partly covered by its surroundings. It has to equal the full rectangle.
        QVERIFY2(message->visibleRegion().boundingRect() == message->rect(), "part of the message is out of sight");
        // The message's lower edge has to end above the buttons' row, or the two would overlap.
        QVERIFY(message->mapTo(&dialog, QPoint(0, message->height())).y() <=
                control<QWidget>(&dialog, QStringLiteral("payment_collection_cancel"))->mapTo(&dialog, QPoint(0, 0)).y());
    }
};

// Creates a QApplication and runs the test class. The include after it brings in the generated
// meta-object code, which has to be compiled here because the classes with Q_OBJECT are declared
// in this source file and not in a header.
QTEST_MAIN(TestPaymentDialogs)
#include "tst_payment_dialogs.moc"
