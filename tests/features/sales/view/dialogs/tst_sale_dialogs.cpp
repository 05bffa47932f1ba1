// The small dialogs of a sale (discount, duty-free details, salesperson, measurement, number,
// supervisor code, RFID tag) and their numeric field, offscreen, driven through their controls.

#include "features/sales/view/dialogs/dialog_test_support.h"

#include "features/sales/view/dialogs/discount_dialog.h"
#include "features/sales/view/dialogs/duty_free_details_dialog.h"
#include "features/sales/view/dialogs/measurement_dialog.h"
#include "features/sales/view/dialogs/number_entry_dialog.h"
#include "features/sales/view/dialogs/rfid_selection_dialog.h"
#include "features/sales/view/dialogs/sale_authorisation.h"
#include "features/sales/view/dialogs/salesperson_dialog.h"
#include "l10n/app_translations.h"
#include "money/view/dialogs/decimal_field.h"
#include "money/view/dialogs/payment_capture_dialog.h"
#include "money/view/dialogs/payment_collection_dialog.h"
#include "ui/widgets/message_panel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace valtora;
using namespace valtora::test;

namespace {

// For literals that are valid numbers: the parse result is dereferenced without a check.
Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

// The specimen passport of the travel-document standard: Anna Maria Eriksson, document L898902C3.
const QString passportLine1 = QStringLiteral("P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<");
// 44 characters long, with the sex at index 20 and a check digit at the end. The tests cut the
// line at these places, so its length must not change.
const QString passportLine2 = QStringLiteral("L898902C36UTO7408122F1204159ZE184226B<<<<<10");
// The boarding pass of the bar-code standard's guide: Luc Desmarais, Montreal to Frankfurt.
const QString boardingPass = QStringLiteral("M1DESMARAIS/LUC       EABC123 YULFRAAC 0834 326J001A0025 100");

// The order is that of the values in passenger() and of the expected list in the boarding pass
// test, which are matched by position. Adding _error to a key gives the name of its message label.
const QStringList dutyFreeKeys{QStringLiteral("duty_free_first_name"),  QStringLiteral("duty_free_surname"),
                               QStringLiteral("duty_free_passport_number"), QStringLiteral("duty_free_class"),
                               QStringLiteral("duty_free_gender"),      QStringLiteral("duty_free_seat"),
                               QStringLiteral("duty_free_destination"), QStringLiteral("duty_free_flight_number"),
                               QStringLiteral("duty_free_carrier")};

QString text(const QWidget* dialog, const QString& key)
{
    return control<QLineEdit>(dialog, key)->text();
}

// A complete set of details to start from. Most values differ from those in the sample passport
// and boarding pass, so it shows which fields a scan replaced; the gender is F throughout.
ReceiptDutyFreeDetails passenger()
{
    return ReceiptDutyFreeDetails{QStringLiteral("THANDI"), QStringLiteral("NKOSI"), QStringLiteral("A1234567"),
                                  QStringLiteral("Y"),      QStringLiteral("F"),     QStringLiteral("23C"),
                                  QStringLiteral("LHR"),    QStringLiteral("0234"),  QStringLiteral("BA")};
}

} // namespace

// The tests share one application and its language, so those that switch to Spanish switch back to
// English.
class TestSaleDialogs : public QObject {
    Q_OBJECT

private slots:
    // The field does not block or correct odd input. It keeps the text and reports no value, so
    // the user can see what was refused.
    void theNumericFieldKeepsWhatIsTyped()
    {
        DecimalField field(QStringLiteral("Quantity"), true);
        field.show();
        QTest::keyClicks(&field, QStringLiteral("12,5"));
        QCOMPARE(field.text(), QStringLiteral("12,5"));
        // The comma is read as a decimal separator, so 12,5 is 12.5.
        QCOMPARE(field.value(), money("12.5"));
        QVERIFY(!field.holdsNoNumber());
        QTest::keyClicks(&field, QStringLiteral("."));
        QCOMPARE(field.text(), QStringLiteral("12,5."));
        QVERIFY(!field.value()); // two separators: no value, and nothing dropped
        // Tells text that is not a number from an empty field; value() alone is empty in both
        // cases.
        QVERIFY(field.holdsNoNumber());
        field.clear();
        QTest::keyClicks(&field, QStringLiteral("a1-2b"));
        QCOMPARE(field.text(), QStringLiteral("a1-2b"));
        QVERIFY(!field.value());
        field.clear();
        QVERIFY(!field.holdsNoNumber()); // empty is not refused text
    }

