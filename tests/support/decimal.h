#pragma once

#include "core/support/decimal.h"

#include <QAnyStringView>
#include <QString>

namespace valtora::test {

// The exact value of a decimal text in test data ("12.50", "-3"). A text that is not one throws
// std::invalid_argument, so a slip in a data table fails its case by name instead of reading as
// some other amount.
Decimal dec(QAnyStringView text);

} // namespace valtora::test
