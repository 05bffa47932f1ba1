#pragma once

#include <stdexcept>

namespace valtora {

// The failures of the credit-note check, which the sale and the money sections share. Each carries
// one fixed English text for the log; the caller turns the kind, never the text, into what the
// cashier is shown.

// The credit-note service cannot be reached.
class CreditNoteUnavailableException final : public std::runtime_error {
public:
    CreditNoteUnavailableException() : std::runtime_error("The credit note could not be checked with the ERP.") {}
};

// A credit note is unknown, used, of another number than the tender's reference, or short of balance.
class InvalidCreditNoteException final : public std::runtime_error {
public:
    InvalidCreditNoteException() : std::runtime_error("The credit note cannot be used for this amount.") {}
};

} // namespace valtora
