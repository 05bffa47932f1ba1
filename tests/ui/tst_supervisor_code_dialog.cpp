// The one supervisor-code dialog, offscreen, driven through its keys as a supervisor would: the code
// stays hidden and out of the input method, Enter confirms, Escape cancels, an empty code follows the
// screen's rule, and the test hook answers the next dialog without showing one.

#include "l10n/app_translations.h"
#include "support/await.h"
#include "ui/dialogs/supervisor_code_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

#include <memory>

using namespace valtora;

// Drives the supervisor code dialog with simulated keys, both built directly and opened through
// the asynchronous ask(). The direct tests read result() and code() as soon as the key has been
// handled. The ask() tests start the task, wait for the dialog to appear under its parent, type
// into it and then wait for the callback to store the answer. The hook that answers the next
// dialog is static and so shared by all tests, which is why it is cleared after each one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Sets only the prompt, so the other members keep their defaults and a test changes just the ones
// it is about.
SupervisorCodeRequest request(const QString& prompt = QStringLiteral("Voiding this line requires POS function 1."))
{
    SupervisorCodeRequest request;
    request.prompt = prompt;
    return request;
}

// Finds the field by its default object name, so it returns null for a dialog whose request
// renames the field.
QLineEdit* field(const QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("supervisor_code_input"));
}

void type(QWidget* dialog, const QString& text)
{
    QLineEdit* input = field(dialog);
    // A window becomes active some time after show(), so this waits for the focus before sending
    // keys. If the focus never comes, the macro returns from this helper and nothing is typed.
    QTRY_COMPARE(QApplication::focusWidget(), input);
    QTest::keyClicks(input, text);
}

// Collects what ask() answers; outer empty until it has answered.
struct Answer {
    // The inner optional is the dialog's answer: empty after a cancel, otherwise the code. An
    // outer value holding an empty inner one therefore means answered without a code.
    std::optional<std::optional<QString>> value;
};

// Returns while the dialog may still be open. The answer is captured by reference and the callback
// is tied to the context, so the caller must keep both alive until the answer has arrived.
void start(QWidget* parent, SupervisorCodeRequest asked, Answer& answer, QObject& context)
{
    QCoro::connect(SupervisorCodeDialog::ask(parent, std::move(asked)), &context,
                   [&answer](const std::optional<QString>& code) { answer.value = code; });
}

SupervisorCodeDialog* openDialog(const QWidget* parent)
{
    SupervisorCodeDialog* found = nullptr;
    // QTRY_VERIFY contains a plain return, which would not compile in a function that returns a
    // pointer, so it runs inside a void lambda. After a timeout the result may be null, or a
    // dialog that is not visible.
    [&] { QTRY_VERIFY((found = parent->findChild<SupervisorCodeDialog*>()) != nullptr && found->isVisible()); }();
    return found;
}

} // namespace

class TestSupervisorCodeDialog : public QObject {
    Q_OBJECT

private slots:
    // An answer left behind by a failed test would otherwise be taken by the next test that calls
    // ask().
    void cleanup() { SupervisorCodeDialog::clearNextAnswer(); }

