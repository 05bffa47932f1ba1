#pragma once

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
    double amount = 0; // as given
    PayoutType type = PayoutType::expense;

    friend bool operator==(const LocalPayout&, const LocalPayout&) = default;
};

} // namespace valtora
