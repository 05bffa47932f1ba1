#pragma once

#include "core/support/decimal.h"

#include <QString>
#include <QtGlobal>

namespace valtora {

// The employee credited with a sale at a branch that uses salespeople.
struct LocalSalesperson {
    qint64 id = 0;
    QString loginName;
    QString displayName;
    Decimal discountLimit; // the employee's `discount` column, a percentage

    friend bool operator==(const LocalSalesperson&, const LocalSalesperson&) = default;
};

} // namespace valtora
