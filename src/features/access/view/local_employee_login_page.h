#pragma once

#include "features/access/domain/local_access_state.h"
#include "features/access/view/access_form.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace valtora {

class AccessSubmitButton;

// The employee sign-in page (stage login): the registered terminal in the header, the login name and
// password (hidden until the eye button shows it), the failure of the last attempt and Sign in. The
// fields keep what was typed after a refused sign-in; the texts go to the controller as typed. On the
// form, the first field is the login name and the second the password.
class LocalEmployeeLoginPage : public AccessForm {
    Q_OBJECT

public:
    explicit LocalEmployeeLoginPage(const LocalAccessState& state, QWidget* parent = nullptr);

    // Redraws for a new state of the same stage; the typed texts stay.
    void setState(const LocalAccessState& state);
    const LocalAccessState& state() const { return state_; }

    // "local_login_name", "local_login_password", "local_sign_in"
    QLineEdit* loginNameField() const;
    QLineEdit* passwordField() const;
    AccessSubmitButton* signInButton() const { return submit_; }
    // "local_login_password_visibility"
    QToolButton* passwordVisibilityButton() const { return visibility_; }
    QLabel* terminalLabel() const { return terminal_; }
    bool isPasswordHidden() const { return passwordHidden_; }

    // Asks for the sign-in with the two texts exactly as typed.
    void submit();

    // "<branch name> · Terminal <number>" in the active language.
    static QString terminalCaption(const TerminalRegistration& terminal);

signals:
    void signInRequested(const QString& loginName, const QString& password);

protected:
    void changeEvent(QEvent* event) override;
    std::optional<LocalAccessFailure> shownFailure() const override { return state_.failure; }

private:
    void retranslate();
    void refresh();
    void togglePasswordVisibility();

    LocalAccessState state_;
    QLabel* title_;
    QLabel* terminal_;
    QToolButton* visibility_;
    bool passwordHidden_ = true;
};

} // namespace valtora
