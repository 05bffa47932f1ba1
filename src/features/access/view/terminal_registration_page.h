#pragma once

#include "features/access/domain/local_access_state.h"
#include "features/access/view/access_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace valtora {

class AccessSubmitButton;
class InformationNote;

// The terminal registration page (stage terminalRegistration): the branch id and terminal number
// assigned to this device, the failure of the last attempt, Register device and, after a failed ERP
// download, Retry setup sync. The fields keep what was typed while the page is shown; the page
// sends the user's intents and holds no rules of its own. On the form, the first field is the branch
// id and the second the terminal number.
class TerminalRegistrationPage : public AccessForm {
    Q_OBJECT

public:
    explicit TerminalRegistrationPage(const LocalAccessState& state, QWidget* parent = nullptr);

    // Redraws for a new state of the same stage; the typed numbers stay.
    void setState(const LocalAccessState& state);
    const LocalAccessState& state() const { return state_; }

    // "registration_branch_id", "registration_terminal_no"
    QLineEdit* branchIdField() const;
    QLineEdit* terminalNoField() const;
    // "register_device", "retry_terminal_setup"
    AccessSubmitButton* registerButton() const { return submit_; }
    QPushButton* retryButton() const { return retry_; }

    // Reads the two fields and asks for the registration: each trimmed text read as an integer,
    // text that is not one counting as 0.
    void submit();

signals:
    void registerRequested(qint64 branchId, qint64 terminalNo);
    void retrySetupRequested();

protected:
    void changeEvent(QEvent* event) override;
    QWidget* controlToFix(LocalAccessFailure failure) const override;
    std::optional<LocalAccessFailure> shownFailure() const override { return state_.failure; }

private:
    void retranslate();
    void refresh();

    LocalAccessState state_;
    QPushButton* retry_;
    InformationNote* note_;
};

} // namespace valtora
