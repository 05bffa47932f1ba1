#include "features/sales/domain/sale_line_rules.h"

#include "features/sales/domain/local_sales_exception.h"

namespace valtora {

QString compact(const Decimal& value)
{
    // Decimal keeps its value in lowest terms, so its plain text already has no trailing zeros.
    return QString::fromStdString(value.toString());
}

void requireBillOfEntry(std::optional<qint64> boeLine, const std::optional<QString>& boeRef)
{
    if (!boeRef || boeRef->trimmed().isEmpty() || !boeLine) throw BillOfEntryRequiredException();
    if (*boeLine < 0 || *boeLine > 2147483647) throw InvalidCheckoutException();
}

} // namespace valtora
