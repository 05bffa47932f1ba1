#pragma once

// The one dialog in which a supervisor types an authoriser code for a guarded action. Every screen
// that needs a supervisor's code asks through it: the code is hidden as it is typed, the input method
// offers no suggestions and learns nothing from it, Enter confirms and Escape cancels as in every
// other dialog. The screen gives its own texts (already in the active language) and the objectNames
// by which its tests find the controls.

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;

namespace valtora {

// The field a supervisor types a code into: hidden as typed, and the input method neither suggests,
// corrects, capitalises nor remembers it. The dialog is built with it, and so are the forms that take
// the code among other inputs and keep it there between actions (a payout, the shift
// reconciliation, RFID tag control, a discount).
QLineEdit* supervisorCodeField(const QString& objectName, QWidget* parent = nullptr);

// The objectNames of the dialog and its controls.
struct SupervisorCodeDialogKeys {
    QString dialog = QStringLiteral("supervisor_code_dialog");
    QString prompt = QStringLiteral("supervisor_code_prompt");
    QString field = QStringLiteral("supervisor_code_input");
    QString error = QStringLiteral("supervisor_code_error");
    QString cancel = QStringLiteral("supervisor_code_cancel");
    QString confirm = QStringLiteral("supervisor_code_confirm");
};

struct SupervisorCodeRequest {
    // The heading and window title; empty: "Supervisor authorisation".
    QString title;
    // What the code is asked for.
    QString prompt;
    // The confirming button's text; empty: "Confirm".
    QString confirmText;
    // An empty code (after trimming) is either handed back as it is, for the screen's own check to
    // refuse, or refused here: the dialog stays open and shows `emptyCodeError` when there is one.
    bool acceptsEmptyCode = false;
    QString emptyCodeError;
    SupervisorCodeDialogKeys keys;
};

class SupervisorCodeDialog : public QDialog {
    Q_OBJECT

public:
    explicit SupervisorCodeDialog(SupervisorCodeRequest request, QWidget* parent = nullptr);

    // The trimmed code once the dialog was accepted; nothing before that or when it was cancelled.
    const std::optional<QString>& code() const { return code_; }

    // Confirms the typed code (the confirming button and Enter).
    void submit();

    // Opens the dialog window-modal over `parent` and answers the trimmed code, or nothing when it was
    // cancelled or `parent` went away first. Answers a pending test answer instead, without a dialog.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent, SupervisorCodeRequest request);

    // Test hook: the next ask() answers `answer` at once (nothing: cancelled) and shows no dialog.
    static void setNextAnswer(std::optional<QString> answer);
    // Drops an answer that no ask() has taken.
    static void clearNextAnswer();

private:
    SupervisorCodeRequest request_;
    std::optional<QString> code_;
    QLineEdit* field_;
    QLabel* error_;
};

} // namespace valtora
