#pragma once

#include "features/sales/domain/local_sales_exception.h"

namespace valtora {

// The card payment terminal could not be used for this operation: no terminal configured, bad
// input, no connection, a time-out, the peer hanging up, or an answer that is not a reply frame.
// The causes are deliberately not told apart: for the cashier each one means "the card was not
// taken", and for the shift close "the batch was not closed".
class CardTerminalException : public LocalSalesException {
public:
    CardTerminalException() : LocalSalesException("The card payment terminal did not complete the operation.") {}
};

} // namespace valtora
