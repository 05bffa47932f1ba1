#pragma once

#include "features/transactions/application/debtor_payments_controller.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class CompanyGlassCard;
class DebtorPaymentDialogs;
class EmptyStateCard;
class MetricTile;
class StatusNotice;
class DataTable;

// The dashboard's Debtor payments section: find a debtor on the ERP, tick unpaid invoices, capture
// the tenders and post the payment on account, then print its A4 receipt. It owns its controller,
// starts it at once and renders every state the controller publishes.
class DebtorPaymentsPage : public QWidget {
    Q_OBJECT

public:
    // The parts and the dialogs outlive the page; `reportRecovery` (may be empty) is told whether a
    // debtor payment is unfinished.
    DebtorPaymentsPage(DebtorPaymentsControllerParts parts, DebtorPaymentDialogs& dialogs,
                       std::function<void(bool)> reportRecovery = {}, QWidget* parent = nullptr);
    ~DebtorPaymentsPage() override;

    DebtorPaymentsController& controller() const { return *controller_; }

    // The message's text in the active language, the ERP's words on a second line.
    static QString messageText(const DebtorPaymentsMessage& message);
    // The held card approvals, one line each, in the active language.
    static QString heldDetails(const QList<PendingCardEvidence>& held);
    // "R " and the amount to 2 places in its shortest form, ".00" added to a whole amount.
    static QString screenMoney(const Decimal& amount);

protected:
    // Shown again, the page takes what the synchronisations since brought.
    void showEvent(QShowEvent* event) override;

private:
    void render(const DebtorPaymentsPageState& state);
    // Runs an action the page does not await; a failure it did not turn into state is shown in the
    // page's failure area.
    void runAction(QCoro::Task<> action);
    // The same, then the focus moves on to the step that follows.
    void runAction(QCoro::Task<> action, void (DebtorPaymentsPage::*next)());
    void search();
    // Where the keyboard goes after a search (the first debtor found, else the search field), after a
    // debtor was picked (the first invoice to tick, else back to the debtor's row), after payments
    // were captured (posting them) and after a payment was posted (the search field, for the next
    // debtor).
    void focusAfterSearch();
    void focusAfterPick();
    void focusAfterCapture();
    void focusSearch();
    void renderInvoices(const DebtorPaymentsPageState& state);
    void renderHistory(const DebtorPaymentsPageState& state);
    void pickDate();
    void releaseHeld();
    // A supervisor's word on the held card operation the card terminal could not account for.
    void settleHeldOperation(bool approved);

    DebtorPaymentsController* controller_;
    DebtorPaymentDialogs& dialogs_;
    std::function<void(bool)> reportRecovery_;

    QLineEdit* searchField_;
    QPushButton* searchButton_;
    QPushButton* onlineChip_;
    StatusNotice* failure_;
    StatusNotice* notice_;
    QWidget* outcomeRow_;
    QPushButton* paymentNumber_;
    QPushButton* retryLocalButton_;
    QPushButton* printButton_;
    StatusNotice* pendingNotice_;
    QPushButton* terminalApprovedButton_ = nullptr;
    QPushButton* terminalDeclinedButton_ = nullptr;
    QPushButton* releaseButton_;
    QLabel* heldDetails_;
    EmptyStateCard* emptyState_;
    DataTable* results_;
    CompanyGlassCard* paymentCard_;
    QLabel* customerHeading_;
    QPushButton* selectAllButton_;
    QVBoxLayout* invoiceColumn_;
    QList<QCheckBox*> invoiceChecks_;
    QList<DebtorInvoiceSummary> shownInvoices_;
    QPushButton* currencyChip_;
    QLineEdit* rateField_;
    QPushButton* dateButton_;
    QLineEdit* codeField_;
    QLabel* capturedTitle_;
    QVBoxLayout* capturedColumn_;
    MetricTile* selectedTotal_;
    QPushButton* captureButton_;
    QPushButton* postButton_;
    CompanyGlassCard* historyCard_;
    QPushButton* refreshButton_;
    QVBoxLayout* historyColumn_;
    QProgressBar* progress_;
};

} // namespace valtora
