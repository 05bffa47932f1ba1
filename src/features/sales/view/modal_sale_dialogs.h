#pragma once

// The sale screen's questions as the terminal's modal dialogs.

#include "features/sales/view/sale_dialogs.h"

#include <memory>

namespace valtora {

std::unique_ptr<SaleDialogs> makeModalSaleDialogs();

// What the payment dialog says, for good, about card money of the sale the terminal has not
// accounted for: the wait the cashier stopped, or the answer the till gave up on, and who settles
// it where. Empty otherwise.
QString unsettledCardMessage(const LocalSalesState& state);

} // namespace valtora
