#pragma once

#include "core/support/decimal.h"
#include "money/view/dialogs/payment_capture_input.h"
#include "money/view/dialogs/payment_credit_note_validation.h"
#include "money/view/dialogs/payment_method_option.h"
#include "money/view/dialogs/payment_reference_field.h"
#include "ui/dialogs/sale_dialog.h"

#include <QList>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace valtora {

class CompanyProgressIndicator;
class DecimalField;

// Captures one tender: the pay type, how a card is taken, the amount and the reference, with the
// credit-note check against the ERP. It changes nothing itself: Confirm closes it with the input
// (accepted), Cancel with nothing (rejected).
class PaymentCaptureDialog : public SaleDialog {
    Q_OBJECT

public:
    PaymentCaptureDialog(QList<PaymentMethodOption> methods, Decimal due, bool terminalAvailable, bool allowCashChange,
                         bool partialOnly, PaymentCreditNoteValidator onValidateCreditNote = {},
                         QWidget* parent = nullptr);
    ~PaymentCaptureDialog() override;

    // The tender confirmed; none until the dialog closes with Confirm.
    const std::optional<PaymentCaptureInput>& input() const { return input_; }

    std::optional<PaymentMethodOption> selectedMethod() const;
    PaymentCardCaptureMode captureMode() const { return captureMode_; }
    QString errorText() const;
    const std::optional<PaymentCreditNoteValidation>& validation() const { return validation_; }
    bool isValidating() const { return validating_; }

    // Runs the checks in order; the first that fails becomes the error and the dialog stays open.
    void confirm();
    QCoro::Task<> validateCreditNote();

    bool mayDismiss() const override { return true; }

private:
    void selectMethod(int index);
    void selectCaptureMode(PaymentCardCaptureMode mode);
    void referenceEdited();
    void setError(const QString& text);
    void render();

    QList<PaymentMethodOption> methods_;
    Decimal due_;
    bool terminalAvailable_;
    bool allowCashChange_;
    bool partialOnly_;
    PaymentCreditNoteValidator onValidateCreditNote_;

    int methodIndex_ = -1;
    PaymentCardCaptureMode captureMode_;
    std::optional<PaymentCreditNoteValidation> validation_;
    bool validating_ = false;
    std::optional<PaymentCaptureInput> input_;

    QLabel* error_;
    QComboBox* method_;
    QLabel* captureLabel_;
    QComboBox* capture_;
    QLabel* amountLabel_;
    DecimalField* amount_;
    QLabel* balance_;
    PaymentReferenceField* reference_;
    QPushButton* validate_;
    CompanyProgressIndicator* validatingIndicator_;
    QLabel* cashLimit_;
    QPushButton* confirm_;
};

} // namespace valtora
