#pragma once

#include "money/domain/credit_note_exceptions.h"
#include "money/domain/validated_credit_note.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace valtora {

// Checks a credit note with the ERP, which alone knows its number and remaining balance.
class CreditNoteService {
public:
    virtual ~CreditNoteService() = default;

    // The note, when it can still be spent (not used, balance above 0). InvalidCreditNoteException
    // for an unknown, used or empty note; CreditNoteUnavailableException when the ERP cannot say.
    // Whether the balance covers an amount is the caller's check.
    virtual QCoro::Task<ValidatedCreditNote> lookup(QString number) = 0;

protected:
    CreditNoteService() = default;
    CreditNoteService(const CreditNoteService&) = default;
    CreditNoteService& operator=(const CreditNoteService&) = default;
};

} // namespace valtora
