/*
 * Reads decimals in test data with the core parser, and quotes a refused text in the exception.
 */
#include "support/decimal.h"

#include <stdexcept>

namespace valtora::test {

Decimal dec(QAnyStringView text)
{
    const std::string plain = text.toString().toStdString();
    const auto value = Decimal::parse(plain);
    if (!value) throw std::invalid_argument("not a decimal in test data: \"" + plain + '"');
    return *value;
}

} // namespace valtora::test
