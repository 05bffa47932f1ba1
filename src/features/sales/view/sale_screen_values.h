#pragma once

// The sums and texts of the sale screen that follow from the sale alone: money as the screen writes
// it, the price a discount starts from and what the whole-sale discount offers.

#include "core/support/decimal.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_sale_line.h"
#include "features/sales/domain/receipt_duty_free_details.h"
#include "features/sales/domain/receipt_tax_details.h"

#include <QList>
#include <QString>

#include <optional>

namespace valtora {

// "R " and the amount rounded half away from zero to exactly two decimals, in both languages; a
// negative amount keeps its minus after the prefix ("R -3.50").
QString salesMoneyText(const Decimal& amount);

// The unit price a line's discount starts from: the product's price (its own price when weighted),
// less the customer's discount (the quotient cut at 6 places, then rounded to the cent).
Decimal eligibleLineUnitPrice(const LocalSaleLine& line, const std::optional<LocalCustomer>& customer);

// What the whole-sale discount starts from: the eligible unit prices times the quantities, to the
// cent.
Decimal saleDiscountBasis(const QList<LocalSaleLine>& lines, const std::optional<LocalCustomer>& customer);

// The lines' common discount percentage, or 0 when they differ (or there are none).
Decimal commonDiscountPercentage(const QList<LocalSaleLine>& lines);

// A percentage to 2 places in its shortest form: 12.5, 10.
QString shortPercentageText(const Decimal& percentage);

// Whether the sale's VAT-refund details hold anything (passport number or address not blank).
bool hasTaxDetails(const std::optional<ReceiptTaxDetails>& details);

// The last four characters of the trimmed passport number (all of it when shorter).
QString passportEnding(const ReceiptDutyFreeDetails& details);

// The input read as an exact decimal after trimming; none when it does not parse.
std::optional<Decimal> parseSalesDecimal(const QString& text);

} // namespace valtora
