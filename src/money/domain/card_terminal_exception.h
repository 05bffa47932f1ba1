#pragma once

#include <stdexcept>

namespace valtora {

// The card payment terminal could not be used for this operation: no terminal configured, bad
// input, no connection, a time-out, the peer hanging up, or an answer that is not a reply frame.
// The causes are deliberately not told apart: for the cashier each one means "the card was not
// taken", and for the shift close "the batch was not closed". For a purchase or refund that was
// sent, it also means the terminal may have approved it: that is settled by asking the terminal
// about the same id (queryStatus), never by sending again.
class CardTerminalException : public std::runtime_error {
public:
    CardTerminalException() : std::runtime_error("The card payment terminal did not complete the operation.") {}
};

} // namespace valtora