    void theCodeIsHiddenAndKeptFromTheInputMethod()
    {
        SupervisorCodeDialog dialog(request());
        dialog.show();
        QLineEdit* input = field(&dialog);
        QVERIFY(input != nullptr);
        QCOMPARE(input->echoMode(), QLineEdit::Password);
        for (const Qt::InputMethodHint hint :
             {Qt::ImhHiddenText, Qt::ImhSensitiveData, Qt::ImhNoPredictiveText, Qt::ImhNoAutoUppercase})
            QVERIFY2(input->inputMethodHints().testFlag(hint), qPrintable(QString::number(int(hint), 16)));
        type(&dialog, QStringLiteral("4826"));
        // The style chooses the mask character, so the expected text is built from it: four typed
        // digits must show as four masks.
        QCOMPARE(input->displayText(), QString(4, QChar(input->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter))));
    }

    void showsTheScreensTextsAndKeys()
    {
        SupervisorCodeRequest asked = request(QStringLiteral("Sending an IBT requires POS function 12."));
        asked.title = QStringLiteral("Authorise IBT send");
        asked.confirmText = QStringLiteral("Authorise and print");
        // The keys become object names, by which the widgets are found below. The prompt label
        // keeps its default name, as no key is set for it here.
        asked.keys.dialog = QStringLiteral("ibt_authorisation_dialog");
        asked.keys.field = QStringLiteral("ibt_authorisation_code");
        asked.keys.confirm = QStringLiteral("ibt_authorisation_confirm");
        SupervisorCodeDialog dialog(asked);
        QCOMPARE(dialog.objectName(), QStringLiteral("ibt_authorisation_dialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Authorise IBT send"));
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("ibt_authorisation_code")) != nullptr);
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("ibt_authorisation_confirm"))->text(),
                 QStringLiteral("Authorise and print"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("supervisor_code_prompt"))->text(),
                 QStringLiteral("Sending an IBT requires POS function 12."));

        // A request without its own title and button text falls back to the dialog's defaults.
        SupervisorCodeDialog plain(request());
        QCOMPARE(plain.windowTitle(), QStringLiteral("Supervisor authorisation"));
        QCOMPARE(plain.findChild<QPushButton*>(QStringLiteral("supervisor_code_confirm"))->text(),
                 QStringLiteral("Confirm"));
    }

    // The dialog's own texts come from the catalogue; the screen's prompt is given translated.
    void speaksSpanish()
    {
        installAppLocalization(QLocale(QLocale::Spanish));
        SupervisorCodeDialog dialog(request());
        // English comes back before the first comparison, because a failed one returns at once and
        // would leave Spanish installed for later tests. The dialog must therefore show the texts
        // it took when it was built.
        installAppLocalization(QLocale(QLocale::English));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Autorización del supervisor"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("supervisor_code_confirm"))->text(),
                 QStringLiteral("Confirmar"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("supervisor_code_cancel"))->text(),
                 QStringLiteral("Cancelar"));
    }

    // A prompt is shown as it is given, never read as markup.
    void thePromptIsPlainText()
    {
        SupervisorCodeDialog dialog(request(QStringLiteral("<b>Tag</b> & reason")));
        auto* prompt = dialog.findChild<QLabel*>(QStringLiteral("supervisor_code_prompt"));
        // text() returns the string as it was set even when the label renders it as rich text, so
        // this check is the one that proves the markup is not interpreted.
        QCOMPARE(prompt->textFormat(), Qt::PlainText);
        QCOMPARE(prompt->text(), QStringLiteral("<b>Tag</b> & reason"));
    }

    void enterConfirmsTheTrimmedCode()
    {
        SupervisorCodeDialog dialog(request());
        dialog.show();
        type(&dialog, QStringLiteral(" 4826 "));
        QTest::keyClick(field(&dialog), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.code(), std::optional<QString>(QStringLiteral("4826")));
    }

    void escapeCancels()
    {
        SupervisorCodeDialog dialog(request());
        dialog.show();
        type(&dialog, QStringLiteral("4826"));
        QTest::keyClick(field(&dialog), Qt::Key_Escape);
        // Rejected is also the result of a dialog nobody has answered, so the check that it has
        // closed is what shows that Escape did something.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The typed digits must not come back after a cancel.
        QVERIFY(!dialog.code());
    }

    void anEmptyCodeFollowsTheScreensRule_data()
    {
        QTest::addColumn<bool>("acceptsEmptyCode");
        QTest::addColumn<QString>("emptyCodeError");
        QTest::newRow("handed on for the screen's check") << true << QString();
        QTest::newRow("refused with a message") << false << QStringLiteral("Enter a valid supervisor authorisation code.");
        QTest::newRow("refused silently") << false << QString();
    }

    void anEmptyCodeFollowsTheScreensRule()
    {
        QFETCH(bool, acceptsEmptyCode);
        QFETCH(QString, emptyCodeError);
        SupervisorCodeRequest asked = request();
        asked.acceptsEmptyCode = acceptsEmptyCode;
        asked.emptyCodeError = emptyCodeError;
        SupervisorCodeDialog dialog(asked);
        dialog.show();
        // Spaces are trimmed before the check, so three of them count as an empty code.
        type(&dialog, QStringLiteral("   "));
        QTest::keyClick(field(&dialog), Qt::Key_Return);
        auto* error = dialog.findChild<QLabel*>(QStringLiteral("supervisor_code_error"));
        if (acceptsEmptyCode) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // An accepted empty code is an optional that holds an empty string, which differs from
            // the empty optional of a cancel.
            QCOMPARE(dialog.code(), std::optional<QString>(QString()));
            // The dialog has closed by now; the checks below apply only to a refused code, which
            // leaves it open.
            return;
        }
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.code());
        QCOMPARE(error->isVisible(), !emptyCodeError.isEmpty());
        QCOMPARE(error->text(), emptyCodeError);
        // The field keeps the focus, so the supervisor types the code straight away.
        QCOMPARE(QApplication::focusWidget(), field(&dialog));
        // This holds whether or not the refused spaces are still in the field, since trimming
        // removes them. Key_Enter is the keypad key, so both Enter keys are covered.
        QTest::keyClicks(field(&dialog), QStringLiteral("4826"));
        QTest::keyClick(field(&dialog), Qt::Key_Enter);
        QCOMPARE(dialog.code(), std::optional<QString>(QStringLiteral("4826")));
    }

    void askAnswersWhatTheSupervisorTyped()
    {
        QWidget parent;
        parent.show();
        QObject context;
        Answer answer;
        start(&parent, request(), answer, context);
        SupervisorCodeDialog* dialog = openDialog(&parent);
        QVERIFY(dialog != nullptr);
        // No answer may arrive while the dialog is still waiting for input.
        QVERIFY(!answer.value);
        type(dialog, QStringLiteral("5150"));
        QTest::keyClick(field(dialog), Qt::Key_Return);
        QTRY_VERIFY(answer.value.has_value());
        QCOMPARE(*answer.value, std::optional<QString>(QStringLiteral("5150")));

        Answer cancelled;
        start(&parent, request(), cancelled, context);
        dialog = openDialog(&parent);
        QTest::keyClick(field(dialog), Qt::Key_Escape);
        QTRY_VERIFY(cancelled.value.has_value());
        QVERIFY(!cancelled.value->has_value());
    }

    // A screen closed while its dialog is open still hears that no code came.
    void askEndsWhenTheParentGoesAway()
    {
        // Held by pointer so that the parent can be destroyed in the middle of the test, while the
        // context and the answer live on to receive the callback.
        auto parent = std::make_unique<QWidget>();
        parent->show();
        QObject context;
        Answer answer;
        start(parent.get(), request(), answer, context);
        QVERIFY(openDialog(parent.get()) != nullptr);
        parent.reset();
        QTRY_VERIFY(answer.value.has_value());
        QVERIFY(!answer.value->has_value());
    }

    void theHookAnswersTheNextDialogOnce_data()
    {
        QTest::addColumn<std::optional<QString>>("hooked");
        QTest::newRow("a code") << std::optional<QString>(QStringLiteral("4826"));
        // An empty optional is itself an answer here, standing for a cancel; clearing the hook is
        // a separate call.
        QTest::newRow("cancelled") << std::optional<QString>();
    }

    void theHookAnswersTheNextDialogOnce()
    {
        QFETCH(std::optional<QString>, hooked);
        QWidget parent;
        parent.show();
        SupervisorCodeDialog::setNextAnswer(hooked);
        // Nobody types here, so the call can finish only if the hook supplies the answer.
        QCOMPARE(test::await(SupervisorCodeDialog::ask(&parent, request())), hooked);
        QVERIFY(parent.findChild<SupervisorCodeDialog*>() == nullptr);

        // Taken once: the next ask shows the dialog again.
        QObject context;
        Answer answer;
        start(&parent, request(), answer, context);
        SupervisorCodeDialog* dialog = openDialog(&parent);
        QVERIFY(dialog != nullptr);
        QTest::keyClick(field(dialog), Qt::Key_Escape);
        QTRY_VERIFY(answer.value.has_value());
    }
};

QTEST_MAIN(TestSupervisorCodeDialog)
#include "tst_supervisor_code_dialog.moc"
