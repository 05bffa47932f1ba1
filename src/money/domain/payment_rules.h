#pragma once

#include "core/support/decimal.h"

namespace valtora {

// The tender rules every payment screen applies.
struct PaymentRules {
    // The most by which cash may exceed the amount due when change is given.
    static inline const Decimal maxCashChange = Decimal::fromInt(200);
};

} // namespace valtora
