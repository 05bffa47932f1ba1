#pragma once

// The sale screen's questions as the terminal's modal dialogs.

#include "features/sales/view/sale_dialogs.h"

#include <memory>

namespace valtora {

std::unique_ptr<SaleDialogs> makeModalSaleDialogs();

} // namespace valtora
