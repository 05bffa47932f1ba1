#pragma once

#include "core/support/decimal.h"
#include "money/view/dialogs/payment_card_capture_mode.h"

#include <QString>

#include <optional>

namespace valtora {

// A captured tender as the collection dialog shows it.
struct PaymentTenderView {
    QString label; // the pay type's description
    Decimal amount;
    QString reference;
    bool isCard = false;
    std::optional<PaymentCardCaptureMode> captureMode; // card tenders only
    bool payTypeWithdrawn = false; // a charged card whose pay type is no longer offered: refund only

    friend bool operator==(const PaymentTenderView&, const PaymentTenderView&) = default;
};

} // namespace valtora
