#pragma once

#include "core/support/decimal.h"
#include "features/sales/domain/local_rfid_tag.h"
#include "features/sales/domain/local_sale_product.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// What LocalSaleLine::copyWith replaces; absent fields are kept.
struct LocalSaleLineChanges {
    std::optional<Decimal> quantity;
    std::optional<Decimal> unitPrice;
    std::optional<Decimal> discountPercentage;
    std::optional<QString> authorisationCode;
};

// One line of the cart.
struct LocalSaleLine {
    LocalSaleProduct product;
    Decimal quantity;           // above 0
    Decimal unitPrice;          // per unit, after the customer's and the line's discounts
    Decimal discountPercentage; // the line discount, 0 to 100
    std::optional<LocalRfidTag> rfidTag;
    // The weighed-item label as scanned, or the measured-sale code beginning with "TMP-".
    std::optional<QString> temporaryBarcode;
    // The supervisor code that authorised the line discount; checked again when the sale is posted.
    std::optional<QString> authorisationCode;
    std::optional<QString> boeRef;
    std::optional<qint64> boeLine;

    // The line's amount, VAT inclusive, to the cent.
    Decimal totalAt() const { return (unitPrice * quantity).roundedHalfAwayFromZero(2); }

    // Replaces what the cashier may change on a line; product, tag, label and bill of entry stay.
    LocalSaleLine copyWith(const LocalSaleLineChanges& changes) const
    {
        LocalSaleLine copy = *this;
        if (changes.quantity) copy.quantity = *changes.quantity;
        if (changes.unitPrice) copy.unitPrice = *changes.unitPrice;
        if (changes.discountPercentage) copy.discountPercentage = *changes.discountPercentage;
        if (changes.authorisationCode) copy.authorisationCode = *changes.authorisationCode;
        return copy;
    }

    friend bool operator==(const LocalSaleLine&, const LocalSaleLine&) = default;
};

} // namespace valtora
