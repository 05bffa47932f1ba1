#pragma once

#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/receipt_tax_details.h"

#include <optional>

namespace valtora {

// What the customer picker closes with: the sale's customer (none: a walk-in sale) and, at a VAT
// branch only, the receipt's passport number and address when either is given (both trimmed).
struct CustomerSelection {
    std::optional<LocalCustomer> customer;
    std::optional<ReceiptTaxDetails> taxDetails;

    friend bool operator==(const CustomerSelection&, const CustomerSelection&) = default;
};

} // namespace valtora
