#pragma once

#include "core/support/decimal.h"
#include "money/view/dialogs/payment_card_capture_mode.h"
#include "money/view/dialogs/payment_method_option.h"

#include <QString>

#include <optional>

namespace valtora {

// One tender as the capture dialog hands it back; nothing is added until the caller adds it.
struct PaymentCaptureInput {
    PaymentMethodOption method;
    Decimal amount;
    QString reference;                                 // trimmed
    std::optional<PaymentCardCaptureMode> captureMode; // for a card method only

    friend bool operator==(const PaymentCaptureInput&, const PaymentCaptureInput&) = default;
};

} // namespace valtora
