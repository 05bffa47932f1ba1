#pragma once

#include "core/support/decimal.h"

#include <QString>

namespace valtora {

// Why petty cash left the till; stored in pay_out.type as 'EXPENSE' or 'PURCHASE'.
enum class PayoutType {
    expense,
    purchase,
};

// A recorded payout, as createPayout answers it.
struct LocalPayout {
    QString payoutNo;
    Decimal amount; // as given
    PayoutType type = PayoutType::expense;

    friend bool operator==(const LocalPayout&, const LocalPayout&) = default;
};

// The live payouts of one shift.
struct PayoutSummary {
    qint64 payoutCount = 0;
    Decimal total;

    friend bool operator==(const PayoutSummary&, const PayoutSummary&) = default;
};

} // namespace valtora
