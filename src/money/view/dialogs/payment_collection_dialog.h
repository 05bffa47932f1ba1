#pragma once

#include "core/support/decimal.h"
#include "money/domain/card_terminal_wait.h"
#include "money/view/dialogs/payment_capture_input.h"
#include "money/view/dialogs/payment_credit_note_validation.h"
#include "money/view/dialogs/payment_method_option.h"
#include "money/view/dialogs/payment_tender_view.h"
#include "ui/dialogs/sale_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace valtora {

class AmountMetric;
class MessagePanel;
class PaymentCaptureButton;

// What the collection dialog shows and whom it calls; the caller sets them again whenever the
// amounts, the tenders or the busy flag change.
struct PaymentCollectionParameters {
    Decimal total;
    Decimal tendered;
    Decimal due;    // also handed to the capture dialog
    Decimal change; // shown when above 0
    QList<PaymentMethodOption> methods;
    QList<PaymentTenderView> tenders;
    bool isPosting = false; // the caller is busy: adding, removing, cancelling and completing wait
    bool terminalAvailable = false;
    // Adds a tender. Kept and called later: a lambda coroutine takes its state as parameters.
    std::function<QCoro::Task<>(PaymentCaptureInput)> onAdd;
    std::function<void(int index)> onRemove;
    // Completes; the caller closes the dialog with its own result.
    std::function<void()> onComplete;
    PaymentCreditNoteValidator onValidateCreditNote; // may be empty
    bool allowBalanceOnComplete = false;
    bool allowCashChange = false;
    bool partialOnly = false;
    bool canCancel = true;
    std::function<bool(int index)> canRemove; // empty: every tender may be removed
    // Asked before a card taken on the terminal is removed, since removing it refunds the card;
    // false keeps the tender. Empty: removed without asking.
    std::function<bool(QWidget* parent, const PaymentTenderView& tender)> confirmCardRefund;
    std::optional<QString> completeLabel;     // none: "Complete sale"
    // A refusal to show above the buttons (a tender that was not added, and why); empty: none.
    QString message;
    // A card operation waiting for the card terminal: the dialog says what it waits for and how long
    // is left, and offers to stop waiting, which calls onStopCardWait.
    std::optional<CardTerminalWait> cardWait;
    std::function<void()> onStopCardWait;
};

// The amounts of a sale or payment, its tenders, an "Add payment" button that opens the capture
// dialog, and Cancel and Complete. It owns no tenders: the caller adds and removes them and gives
// the dialog the new amounts. Cancel closes it rejected; Complete only calls onComplete.
class PaymentCollectionDialog : public SaleDialog {
    Q_OBJECT

public:
    explicit PaymentCollectionDialog(PaymentCollectionParameters parameters, QWidget* parent = nullptr);
    ~PaymentCollectionDialog() override;

    const PaymentCollectionParameters& parameters() const { return parameters_; }
    void setParameters(PaymentCollectionParameters parameters);

    // Complete is enabled exactly when there is a tender, the balance rule holds and nothing runs.
    bool mayComplete() const;
    bool mayDismiss() const override;

    // The question the sale screen asks before refunding a card tender: Enter and Escape keep it.
    static bool askToRefundCard(QWidget* parent, const PaymentTenderView& tender);

    PaymentCaptureButton* captureButton() const { return addButton_; }

    // How long is left, in words: whole minutes and seconds, rounded up to the next second.
    static QString durationInWords(std::chrono::milliseconds left);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void renderCardWait();
    void focusNextStep();

    PaymentCollectionParameters parameters_;
    QList<AmountMetric*> metrics_;
    AmountMetric* changeMetric_;
    PaymentCaptureButton* addButton_;
    QVBoxLayout* tenderList_;
    QLabel* noTenders_;
    QProgressBar* busy_;
    QWidget* cardWait_;
    QLabel* cardWaitText_;
    QLabel* cardWaitLeft_;
    QPushButton* stopCardWait_;
    QTimer* cardWaitTick_;
    MessagePanel* message_;
    QPushButton* cancel_;
    QPushButton* complete_;
};

} // namespace valtora
