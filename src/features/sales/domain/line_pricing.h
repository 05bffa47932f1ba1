#pragma once

// How a sale line is priced when it is posted, and so what the stored document says. Pure
// arithmetic: the supervisor check of a line discount is the caller's, before it prices the line.
//
// Money rounds to 2 places half away from zero. A quotient whose decimal expansion does not end is
// first cut towards zero at the places each step names; a terminating quotient is used exactly.

#include "core/support/decimal.h"
#include "features/sales/domain/local_sale_product.h"

#include <QtGlobal>

#include <optional>

namespace valtora {

// The `vat` row with code "ZERO": the rate of customers sold to without VAT.
struct ZeroVatRate {
    qint64 id = 0;
    Decimal percentage;

    friend bool operator==(const ZeroVatRate&, const ZeroVatRate&) = default;
};

struct LinePricingInput {
    LocalSaleProduct product; // as read again from the database
    Decimal quantity;
    Decimal lineUnitPrice;                  // the cart's unit price; only a manually priced product keeps it
    Decimal discountPercentage;             // the line discount, already authorised when above 0
    Decimal customerDiscountPercentage;     // 0 without a customer
    std::optional<ZeroVatRate> zeroVatRate; // present when the customer is sold to without VAT
    bool vatBranch = true;
};

struct LinePrice {
    Decimal unitPrice;
    Decimal total;          // VAT inclusive: unit price times quantity
    Decimal totalExclusive; // VAT exclusive
    Decimal vat;
    qint64 vatId = 0;
    Decimal vatPercentage;
    Decimal cost;
    Decimal discountAmount; // what the line sells below its gross price, never negative
    Decimal profit;         // VAT exclusive amount less cost

    friend bool operator==(const LinePrice&, const LinePrice&) = default;
};

class LinePricing {
public:
    LinePricing() = delete;

    // The price a weighted product is sold from is its own price, whatever the price list or a
    // promotion says; other products sell at their selling price.
    static Decimal basisPrice(const LocalSaleProduct& product);

    // `price` less `percentage` percent, rounded to the cent (the percentage over 100 is cut at 8
    // places should it not terminate).
    static Decimal percentageOff(const Decimal& price, const Decimal& percentage);

    // The unit price: the basis price less the customer's and then the line's discount, each
    // rounded to the cent; a manually priced product keeps the cart's unit price instead.
    static Decimal unitPrice(const LinePricingInput& input);

    // The whole line.
    static LinePrice price(const LinePricingInput& input);
};

} // namespace valtora
