#pragma once

#include "core/support/decimal.h"

#include <QString>

namespace valtora {

// A discount as the discount dialog hands it to the sale: the percentage (up to 6 places) and the
// code of the employee who authorises it (trimmed, never empty).
struct DiscountInput {
    Decimal percentage;
    QString authoriserCode;

    friend bool operator==(const DiscountInput&, const DiscountInput&) = default;
};

} // namespace valtora
