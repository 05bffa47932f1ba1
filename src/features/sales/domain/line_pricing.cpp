/*
 * Turns one sale line's product, quantity, discounts and VAT setting into the amounts to be
 * stored. The unit price is settled first, and the total, VAT split, discount and profit all
 * follow from it. Amounts are rounded to the cent at each step, so changing the order of steps can
 * shift a result by a cent.
 */
#include "features/sales/domain/line_pricing.h"

namespace valtora {

namespace {

const Decimal hundred = Decimal::fromInt(100);
const Decimal one = Decimal::fromInt(1);

// A percentage as a fraction, cut at 8 places when it does not terminate.
Decimal fractionOf(const Decimal& percentage)
{
    return percentage.divideExactOrCut(hundred, 8);
}

Decimal cents(const Decimal& value)
{
    return value.roundedHalfAwayFromZero(2);
}

} // namespace

Decimal LinePricing::basisPrice(const LocalSaleProduct& product)
{
    return product.weighted ? product.basePrice : product.price;
}

Decimal LinePricing::percentageOff(const Decimal& price, const Decimal& percentage)
{
    return cents(price * (one - fractionOf(percentage)));
}

Decimal LinePricing::unitPrice(const LinePricingInput& input)
{
    Decimal basis = basisPrice(input.product);
    // The line discount works on the already rounded customer price, so 10% and then 10% off
    // 100.00 gives 81.00, not 80.00.
    if (input.customerDiscountPercentage.signum() > 0) basis = percentageOff(basis, input.customerDiscountPercentage);
    if (input.discountPercentage.signum() > 0) basis = percentageOff(basis, input.discountPercentage);
    return cents(input.product.manualPricing ? input.lineUnitPrice : basis);
}

LinePrice LinePricing::price(const LinePricingInput& input)
{
    const LocalSaleProduct& product = input.product;
    LinePrice line;
    line.unitPrice = unitPrice(input);
    line.total = cents(line.unitPrice * input.quantity);

    line.vatPercentage = input.zeroVatRate ? input.zeroVatRate->percentage : product.vatPercentage;
    line.vatId = input.zeroVatRate ? input.zeroVatRate->id : product.vatId;
    if (input.vatBranch) {
        const Decimal factor = one + fractionOf(line.vatPercentage);
        // A total of 10.00 at 15% is divided by 1.15, cut to 8.6956 and rounded to 8.70. VAT is
        // then the remainder, 1.30, so the two parts always add up to the total.
        line.totalExclusive = cents(line.total.divideExactOrCut(factor, 4));
        line.vat = line.total - line.totalExclusive;
    } else {
        // Duty-free sales carry no VAT, whatever the product's rate.
        line.totalExclusive = line.total;
        line.vat = Decimal();
    }

    line.cost = cents(product.lastCost * input.quantity);

    // Gross ignores both discounts, so the difference covers the customer's as well as the line's.
    // A manual price above the basis would make it negative, hence the floor at 0.
    const Decimal gross = cents(basisPrice(product) * input.quantity);
    line.discountAmount = gross - line.total;
    if (line.discountAmount.signum() < 0) {
        line.discountAmount = Decimal();
    } else if (line.discountAmount > gross) {
        line.discountAmount = gross;
    }

    line.profit = line.totalExclusive - line.cost;
    return line;
}

} // namespace valtora
