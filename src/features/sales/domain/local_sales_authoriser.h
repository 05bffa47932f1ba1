#pragma once

#include "till/pos_functions.h"

#include <QString>

namespace valtora {

// The supervisor who authorised a discount: first name and surname, else the login name.
struct LocalSalesAuthoriser {
    QString name;

    friend bool operator==(const LocalSalesAuthoriser&, const LocalSalesAuthoriser&) = default;
};

} // namespace valtora
