#pragma once

#include "features/operations/domain/local_operations_repository.h"
#include "features/operations/domain/operations_exceptions.h"
#include "till/signed_in_session.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class CompanyProgressIndicator;
class OperationsNotice;

// What the RFID tag control screen holds while it is shown. The texts live in the fields.
struct RfidRehabPageState {
    static constexpr int historyLimit = 75;

    RfidTagAction action = RfidTagAction::rehab;
    bool busy = false;
    std::optional<QString> error;
    std::optional<RfidMutationResult> lastResult;
    // The refresh whose retry the submit button offers.
    std::shared_ptr<const RfidRehabRefreshException> pendingRefresh;
    // This screen's results, newest first.
    QList<RfidMutationResult> history;
};

// "Rehabilitated", "Already active", "Disabled", "Already disabled" in the active language.
QString rfidOutcomeLabel(RfidMutationOutcome outcome);
// "Tag <id>: <label>. Authorised by <name>." in the active language.
QString rfidOutcomeMessage(const RfidMutationResult& result);

// The back-office screen on which a supervisor rehabilitates or disables one RFID tag at a time,
// retries the RFID synchronisation when an online rehabilitation has not reached the terminal yet,
// and sees the actions done while the screen is open.
class RfidRehabPage : public QWidget {
    Q_OBJECT

public:
    // `store` outlives the page.
    RfidRehabPage(const SignedInSession& session, LocalOperationsRepository& store, QWidget* parent = nullptr);

    const RfidRehabPageState& state() const { return state_; }
    void submit();

private:
    void setAction(RfidTagAction action);
    void render();

    SignedInSession session_;
    LocalOperationsRepository& store_;
    RfidRehabPageState state_;
    QComboBox* action_;
    QLineEdit* tagId_;
    QLineEdit* code_;
    QLineEdit* reason_;
    QWidget* reasonBox_;
    QPushButton* submit_;
    CompanyProgressIndicator* spinner_;
    OperationsNotice* error_;
    OperationsNotice* success_;
    QVBoxLayout* history_;
};

} // namespace valtora
