#pragma once

// Two small rules of the sale model shared by the scan, the sale controller and posting.

#include "core/support/decimal.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// The compact number text of measured-sale codes ("TMP-42-1.5-1000"): the plain decimal without
// trailing zeros after the point, nor a point with nothing after it (2.500 gives "2.5", 3.0 gives
// "3", 10 stays "10"). The value must terminate, as every typed or scanned measure does.
QString compact(const Decimal& value);

// Every line sold at a duty-free branch must name its bill of entry. A reference that is absent or
// blank, or an absent line: BillOfEntryRequiredException. A line below 0 or above 2147483647:
// InvalidCheckoutException.
void requireBillOfEntry(std::optional<qint64> boeLine, const std::optional<QString>& boeRef);

} // namespace valtora
