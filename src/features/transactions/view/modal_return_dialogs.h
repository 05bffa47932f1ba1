#pragma once

// The returns screen's questions as the terminal's modal dialogs.

#include "features/transactions/view/return_dialogs.h"

#include <memory>

namespace valtora {

std::unique_ptr<ReturnDialogs> makeModalReturnDialogs();

} // namespace valtora