    // Expected values are written as Decimal prints them, without trailing zeros: 12.50 becomes
    // 12.5.
    void readsNumbersExactly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value"); // empty: no value
        QTest::newRow("plain") << "12.50" << "12.5";
        QTest::newRow("padded") << " 7 " << "7";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("lone point") << "." << "";
        QTest::newRow("two points") << "1.2.3" << "";
        // A minus sign is refused outright, so no negative number can come out of the field.
        QTest::newRow("negative") << "-5" << "";
        QTest::newRow("leading point") << ".5" << "0.5";
        QTest::newRow("decimal comma") << "12,50" << "12.5";
        QTest::newRow("quantity with a comma") << "1,5" << "1.5";
        QTest::newRow("two commas") << "1,2,3" << "";
        // Since the comma can be a decimal separator, text with both signs is refused rather than
        // guessed at.
        QTest::newRow("grouped thousands") << "1,234.50" << "";
        QTest::newRow("letters among digits") << "1a2" << "";
    }

    void readsNumbersExactly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        const std::optional<Decimal> parsed = DecimalField::parse(typed);
        // An empty expected text stands for no value, so it must match exactly the inputs that
        // parse() refuses.
        QCOMPARE(parsed.has_value(), !value.isEmpty());
        if (parsed) QCOMPARE(QString::fromStdString(parsed->toString()), value);
    }

    void aDiscountOnAnUndiscountedLineStartsEmpty()
    {
        // A default Decimal is zero, meaning the line has no discount yet. The dialog then leaves
        // the value empty instead of showing 0.
        DiscountDialog dialog(QStringLiteral("Line discount"), money("99.99"), Decimal());
        dialog.show();
        QCOMPARE(dialog.title(), QStringLiteral("Line discount"));
        QCOMPARE(dialog.kind(), LocalDiscountInputKind::percentage);
        QCOMPARE(control<QComboBox>(&dialog, QStringLiteral("discount_method_input"))->currentText(),
                 QStringLiteral("Discount percentage"));
        QCOMPARE(text(&dialog, QStringLiteral("discount_value_input")), QString());
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("discount_preview_old_price"))->text(), QStringLiteral("R 99.99"));
        // With nothing entered the preview shows the old price as the new one, and Apply stays
        // disabled because there is no proposal.
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("discount_preview_new_price"))->text(), QStringLiteral("R 99.99"));
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("discount_preview_percentage"))->text(), QStringLiteral("0% off"));
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("discount_apply"))->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), control<QWidget>(&dialog, QStringLiteral("discount_value_input")));
    }

    void aDiscountNeedsAProposalAndACode()
    {
        // An existing discount of 10% is filled in, so there is a proposal from the start and
        // Apply is enabled at once.
        DiscountDialog dialog(QStringLiteral("Line discount"), money("99.99"), Decimal::fromInt(10));
        dialog.show();
        QCOMPARE(text(&dialog, QStringLiteral("discount_value_input")), QStringLiteral("10"));
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("discount_preview_new_price"))->text(), QStringLiteral("R 89.99"));
        // The label shows a shortened percentage; the exact figure, 10.001, comes out only in
        // input().
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("discount_preview_percentage"))->text(),
                 QStringLiteral("10% off"));
        auto* apply = control<QPushButton>(&dialog, QStringLiteral("discount_apply"));
        QVERIFY(apply->isEnabled());
        // Apply depends on the proposal alone; the code is looked at on the click, which leaves
        // the dialog open and without input.
        QTest::mouseClick(apply, Qt::LeftButton); // no code yet
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.input());

        // More than 100% gives no proposal, which disables Apply again. Typing 10 afterwards
        // brings it back.
        typeInto(&dialog, QStringLiteral("discount_value_input"), QStringLiteral("101"));
        QVERIFY(!apply->isEnabled());
        typeInto(&dialog, QStringLiteral("discount_value_input"), QStringLiteral("10"));
        typeInto(&dialog, QStringLiteral("discount_authorisation_input"), QStringLiteral(" 4826 "));
        pressEnter(control<QLineEdit>(&dialog, QStringLiteral("discount_authorisation_input")));
        // No check was set on this dialog, so it closes within the key press and needs no waiting.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The percentage belongs to the rounded price: 99.99 falls to 89.99, and that 10.00 is
        // 10.001% of it. The code loses its spaces.
        QCOMPARE(dialog.input(), (DiscountInput{money("10.001"), QStringLiteral("4826")}));
    }

    // With a check, Apply closes the dialog only once the discount applies: a refusal stays in the
    // dialog with what was typed, says why, and leaves the code selected for the next try.
    void aRefusedDiscountKeepsTheDialogAndWhatWasTyped()
    {
        DiscountDialog dialog(QStringLiteral("Line discount"), money("99.99"), Decimal());
        QList<DiscountInput> checked;
        // Stands in for applying the discount. It records every attempt and accepts only code
        // 4826; no text means that the discount was applied, and any text is the refusal to show.
        dialog.setCheck([&checked](DiscountInput input) -> QCoro::Task<std::optional<QString>> {
            checked.append(input);
            if (input.authoriserCode == QLatin1String("4826")) co_return std::nullopt;
            co_return QStringLiteral("The discount exceeds the authorising employee's discount limit.");
        });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        typeInto(&dialog, QStringLiteral("discount_value_input"), QStringLiteral("15"));
        typeInto(&dialog, QStringLiteral("discount_authorisation_input"), QStringLiteral("1111"));
        pressEnter(control<QLineEdit>(&dialog, QStringLiteral("discount_authorisation_input")));
        QTRY_COMPARE(checked.size(), 1);
        QTRY_COMPARE(dialog.errorText(),
                     QStringLiteral("The discount exceeds the authorising employee's discount limit."));
        QVERIFY(dialog.isVisible());
        // A refused discount must not be readable as input, though its value and code are still in
        // the fields.
        QVERIFY(!dialog.input());
        QCOMPARE(text(&dialog, QStringLiteral("discount_value_input")), QStringLiteral("15"));
        auto* code = control<QLineEdit>(&dialog, QStringLiteral("discount_authorisation_input"));
        QCOMPARE(dialog.focusWidget(), code);
        QCOMPARE(code->selectedText(), QStringLiteral("1111"));

        // Typed without clearing the field first: 1111 is still selected, so the first key
        // replaces it. Had the selection been lost, the code would be 11114826 and refused.
        QTest::keyClicks(code, QStringLiteral("4826"));
        pressEnter(code);
        // The check is a coroutine, so acceptance is waited for.
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        // The same discount as refused (15% of 99.99 gives 84.99, which is 15.0015% off), the new code.
        QCOMPARE(checked.size(), 2);
        QCOMPARE(checked.last(), (DiscountInput{checked.first().percentage, QStringLiteral("4826")}));
        QCOMPARE(dialog.input(), checked.last());
    }

    // A number means something else under another kind, so 10 as a percentage must not turn into a
    // new price of 10. Emptying the value also disables Apply until a new one is typed.
    void switchingTheKindEmptiesTheValue()
    {
        DiscountDialog dialog(QStringLiteral("Discount whole sale"), money("80"), Decimal::fromInt(10));
        dialog.show();
        QVERIFY(control<QWidget>(&dialog, QStringLiteral("discount_apply"))->isEnabled());
        // Index 0 is the new price. The helper also emits activated(), as a user's choice would.
        choose(&dialog, QStringLiteral("discount_method_input"), 0);
        QCOMPARE(dialog.kind(), LocalDiscountInputKind::newPrice);
        QCOMPARE(text(&dialog, QStringLiteral("discount_value_input")), QString());
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("discount_apply"))->isEnabled());
        // 60 instead of 80 is 20 off, a quarter of the old price.
        typeInto(&dialog, QStringLiteral("discount_value_input"), QStringLiteral("60"));
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("discount_preview_percentage"))->text(),
                 QStringLiteral("25% off"));
        // Index 2 is the amount: 80 off a price of 80 leaves nothing, which is allowed as 100%.
        choose(&dialog, QStringLiteral("discount_method_input"), 2);
        typeInto(&dialog, QStringLiteral("discount_value_input"), QStringLiteral("80"));
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("discount_preview_new_price"))->text(), QStringLiteral("R 0.00"));
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("discount_preview_percentage"))->text(),
                 QStringLiteral("100% off"));
    }

    void aBoardingPassFillsTheFlightDetails()
    {
        // Starts from a filled-in passenger, so the test also shows which details a boarding pass
        // leaves alone.
        DutyFreeDetailsDialog dialog(passenger());
        dialog.show();
        QCOMPARE(dialog.objectName(), QStringLiteral("duty-free-details-dialog"));
        QTRY_COMPARE(QApplication::focusWidget(), control<QWidget>(&dialog, QStringLiteral("boarding_pass_scan_input")));
        auto* scan = control<QLineEdit>(&dialog, QStringLiteral("boarding_pass_scan_input"));
        // Far too short for a boarding pass, so nothing is decoded until Enter asks for it, and
        // then the error is shown.
        QTest::keyClicks(scan, QStringLiteral("m1bad"));
        QCOMPARE(scan->text(), QStringLiteral("M1BAD")); // typed in capitals
        pressEnter(scan);
        QCOMPARE(dialog.boardingPassError(), QStringLiteral("This is not a valid IATA boarding pass scan."));
        QVERIFY(dialog.isVisible()); // Enter decodes; it does not continue
        // A failed decode changes none of the details.
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_first_name")), QStringLiteral("THANDI"));

        scan->setText(boardingPass);
        QVERIFY(dialog.boardingPassError().isEmpty()); // long enough: decoded by itself
        // The passport number and gender are the passenger's own, as the pass has neither. From
        // YULFRA the destination is FRA, seat 001A loses its zeros, and flight 0834 keeps its
        // leading one.
        const QStringList expected{QStringLiteral("LUC"), QStringLiteral("DESMARAIS"), QStringLiteral("A1234567"),
                                   QStringLiteral("J"),   QStringLiteral("F"),         QStringLiteral("1A"),
                                   QStringLiteral("FRA"), QStringLiteral("0834"),      QStringLiteral("AC")};
        for (int i = 0; i < dutyFreeKeys.size(); ++i)
            QCOMPARE(text(&dialog, dutyFreeKeys[i]), expected[i]);
        QCOMPARE(scan->text(), boardingPass); // the scan stays
    }

    void aBoardingPassDecodesByItselfFrom58Characters()
    {
        DutyFreeDetailsDialog dialog(std::nullopt);
        dialog.show();
        auto* scan = control<QLineEdit>(&dialog, QStringLiteral("boarding_pass_scan_input"));
        // The guide's pass with the check-in sequence closed up: 57 characters, then one more.
        const QString packed = QStringLiteral("M1DESMARAIS/LUC       EABC123 YULFRAAC 0834 326J001A00251");
        // Guards the sample itself: the limit below is tested from exactly one character short.
        QCOMPARE(packed.size(), 57);
        // The spaces bring the raw length to 60, yet no details are filled in: padding does not
        // make up for the character that is still to come.
        QTest::keyClicks(scan, packed + QStringLiteral("   "));
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_surname")), QString());
        QVERIFY(dialog.boardingPassError().isEmpty()); // a failed automatic decode is silent
        // Starts again at 57 characters, without the spaces and with the cursor at the end, so the
        // next key is the 58th character.
        scan->setText(packed);
        QTest::keyClicks(scan, QStringLiteral("1"));
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_surname")), QStringLiteral("DESMARAIS"));
    }

    void aPassportDecodesByItselfOnItsLastCharacter()
    {
        DutyFreeDetailsDialog dialog(passenger());
        dialog.show();
        auto* scan = control<QPlainTextEdit>(&dialog, QStringLiteral("passport_scan_input"));
        scan->setFocus();
        // Inserted in small letters; the comparison with the capital lines further down shows that
        // the field converts them.
        scan->insertPlainText(passportLine1.toLower());
        QTest::keyClick(scan, Qt::Key_Return); // a second line, not the dialog's default button
        QVERIFY(dialog.isVisible());
        // 43 of the 44 characters. The old passport number must still be there, and an unfinished
        // scan must not be called an error.
        QTest::keyClicks(scan, passportLine2.left(43));
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_passport_number")), QStringLiteral("A1234567"));
        QVERIFY(dialog.passportError().isEmpty());
        // The 44th character completes the second line and starts the decoding without a click.
        QTest::keyClicks(scan, passportLine2.right(1));
        QCOMPARE(scan->toPlainText(), passportLine1 + QStringLiteral("\n") + passportLine2);
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_passport_number")), QStringLiteral("L898902C3"));
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_first_name")), QStringLiteral("ANNA MARIA"));
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_surname")), QStringLiteral("ERIKSSON"));
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_gender")), QStringLiteral("F"));
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_seat")), QStringLiteral("23C")); // not in a passport
    }

    void aPassportWithoutSexOrNamesKeepsThoseFields()
    {
        DutyFreeDetailsDialog dialog(passenger());
        dialog.show();
        auto* scan = control<QPlainTextEdit>(&dialog, QStringLiteral("passport_scan_input"));
        // The scan is still empty. Pressing the button asks for a decode, so here the failure is
        // shown, unlike while a scan is being typed.
        click(&dialog, QStringLiteral("decode_passport"));
        QCOMPARE(dialog.passportError(), QStringLiteral("This is not a valid passport MRZ scan."));
        // Replaces the F at index 20 with the filler for an unstated sex and keeps the length at
        // 44. The standard's check digits do not cover this position, so they still match.
        const QString noSex = passportLine2.left(20) + QStringLiteral("<") + passportLine2.mid(21);
        // The name part of the first line is all fillers, so this passport offers neither a
        // surname nor a first name.
        scan->setPlainText(QStringLiteral("P<UTO<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n") + noSex);
        QVERIFY(dialog.passportError().isEmpty());
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_passport_number")), QStringLiteral("L898902C3"));
        // This F and the two names below are the passenger's own: what the scan leaves blank must
        // not wipe out what is there, while the passport number is replaced.
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_gender")), QStringLiteral("F"));
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_first_name")), QStringLiteral("THANDI"));
        QCOMPARE(text(&dialog, QStringLiteral("duty_free_surname")), QStringLiteral("NKOSI"));
    }

    void continueNeedsEveryDetail()
    {
        ReceiptDutyFreeDetails given = passenger();
        // Spaces count as an empty detail, so this is the one field that has to be complained
        // about.
        given.passengerClass = QStringLiteral("  ");
        given.seat = QStringLiteral(" 23c ");
        DutyFreeDetailsDialog dialog(given);
        dialog.show();
        click(&dialog, QStringLiteral("duty_free_continue"));
        QVERIFY(dialog.isVisible());
        // Goes through all the fields, so a message shown under a valid one would fail as well.
        for (const QString& key : dutyFreeKeys) {
            const bool shown = control<QLabel>(&dialog, key + QStringLiteral("_error"))->isVisible();
            QCOMPARE(shown, key == QLatin1String("duty_free_class"));
        }
        QCOMPARE(control<QLabel>(&dialog, QStringLiteral("duty_free_class_error"))->text(),
                 QStringLiteral("This detail is required."));
        // A typed j becomes J, whereas the seat handed to the dialog stays in small letters and is
        // only trimmed.
        typeInto(&dialog, QStringLiteral("duty_free_class"), QStringLiteral("j"));
        // Enter in a detail field continues, unlike Enter in the boarding pass field, which
        // decodes.
        pressEnter(control<QLineEdit>(&dialog, QStringLiteral("duty_free_class")));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        ReceiptDutyFreeDetails expected = passenger();
        expected.passengerClass = QStringLiteral("J");
        expected.seat = QStringLiteral("23c"); // as given, trimmed
        QCOMPARE(dialog.details(), expected);
    }

    void findsTheSalespersonBeforeGoingOn()
    {
        // Declared before the dialog, so it outlives the lookup that writes to it.
        QStringList asked;
        SalespersonDialog dialog([&asked](QString login) -> QCoro::Task<std::optional<LocalSalesperson>> {
            // The inner lambda is the coroutine and captures nothing; the log and the name are
            // parameters, which the coroutine keeps for itself. The outer lambda only starts it,
            // so the coroutine does not depend on the outer lambda's captures.
            return [](QStringList* log, QString name) -> QCoro::Task<std::optional<LocalSalesperson>> {
                log->append(name);
                if (name != QLatin1String("anna")) co_return std::nullopt;
                co_return LocalSalesperson{5, name, QStringLiteral("Anna Seller"), Decimal::fromInt(10)};
            }(&asked, login);
        });
        dialog.show();
        auto* login = control<QLineEdit>(&dialog, QStringLiteral("salesperson_login_input"));
        QTRY_COMPARE(QApplication::focusWidget(), login);
        // A blank login is ignored: nobody is looked up and no notice appears.
        QTest::keyClicks(login, QStringLiteral("   "));
        pressEnter(login);
        QVERIFY(asked.isEmpty());
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("salesperson_notice"))->isVisible());

        // The spaces are removed before the lookup, so the log holds just bob.
        typeInto(&dialog, QStringLiteral("salesperson_login_input"), QStringLiteral(" bob "));
        pressEnter(login);
        QTRY_VERIFY(dialog.lookupDone());
        QCOMPARE(asked, QStringList{QStringLiteral("bob")});
        auto* notice = control<MessagePanel>(&dialog, QStringLiteral("salesperson_notice"));
        QVERIFY(notice->isError());
        QCOMPARE(notice->text(), QStringLiteral("No enabled salesperson with that login name exists at this branch."));
        // Continue appears only once a salesperson is found, so the dialog cannot be completed
        // with an unknown login.
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("salesperson_continue"))->isVisible());
        QVERIFY(dialog.isVisible());

        typeInto(&dialog, QStringLiteral("salesperson_login_input"), QStringLiteral("anna"));
        // This time the lookup starts from the button instead of Enter.
        click(&dialog, QStringLiteral("salesperson_lookup"));
        QTRY_VERIFY(dialog.found().has_value());
        QVERIFY(!notice->isError());
        QCOMPARE(notice->text(), QStringLiteral("Salesperson: Anna Seller"));
        // Lookup gives way to Continue: finding the salesperson and going on are two separate
        // steps.
        QVERIFY(!control<QWidget>(&dialog, QStringLiteral("salesperson_lookup"))->isVisible());
        click(&dialog, QStringLiteral("salesperson_continue"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Measure, base and, for a manually priced product, the price must each be above zero; every
    // refused row breaks just one of these.
    void measurementNeedsPositiveValues_data()
    {
        QTest::addColumn<bool>("manualPricing");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("price"); // typed only for a manually priced product
        QTest::addColumn<bool>("accepted");
        QTest::newRow("weighed") << false << "1.25" << "1" << "" << true;
        QTest::newRow("empty measure") << false << "" << "1" << "" << false;
        QTest::newRow("base of 0") << false << "2" << "0" << "" << false;
        QTest::newRow("manually priced") << true << "3" << "100" << "45.5" << true;
        QTest::newRow("manual price of 0") << true << "3" << "100" << "0" << false;
        QTest::newRow("manual price empty") << true << "3" << "100" << "" << false;
    }

    // The price column matters only with manual pricing. Without it the dialog has no price field,
    // and the input must come back without a selling price.
    void measurementNeedsPositiveValues()
    {
        QFETCH(bool, manualPricing);
        QFETCH(QString, measure);
        QFETCH(QString, base);
        QFETCH(QString, price);
        QFETCH(bool, accepted);
        MeasurementDialog dialog(manualPricing, money("12.50"));
        dialog.show();
        QCOMPARE(text(&dialog, QStringLiteral("measurement_base_input")), QStringLiteral("1"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("measurement_price_input")) != nullptr, manualPricing);
        if (manualPricing) {
            // The price passed in as 12.50 is offered as 12.5 and can be replaced.
            QCOMPARE(text(&dialog, QStringLiteral("measurement_price_input")), QStringLiteral("12.5"));
            // The helper clears the field before typing, so the row with an empty price really
            // removes the suggested 12.5 rather than keeping it.
            typeInto(&dialog, QStringLiteral("measurement_price_input"), price);
        }
        typeInto(&dialog, QStringLiteral("measurement_measure_input"), measure);
        typeInto(&dialog, QStringLiteral("measurement_base_input"), base);
        click(&dialog, QStringLiteral("measurement_confirm"));
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        // Input exists exactly when the dialog was accepted, so a refused measurement cannot be
        // used by mistake.
        QCOMPARE(dialog.input().has_value(), accepted);
        if (!accepted) return;
        QCOMPARE(dialog.input()->measure, *Decimal::parse(measure.toStdString()));
        QCOMPARE(dialog.input()->base, *Decimal::parse(base.toStdString()));
        QCOMPARE(dialog.input()->sellingPrice.has_value(), manualPricing);
        if (manualPricing) QCOMPARE(*dialog.input()->sellingPrice, *Decimal::parse(price.toStdString()));
    }

    void aNumberMustBeAboveZero()
    {
        NumberEntryDialog dialog(QStringLiteral("Edit quantity"), QStringLiteral("Quantity"), QStringLiteral("2"));
        dialog.show();
        auto* field = control<QLineEdit>(&dialog, QStringLiteral("number_entry_input"));
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), QStringLiteral("2")); // typing replaces it
        // Replaces the selected 2 with 0, which is a number but not above zero, so Enter leaves
        // the dialog open.
        QTest::keyClicks(field, QStringLiteral("0"));
        pressEnter(field);
        QVERIFY(dialog.isVisible());
        // A lone point is no number at all and is refused in the same way.
        typeInto(&dialog, QStringLiteral("number_entry_input"), QStringLiteral("."));
        pressEnter(field);
        QVERIFY(dialog.isVisible());
        typeInto(&dialog, QStringLiteral("number_entry_input"), QStringLiteral("2.5"));
        pressEnter(field);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.value(), money("2.5"));
    }

    void anAuthorisationCodeIsReturnedAsTyped()
    {
        // An empty code is still an answer: the dialog accepts it and returns empty text, leaving
        // the decision to the caller. A cancelled dialog returns no code, as the last part shows.
        SupervisorCodeDialog empty(
            saleAuthorisationRequest(QStringLiteral("Removing this line requires POS function 1.")));
        empty.show();
        auto* field = control<QLineEdit>(&empty, QStringLiteral("authorisation_code_input"));
        // The code is hidden while it is typed.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        pressEnter(field);
        QCOMPARE(empty.result(), int(QDialog::Accepted));
        QCOMPARE(empty.code(), QString());

        SupervisorCodeDialog typed(
            saleAuthorisationRequest(QStringLiteral("Creating a quotation requires POS function 44.")));
        typed.show();
        QCOMPARE(control<QLabel>(&typed, QStringLiteral("authorisation_prompt"))->text(),
                 QStringLiteral("Creating a quotation requires POS function 44."));
        // The spaces around the code are not part of the answer: 4826 comes back.
        typeInto(&typed, QStringLiteral("authorisation_code_input"), QStringLiteral(" 4826 "));
        click(&typed, QStringLiteral("authorisation_confirm"));
        QCOMPARE(typed.code(), QStringLiteral("4826"));

        SupervisorCodeDialog cancelled(
            saleAuthorisationRequest(QStringLiteral("Clearing every item from this sale requires POS function 1.")));
        cancelled.show();
        // Escape rejects the dialog, and code() then holds nothing, which is different from the
        // empty text accepted above.
        QTest::keyClick(&cancelled, Qt::Key_Escape);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(!cancelled.code());
    }

    void anRfidTagIsChosenFromTheOfferedRows()
    {
        // The two tags share a product and differ in the last character of their long number, so
        // the buttons are told apart by the row ids 11 and 12.
        const QList<LocalRfidTag> tags{
            LocalRfidTag{11, QStringLiteral("E28011700000020A1B2C3D4E"), 7, QStringLiteral("6001234567890"), {}, {}},
            LocalRfidTag{12, QStringLiteral("E28011700000020A1B2C3D4F"), 7, QStringLiteral("6001234567890"), {}, {}}};
        RfidSelectionDialog dialog(tags);
        dialog.show();
        // Counts the rows by the start of their name, which leaves the cancel button out.
        const QList<QPushButton*> rows = dialog.findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^rfid_tag_")));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(control<QPushButton>(&dialog, QStringLiteral("rfid_tag_12"))->text(), tags[1].tagId);
        // A click on a row chooses and accepts in one step; there is no separate confirmation.
        click(&dialog, QStringLiteral("rfid_tag_12"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.tag(), tags[1]);

        RfidSelectionDialog cancelled(tags);
        cancelled.show();
        click(&cancelled, QStringLiteral("rfid_cancel"));
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(!cancelled.tag());
    }

    // Keyboard alone: the picker opens on the first tag, Down moves to the next and Enter takes it.
    void anRfidTagIsChosenByKeyboard()
    {
        const QList<LocalRfidTag> tags{
            LocalRfidTag{11, QStringLiteral("E28011700000020A1B2C3D4E"), 7, QStringLiteral("6001234567890"), {}, {}},
            LocalRfidTag{12, QStringLiteral("E28011700000020A1B2C3D4F"), 7, QStringLiteral("6001234567890"), {}, {}}};
        RfidSelectionDialog dialog(tags);
        dialog.show();
        dialog.activateWindow();
        // Only an active window gives QApplication::focusWidget() a widget, and the keys below are
        // sent to it.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(&dialog, QStringLiteral("rfid_tag_11")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(&dialog, QStringLiteral("rfid_tag_12")));
        // Enter on a focused row accepts the dialog at once, just as a click does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.tag(), tags[1]);
    }

    void theDialogsSpeakSpanish()
    {
        // Set before the dialogs are created, so that the texts they build themselves come out in
        // Spanish. The title of the discount dialog is passed in already translated.
        installAppLocalization(QLocale(QLocale::Spanish, QLocale::Spain));
        DiscountDialog discount(QStringLiteral("Descuento de línea"), money("10"), Decimal());
        QCOMPARE(control<QPushButton>(&discount, QStringLiteral("discount_apply"))->text(),
                 QStringLiteral("Aplicar descuento"));
        QCOMPARE(control<QLabel>(&discount, QStringLiteral("discount_preview_percentage"))->text(),
                 QStringLiteral("0% de descuento"));
        DutyFreeDetailsDialog dutyFree(std::nullopt);
        QCOMPARE(dutyFree.title(), QStringLiteral("Pasajero libre de impuestos"));
        dutyFree.show();
        // Everything is empty, so the last field gets its message too; this covers a text set on a
        // click rather than at construction.
        click(&dutyFree, QStringLiteral("duty_free_continue"));
        QCOMPARE(control<QLabel>(&dutyFree, QStringLiteral("duty_free_carrier_error"))->text(),
                 QStringLiteral("Este dato es obligatorio."));
        PaymentCaptureDialog capture({PaymentMethodOption{1, QStringLiteral("Efectivo"), false, true, false}},
                                     money("10"), false, true, false);
        QCOMPARE(capture.title(), QStringLiteral("Agregar pago"));
        QCOMPARE(control<QPushButton>(&capture, QStringLiteral("payment_confirm"))->text(), QStringLiteral("Confirmar"));
        // Default parameters are enough, since only the text of a button is read.
        PaymentCollectionDialog collection(PaymentCollectionParameters{});
        QCOMPARE(control<QPushButton>(&collection, QStringLiteral("payment_complete_sale"))->text(),
                 QStringLiteral("Completar venta"));
        // The language belongs to the whole application, and other tests compare English texts.
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // On a small screen, in Spanish, with a refusal said, the discount dialog fits the screen: the
    // whole preview, the code and its buttons stay within it.
    void theDiscountDialogFitsASmallScreen()
    {
        installAppLocalization(QLocale(QLocale::Spanish, QLocale::Spain));
        // A long title, the longer Spanish texts and the refusal below together make the dialog as
        // demanding as it needs to be for this check.
        DiscountDialog dialog(QStringLiteral("Descuento de línea: Chaqueta de cuero, coñac, talla M"), money("1299"),
                              Decimal::fromInt(10));
        // Refuses every code, so the error text stays on show while the size is measured.
        dialog.setCheck([](DiscountInput) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("El descuento supera el límite del 12.5 % del empleado que lo autoriza.");
        });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The 10% is already filled in, so the code is all that is needed to reach the check.
        typeInto(&dialog, QStringLiteral("discount_authorisation_input"), QStringLiteral("1111"));
        pressEnter(control<QLineEdit>(&dialog, QStringLiteral("discount_authorisation_input")));
        QTRY_VERIFY(!dialog.errorText().isEmpty());
        // An 800 x 600 screen, less its task bar.
        const QSize room(800, 560);
        dialog.fitInto(room);
        // Handling one layout request can post another, so the queue is emptied several times
        // before anything is measured.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
        // Restored before the checks, because a failing one leaves the function at once and would
        // skip anything after it.
        installAppLocalization(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(dialog.height() <= room.height() && dialog.width() <= room.width(),
                 qPrintable(QStringLiteral("%1 x %2").arg(dialog.width()).arg(dialog.height())));
        // No row is squeezed: the content scrolls instead; the buttons stay within reach.
        for (const char* key : {"discount_preview_old_price", "discount_preview_new_price",
                                "discount_preview_percentage", "discount_authorisation_input", "discount_error"}) {
            auto* shown = control<QWidget>(&dialog, QString::fromLatin1(key));
            // A height below the minimum size hint would mean that the layout had squeezed the row
            // and cut its text.
            QVERIFY2(shown->height() >= shown->minimumSizeHint().height() && shown->width() <= dialog.width(),
                     qPrintable(QStringLiteral("%1: %2 x %3").arg(QString::fromLatin1(key)).arg(shown->width())
                                    .arg(shown->height())));
        }
        for (const char* key : {"discount_apply", "discount_cancel"}) {
            auto* button = control<QWidget>(&dialog, QString::fromLatin1(key));
            // A button's own position is relative to its parent, so it is converted to dialog
            // coordinates before it is compared with the dialog's rectangle.
            const QRect where(button->mapTo(&dialog, QPoint(0, 0)), button->size());
            QVERIFY2(dialog.rect().contains(where), key);
        }
    }

    void everyControlIsATouchTarget()
    {
        DutyFreeDetailsDialog dialog(std::nullopt);
        dialog.show();
        // Searches all levels of children, so a control added to the dialog later is checked
        // without being listed here.
        for (QWidget* control : dialog.findChildren<QWidget*>()) {
            // Hidden widgets may not have been laid out yet, so their height says nothing.
            if (!control->isVisible() || qobject_cast<QPlainTextEdit*>(control)) continue;
            // Buttons and single-line fields have to be at least 44 high; the object name in the
            // message tells which one is too small.
            if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control))
                QVERIFY2(control->height() >= 44, qPrintable(control->objectName()));
        }
    }
};

// The dialogs are widgets, so the main() supplied here creates a full QApplication.
QTEST_MAIN(TestSaleDialogs)
#include "tst_sale_dialogs.moc"
