#pragma once

// How a number the cashier typed is read: an amount tendered or paid out, a quantity returned. A
// decimal comma reads as the decimal point, since half the tills' keyboards and habits write
// "12,50"; anything that is not plainly one number is refused rather than guessed at, so that
// "12,50" never turns into 1250 and "1,234.50" never into a thousandth of itself.

#include "core/support/decimal.h"

#include <QString>

#include <optional>

namespace valtora {

// The trimmed text as an exact number: ASCII digits with at most one decimal separator, "." or ","
// (".5" and "5." read as 0.5 and 5). None for an empty text, a sign, two separators, grouping,
// inner spaces or any other character.
std::optional<Decimal> readTypedNumber(const QString& text);

} // namespace valtora
