#pragma once

#include "core/support/decimal.h"

#include <QString>

namespace valtora {

// A credit note as the ERP confirmed it.
struct ValidatedCreditNote {
    QString number;
    Decimal amount;  // what it was issued for
    Decimal balance; // what is left
    bool used = false;
    QString invoiceNo; // the document that issued it

    friend bool operator==(const ValidatedCreditNote&, const ValidatedCreditNote&) = default;
};

} // namespace valtora
