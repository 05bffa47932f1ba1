#pragma once

#include "core/support/decimal.h"

#include <QString>
#include <QtGlobal>

namespace valtora {

// A product as the terminal sells it: the product row with its selling price by the terminal's
// price list and any current promotion.
struct LocalSaleProduct {
    qint64 id = 0;
    QString ean;         // trimmed
    QString description; // trimmed
    Decimal price;       // the selling price: promotion, else price list, else the product's price
    Decimal basePrice;   // the product's own price; weighted products are always sold from it
    Decimal lastCost;
    qint64 vatId = 0;
    Decimal vatPercentage;        // the product's VAT rate, else its own percentage, else 0
    Decimal onHand;               // stock is not held on the terminal: always 0 as read
    bool weighted = false;        // sold by weight or measure
    bool decimalQuantity = false; // fractional quantities allowed (always for weighted products)
    bool manualPricing = false;   // the cashier types the selling price
    bool inventory = false;

    friend bool operator==(const LocalSaleProduct&, const LocalSaleProduct&) = default;
};

} // namespace valtora
