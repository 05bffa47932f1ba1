#pragma once

#include "core/support/decimal.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace valtora {

// A credit note as the ERP confirmed it to the capture dialog.
struct PaymentCreditNoteValidation {
    QString number; // as the ERP returned it
    Decimal balance;

    friend bool operator==(const PaymentCreditNoteValidation&, const PaymentCreditNoteValidation&) = default;
};

// Checks a credit note number with the ERP; a refusal or any failure is thrown. The callable is
// kept by the dialogs and called later: a lambda coroutine must take what it needs as by-value
// parameters, never through its captures.
using PaymentCreditNoteValidator = std::function<QCoro::Task<PaymentCreditNoteValidation>(QString number)>;

} // namespace valtora
