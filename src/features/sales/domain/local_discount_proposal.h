#pragma once

// What a discount entered by the cashier comes to, before anyone authorises it. Pure arithmetic on
// exact decimals: rounding is half away from zero, and a quotient that does not terminate is cut
// (not rounded) at 6 places.

#include "core/support/decimal.h"

#include <optional>

namespace valtora {

// How the discount is entered.
enum class LocalDiscountInputKind {
    newPrice,   // the new unit price
    percentage, // percent off
    amount,     // amount off the unit price
};

// The discount an entered value gives: the new price and the percentage the sale receives.
struct LocalDiscountProposal {
    Decimal newPrice;   // 2 places
    Decimal percentage; // 6 places

    // None when the old price or the value is not above 0, when the value would make the price
    // negative or leave it where it was (a percentage above 100 included), or when nothing is left
    // off once the new price is rounded to the cent.
    static std::optional<LocalDiscountProposal> calculate(LocalDiscountInputKind kind, const Decimal& oldPrice,
                                                          const Decimal& value);

    friend bool operator==(const LocalDiscountProposal&, const LocalDiscountProposal&) = default;
};

} // namespace valtora
