/*
 * Converts a typed price, percentage or amount into one candidate price, then derives the
 * percentage back from the rounded price.
 */
#include "features/sales/domain/local_discount_proposal.h"

namespace valtora {

std::optional<LocalDiscountProposal> LocalDiscountProposal::calculate(LocalDiscountInputKind kind,
                                                                      const Decimal& oldPrice, const Decimal& value)
{
    if (oldPrice.signum() <= 0 || value.signum() <= 0) return std::nullopt;
    const Decimal hundred = Decimal::fromInt(100);
    Decimal candidate;
    switch (kind) {
    case LocalDiscountInputKind::newPrice:
        candidate = value;
        break;
    case LocalDiscountInputKind::percentage:
        // Above 100 percent the old price stands in, which the check below refuses; exactly 100
        // gives a price of 0 and is accepted.
        candidate = value > hundred ? oldPrice : (oldPrice * (hundred - value)).divideExactOrCut(hundred, 6);
        break;
    case LocalDiscountInputKind::amount:
        candidate = oldPrice - value;
        break;
    }
    if (candidate.signum() < 0 || candidate >= oldPrice) return std::nullopt;
    const Decimal newPrice = candidate.roundedHalfAwayFromZero(2);
    const Decimal amountOff = (oldPrice - newPrice).roundedHalfAwayFromZero(2);
    // For 15% off 9.99 the candidate 8.4915 rounds to 8.49, so 1.50 is off and the percentage
    // becomes 15.015015, not the 15 typed.
    const Decimal percentage = (amountOff * hundred).divideExactOrCut(oldPrice, 6).roundedHalfAwayFromZero(6);
    if (amountOff.signum() <= 0 || percentage.signum() <= 0) return std::nullopt;
    return LocalDiscountProposal{newPrice, percentage};
}

} // namespace valtora
