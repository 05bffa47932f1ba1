#pragma once

// A credit-note service whose ERP never answers, in place of the ERP's where a test needs every
// lookup to fail as unavailable.

#include "money/domain/credit_note_service.h"

namespace valtora {

// Answers every lookup with CreditNoteUnavailableException.
class UnavailableCreditNoteService final : public CreditNoteService {
public:
    QCoro::Task<ValidatedCreditNote> lookup(QString) override
    {
        throw CreditNoteUnavailableException();
        co_return ValidatedCreditNote{};
    }
};

} // namespace valtora
