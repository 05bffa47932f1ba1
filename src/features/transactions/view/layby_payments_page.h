#pragma once

#include "features/transactions/application/layby_payments_controller.h"
#include "features/transactions/view/layby_dialogs.h"
#include "features/transactions/view/money_page_shape.h"
#include "l10n/app_localizations.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace valtora {

// The dashboard's Lay-by payments section: search the ERP's lay-bys, see one's balance and payment
// history, receive an instalment, refund or expire it. It owns its controller, starts it at once
// and renders every state the controller publishes.
class LaybyPaymentsPage : public MoneyPage<LaybyPaymentsController, LaybyDialogs> {
    Q_OBJECT

public:
    // The parts and the dialogs outlive the page; `reportRecovery` (may be empty) is told whether a
    // lay-by operation is unfinished.
    LaybyPaymentsPage(LaybyPaymentsControllerParts parts, LaybyDialogs& dialogs,
                      std::function<void(bool)> reportRecovery = {}, QWidget* parent = nullptr);

    // What the supervisor's code dialog asks, in the active language: for a refund, the amount to
    // be refunded first.
    static QString codePrompt(const std::optional<Decimal>& refundable);
    // Every failure and notice of the screen in words, in the language of `localizations`: the
    // ERP's refusal text, a payment number or an amount where the message carries one.
    static QString messageText(const LaybyPageMessage& message,
                               const AppLocalizations& localizations = AppLocalizations::of());
    // The held card approvals, one line each, in the active language.
    static QString heldDetails(const QList<PendingCardEvidence>& held);

private:
    void render(const LaybyPaymentsPageState& state) override;
    QCoro::Task<bool> release(const QString& code) override;
    void renderPending(const LaybyPaymentsPageState& state);
    // After a lay-by was picked the keyboard goes to receiving its payment, else back to its row.
    void focusAfterPick();
    LaybyPaymentsAsks asks();

    StatusNotice* blocked_;
    QPushButton* retryButton_;
    // Reads an operation whose answer was lost back from the ERP.
    QPushButton* checkButton_;
    QPushButton* cancelButton_;
    QPushButton* printButton_;
    QWidget* selectedCard_;
    QLabel* invoiceNo_;
    QLabel* balance_;
    QVBoxLayout* historyColumn_;
    QPushButton* payButton_;
    QPushButton* refundButton_;
    QPushButton* expireButton_;
};

} // namespace valtora
