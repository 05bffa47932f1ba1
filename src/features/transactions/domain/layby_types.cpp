/*
 * Holds the lay-by rules that need only the ERP's data: what can be refunded, whether a lay-by is
 * active, and how a result is marked as not refreshed.
 */
#include "features/transactions/domain/layby_types.h"

namespace valtora {

std::optional<Decimal> laybyRefundableAmount(const QList<PaymentHistoryEntry>& history)
{
    Decimal sum;
    for (const PaymentHistoryEntry& entry : history)
        sum = sum + entry.amount;
    // Tests the sum, not each entry: 50.00 and -50.00 give 0 and no refund, 10.005 differs from
    // its cut 10.00 and gives none, and an empty history also ends here.
    if (sum <= Decimal() || sum != sum.truncated(2)) return std::nullopt;
    return sum;
}

bool LaybySummary::isActive() const
{
    return !voided && status.trimmed().toUpper() == QLatin1String("E");
}

LaybyPaymentResult LaybyPaymentResult::withRefreshFailure() const
{
    // Only the flag changes; the accepted payment's figures stay, and the original result is
    // untouched.
    LaybyPaymentResult copy = *this;
    copy.refreshed = false;
    return copy;
}

LaybyActionResult LaybyActionResult::withRefreshFailure() const
{
    LaybyActionResult copy = *this;
    copy.refreshed = false;
    return copy;
}

} // namespace valtora
