#pragma once

#include "features/transactions/application/debtor_payments_controller.h"
#include "features/transactions/view/debtor_payment_dialogs.h"
#include "features/transactions/view/money_page_shape.h"
#include "l10n/app_localizations.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace valtora {

class CompanyGlassCard;
class MetricTile;

// The dashboard's Debtor payments section: find a debtor on the ERP, tick unpaid invoices, capture
// the tenders and post the payment on account, then print its A4 receipt. It owns its controller,
// starts it at once and renders every state the controller publishes.
class DebtorPaymentsPage : public MoneyPage<DebtorPaymentsController, DebtorPaymentDialogs> {
    Q_OBJECT

public:
    // The parts and the dialogs outlive the page; `reportRecovery` (may be empty) is told whether a
    // debtor payment is unfinished.
    DebtorPaymentsPage(DebtorPaymentsControllerParts parts, DebtorPaymentDialogs& dialogs,
                       std::function<void(bool)> reportRecovery = {}, QWidget* parent = nullptr);

    // Every failure and notice of the screen in words, in the language of `localizations`; the
    // ERP's own words on a line of their own.
    static QString messageText(const DebtorPaymentsMessage& message,
                               const AppLocalizations& localizations = AppLocalizations::of());
    // The held card approvals, one line each, in the active language.
    static QString heldDetails(const QList<PendingCardEvidence>& held);
    // "R " and the amount to 2 places in its shortest form, ".00" added to a whole amount.
    static QString screenMoney(const Decimal& amount);

private:
    void render(const DebtorPaymentsPageState& state) override;
    QCoro::Task<bool> release(const QString& code) override;
    // After a debtor was picked the keyboard goes to the first invoice to tick, else back to the
    // debtor's row; after payments were captured, to posting them.
    void focusAfterPick();
    void focusAfterCapture();
    void renderHeld(const DebtorPaymentsPageState& state);
    void renderInvoices(const DebtorPaymentsPageState& state);
    void renderCommand(const DebtorPaymentsPageState& state);
    void renderHistory(const DebtorPaymentsPageState& state);
    void pickDate();

    QPushButton* onlineChip_;
    QWidget* outcomeRow_;
    QPushButton* paymentNumber_;
    QPushButton* retryLocalButton_;
    QPushButton* printButton_;
    CompanyGlassCard* paymentCard_;
    QLabel* customerHeading_;
    QPushButton* selectAllButton_;
    QVBoxLayout* invoiceColumn_;
    // The invoices a captured command pays, when the page does not list them (after a restart).
    QVBoxLayout* commandInvoicesColumn_;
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
};

} // namespace valtora
