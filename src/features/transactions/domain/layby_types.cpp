#include "features/transactions/domain/layby_types.h"

namespace valtora {

bool LaybySummary::isActive() const
{
    return !voided && status.trimmed().toUpper() == QLatin1String("E");
}

LaybyPaymentResult LaybyPaymentResult::withRefreshFailure() const
{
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
