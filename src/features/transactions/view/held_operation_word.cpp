/*
 * Turns one `approved` flag into the matching button and the matching supervisor question. A
 * caller passes askCode() the same flag it made the button with, or the prompt would speak of the
 * other outcome. The code typed goes back to the caller, which has to act on it: nothing is
 * recorded here.
 */
#include "features/transactions/view/held_operation_word.h"

#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/theme/company_theme.h"

#include <QPushButton>

namespace valtora {

QPushButton* HeldOperationWord::makeButton(const QString& keyPrefix, bool approved)
{
    auto* button = new QPushButton(approved ? tr("Terminal's journal: approved") : tr("Terminal's journal: declined"));
    button->setObjectName(
        keyPrefix + (approved ? QStringLiteral("_held_terminal_approved") : QStringLiteral("_held_terminal_declined")));
    setButtonVariant(button, CompanyButtonVariant::outlined);
    // A scanner's Enter must not settle money.
    button->setAutoDefault(false);
    return button;
}

// `held` is taken by value, so the coroutine keeps its own copy while the dialog is open and the
// caller's list may change meanwhile.
QCoro::Task<std::optional<QString>> HeldOperationWord::askCode(QWidget* parent, PendingCardEvidence held, bool approved)
{
    SupervisorCodeRequest request;
    request.title = tr("Card operation the terminal could not account for");
    // For a charge whose reversal went unanswered, the word is on the reversal.
    const QString operation =
        held.unsettledReversalId.isEmpty() ? held.terminalTransactionId : held.unsettledReversalId;
    // With terminalTransactionId T1 and unsettledReversalId R9 the prompt names R9; with no
    // reversal id it names T1. The supervisor looks up that id in the journal.
    request.prompt = approved ? tr("The card terminal could not say what became of card operation %1. Only if the "
                                   "terminal's own journal shows it approved, enter a supervisor code to record it "
                                   "as approved.")
                                    .arg(operation)
                              : tr("The card terminal could not say what became of card operation %1. Only if the "
                                   "terminal's own journal shows it declined, enter a supervisor code to record "
                                   "that it moved no money.")
                                    .arg(operation);
    request.confirmText = approved ? tr("Record as approved") : tr("Record as declined");
    request.keys.dialog = QStringLiteral("held_operation_supervisor_dialog");
    co_return co_await SupervisorCodeDialog::ask(parent, std::move(request));
}

} // namespace valtora
