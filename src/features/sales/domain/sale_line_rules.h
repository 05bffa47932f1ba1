#pragma once

// The rules of a sale line that the scan, the cart and posting share: posting checks a stored cart
// again by the very functions the cart was built with, so a line breaks a rule in one way wherever
// it is checked.

#include "core/support/decimal.h"
#include "features/sales/domain/local_sale_product.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// The compact number text of measured-sale codes ("TMP-42-1.5-1000"): the plain decimal without
// trailing zeros after the point, nor a point with nothing after it (2.500 gives "2.5", 3.0 gives
// "3", 10 stays "10"). The value must terminate, as every typed or scanned measure does.
QString compact(const Decimal& value);

// Every line sold at a duty-free branch must name its bill of entry. A reference that is absent or
// blank, or an absent line: BillOfEntryRequiredException. A line below 0 or above 2147483647:
// InvalidCheckoutException.
void requireBillOfEntry(std::optional<qint64> boeLine, const std::optional<QString>& boeRef);

// A tag stands for one item: a tagged line of a product that is not weighted sells exactly 1, else
// RfidTagQuantityException.
void requireTagSellsOne(const LocalSaleProduct& product, bool tagged, const Decimal& quantity);

// The weighed or measured quantity of a line and the code it is sold under.
struct MeasuredSale {
    Decimal quantity;         // 6 places
    QString temporaryBarcode; // "TMP-<product id>-<measure>-<base>"

    // InvalidMeasurementException unless the product id is above 0, the code is not blank, the
    // base price is not negative and measure and base are above 0.
    static MeasuredSale calculate(const Decimal& basePrice, const Decimal& measure, const Decimal& base,
                                  qint64 productId, const QString& code);
};

} // namespace valtora
