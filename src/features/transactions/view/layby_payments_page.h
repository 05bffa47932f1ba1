#pragma once

#include "features/transactions/application/layby_payments_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class CompanyGlassCard;
class HeldMoneyBanner;
class LaybyDialogs;
class EmptyStateCard;
class StatusNotice;
class DataTable;

// The dashboard's Lay-by payments section: search the ERP's lay-bys, see one's balance and payment
// history, receive an instalment, refund or expire it. It owns its controller, starts it at once
// and renders every state the controller publishes.
class LaybyPaymentsPage : public QWidget {
    Q_OBJECT

public:
    // The parts and the dialogs outlive the page; `reportRecovery` (may be empty) is told whether a
    // lay-by operation is unfinished.
    LaybyPaymentsPage(LaybyPaymentsControllerParts parts, LaybyDialogs& dialogs,
                      std::function<void(bool)> reportRecovery = {}, QWidget* parent = nullptr);
    ~LaybyPaymentsPage() override;

    LaybyPaymentsController& controller() const { return *controller_; }

    // The message's text in the active language.
    static QString messageText(const LaybyPageMessage& message);
    // The held card approvals, one line each, in the active language.
    static QString heldDetails(const QList<PendingCardEvidence>& held);
    // What the supervisor's code dialog asks, in the active language: for a refund, the amount to
    // be refunded first.
    static QString codePrompt(const std::optional<Decimal>& refundable);

protected:
    // Shown again, the page takes what the synchronisations since brought.
    void showEvent(QShowEvent* event) override;

private:
    void render(const LaybyPaymentsPageState& state);
    // Runs an action the page does not await; a failure it did not turn into state is shown in the
    // page's failure area.
    void runAction(QCoro::Task<> action);
    // The same, then the focus moves on to the step that follows.
    void runAction(QCoro::Task<> action, void (LaybyPaymentsPage::*next)());
    void search();
    void releaseHeld();
    // A supervisor's word on the held card operation the card terminal could not account for.
    void settleHeldOperation(bool approved);
    // Where the keyboard goes after a search (the first lay-by found, else the search field), after
    // a lay-by was picked (receiving its payment, else back to its row) and after an operation
    // (the search field, for the next customer).
    void focusAfterSearch();
    void focusAfterPick();
    void focusSearch();
    LaybyPaymentsAsks asks();

    LaybyPaymentsController* controller_;
    LaybyDialogs& dialogs_;
    std::function<void(bool)> reportRecovery_;

    QLineEdit* searchField_;
    QPushButton* searchButton_;
    StatusNotice* failure_;
    StatusNotice* notice_;
    StatusNotice* blocked_;
    HeldMoneyBanner* held_;
    StatusNotice* pendingNotice_;
    QPushButton* retryButton_;
    QPushButton* cancelButton_;
    QPushButton* terminalApprovedButton_ = nullptr;
    QPushButton* terminalDeclinedButton_ = nullptr;
    QPushButton* releaseButton_;
    QLabel* heldDetails_;
    QPushButton* printButton_;
    EmptyStateCard* emptyState_;
    DataTable* results_;
    CompanyGlassCard* selectedCard_;
    QLabel* invoiceNo_;
    QLabel* balance_;
    QVBoxLayout* historyColumn_;
    QPushButton* payButton_;
    QPushButton* refundButton_;
    QPushButton* expireButton_;
    QProgressBar* progress_;
};

} // namespace valtora
