#pragma once

#include <QString>

namespace valtora {

// The supervisor who authorised a discount: first name and surname, else the login name.
struct LocalSalesAuthoriser {
    QString name;

    friend bool operator==(const LocalSalesAuthoriser&, const LocalSalesAuthoriser&) = default;
};

// The POS functions (pos_function.id) a supervisor code is checked against by the sale.
namespace PosFunction {
inline constexpr int changeCart = 1;     // clearing the cart, removing a line, changing a quantity
inline constexpr int discount = 31;      // a line or sale discount; checked again for every discounted line
inline constexpr int restorePrice = 32;  // restoring a line's price to the product price
inline constexpr int postQuotation = 44; // posting a quotation
} // namespace PosFunction

} // namespace valtora
