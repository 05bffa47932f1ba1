#pragma once

#include <QString>

namespace valtora {

// How a card tender was taken: through the card payment terminal, or outside it with the card's
// last four digits typed as the reference.
enum class CardCaptureMode { terminal, manual };

// The stored text form: the value's name.
inline QString toText(CardCaptureMode mode)
{
    switch (mode) {
    case CardCaptureMode::terminal:
        return QStringLiteral("terminal");
    case CardCaptureMode::manual:
        return QStringLiteral("manual");
    }
    return QString();
}

} // namespace valtora
