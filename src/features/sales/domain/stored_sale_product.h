#pragma once

#include "features/sales/domain/local_sale_product.h"

#include <QtGlobal>

namespace valtora {

// A product as the catalogue stores it: what a sale line gets, and the two facts its saleability
// hangs on. Whether a product may be sold is decided by ScanResolution::saleability().
struct StoredSaleProduct {
    LocalSaleProduct product;
    qint64 brandId = 0; // 0 or less: the product has no brand
    bool obsolete = false;

    friend bool operator==(const StoredSaleProduct&, const StoredSaleProduct&) = default;
};

} // namespace valtora
