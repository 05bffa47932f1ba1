#pragma once

#include "money/domain/card_capture_mode.h"

#include <QString>

namespace valtora {

// How the payment dialogs take a card tender: on the card payment terminal, or by hand with the
// card's last four digits. The same two ways as the sale's CardCaptureMode, one to one.
enum class PaymentCardCaptureMode { terminal, manual };

// "PaymentCardCaptureMode." followed by the value's name.
inline QString toText(PaymentCardCaptureMode mode)
{
    return mode == PaymentCardCaptureMode::terminal ? QStringLiteral("PaymentCardCaptureMode.terminal")
                                                    : QStringLiteral("PaymentCardCaptureMode.manual");
}

inline CardCaptureMode toCardCaptureMode(PaymentCardCaptureMode mode)
{
    return mode == PaymentCardCaptureMode::terminal ? CardCaptureMode::terminal : CardCaptureMode::manual;
}

inline PaymentCardCaptureMode toPaymentCardCaptureMode(CardCaptureMode mode)
{
    return mode == CardCaptureMode::terminal ? PaymentCardCaptureMode::terminal : PaymentCardCaptureMode::manual;
}

} // namespace valtora
