/*
 * Puts the transfer questions to the user as dialogs over one parent widget and hands the outcome
 * back through coroutines. The two authorisations share the same widget keys and differ in title
 * and prompt, while the details dialog gives no answer and just ends when closed. Each question
 * checks the guarded parent first, so openOver() has to come before them.
 */
#include "features/ibt/view/modal_ibt_dialogs.h"

#include "features/ibt/view/ibt_details_dialog.h"
#include "ui/dialogs/supervisor_code_dialog.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

// The dialogs' texts belong to the transfer screen's translations.

namespace valtora {

namespace {

// The supervisor's code for sending or confirming a transfer; an empty code is not taken.
SupervisorCodeRequest ibtAuthorisation(const QString& title, const QString& prompt)
{
    SupervisorCodeRequest request;
    request.title = title;
    request.prompt = prompt;
    request.keys.dialog = QStringLiteral("ibt_authorisation_dialog");
    request.keys.field = QStringLiteral("ibt_authorisation_code");
    request.keys.cancel = QStringLiteral("ibt_authorisation_cancel");
    request.keys.confirm = QStringLiteral("ibt_authorisation_confirm");
    return request;
}

} // namespace

QCoro::Task<std::optional<QString>> ModalIbtDialogs::authoriseSend()
{
    if (!parent_) co_return std::nullopt;
    co_return co_await SupervisorCodeDialog::ask(
        parent_, ibtAuthorisation(
                     QCoreApplication::translate("valtora::LocalIbtPage", "Authorise IBT send"),
                     QCoreApplication::translate("valtora::LocalIbtPage", "Sending an IBT requires POS function 12.")));
}

QCoro::Task<std::optional<QString>> ModalIbtDialogs::authoriseConfirmation()
{
    if (!parent_) co_return std::nullopt;
    co_return co_await SupervisorCodeDialog::ask(
        parent_, ibtAuthorisation(QCoreApplication::translate("valtora::LocalIbtPage", "Authorise IBT confirmation"),
                                  QCoreApplication::translate("valtora::LocalIbtPage",
                                                              "Confirming an IBT requires POS function 2.")));
}

QCoro::Task<> ModalIbtDialogs::showDetails(IbtRecord record)
{
    if (!parent_) co_return;
    // The pointer is guarded because the dialog can be destroyed during the wait; it then reads
    // null and the deletion below is passed over.
    QPointer<QDialog> dialog = new IbtDetailsDialog(record, parent_);
    // open() returns at once, so the wait is the co_await on finished, which accepting and
    // rejecting both emit.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The coroutine may resume while the dialog is still emitting finished, so its deletion is
    // left to the event loop.
    if (dialog) dialog->deleteLater();
}

} // namespace valtora
