#pragma once

#include "core/support/decimal.h"
#include "money/view/dialogs/payment_capture_input.h"
#include "money/view/dialogs/payment_credit_note_validation.h"
#include "money/view/dialogs/payment_method_option.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace valtora {

class PaymentCaptureDialog;

struct PaymentCaptureButtonParameters {
    bool isBusy = false;
    QList<PaymentMethodOption> methods;
    Decimal due;
    bool terminalAvailable = false;
    bool allowCashChange = false;
    bool partialOnly = false;
    QString label;
    std::function<QCoro::Task<>(PaymentCaptureInput)> onAdd;
    PaymentCreditNoteValidator onValidateCreditNote; // may be empty
};

// Opens the capture dialog and hands its tender to onAdd; a second press while the dialog or
// onAdd runs does nothing.
class PaymentCaptureButton : public QPushButton {
    Q_OBJECT

public:
    explicit PaymentCaptureButton(PaymentCaptureButtonParameters parameters, QWidget* parent = nullptr);

    void setParameters(PaymentCaptureButtonParameters parameters);
    bool isOpen() const { return open_; }
    // The capture dialog while it is shown.
    PaymentCaptureDialog* captureDialog() const;

    // Opens the capture dialog and adds its tender; a failure of onAdd passes to the caller, after
    // the button is free again.
    QCoro::Task<> capture();

signals:
    // The capture is over (its tender added, refused or cancelled) and the button takes presses
    // again.
    void freed();

private:
    QCoro::Task<> captureFromPress();
    void render();

    PaymentCaptureButtonParameters parameters_;
    bool open_ = false;
    QPointer<PaymentCaptureDialog> dialog_;
};

} // namespace valtora
