#pragma once

// How the payment dialogs and the sale's dialogs write amounts.

#include "core/support/decimal.h"
#include "ui/format/pos_formatters.h"

#include <QString>

namespace valtora {

// "R " and the amount rounded half away from zero with exactly two decimals, no grouping, in both
// languages: 100 gives "R 100.00", -3.5 gives "R -3.50".
inline QString saleDialogMoney(const Decimal& amount)
{
    return formatPosMoney(amount, PosMoneyStyle::sale);
}

// The value rounded half away from zero to `places` decimals, without trailing zeros: 12.5, 10.
inline QString shortDecimal(const Decimal& value, int places)
{
    return QString::fromStdString(value.roundedHalfAwayFromZero(places).toString());
}

// The value in its plain decimal form ("120", "80.5"); a value that does not terminate is cut at 6
// places first.
inline QString plainDecimal(const Decimal& value)
{
    return QString::fromStdString(value.isTerminating() ? value.toString() : value.truncated(6).toString());
}

} // namespace valtora
