#pragma once

#include "core/support/decimal.h"
#include "features/sales/domain/local_transaction_kind.h"

#include <QString>

#include <optional>

namespace valtora {

// The outcome of posting, and the document header receipts print.
struct LocalPostedTransaction {
    QString number; // the document number
    LocalTransactionKind kind = LocalTransactionKind::invoice;
    Decimal total; // VAT inclusive
    // What is still owed. Posting always sets it; the return documents leave it absent.
    std::optional<Decimal> balance;
    Decimal change; // cash change given; 0 for quotations and debtor sales

    friend bool operator==(const LocalPostedTransaction&, const LocalPostedTransaction&) = default;
};

} // namespace valtora
