/*
 * Computes the sale screen's figures and short texts from the values passed in, without keeping
 * any state. The whole-sale basis is built on the unit price of each line, so both round in the
 * same way.
 */
#include "features/sales/view/sale_screen_values.h"

#include "ui/format/pos_formatters.h"

namespace valtora {

QString salesMoneyText(const Decimal& amount)
{
    return formatPosMoney(amount, PosMoneyStyle::sale);
}

Decimal eligibleLineUnitPrice(const LocalSaleLine& line, const std::optional<LocalCustomer>& customer)
{
    Decimal price = line.product.weighted ? line.product.basePrice : line.product.price;
    if (customer && customer->discountPercentage.signum() > 0) {
        // At 5 % off, 10.50 becomes 997.5 / 100 = 9.975 and rounds to 9.98. A percentage of zero
        // or below leaves the price as it is, unrounded.
        const Decimal hundred = Decimal::fromInt(100);
        price = (price * (hundred - customer->discountPercentage) / hundred).truncated(6).roundedHalfAwayFromZero(2);
    }
    return price;
}

Decimal saleDiscountBasis(const QList<LocalSaleLine>& lines, const std::optional<LocalCustomer>& customer)
{
    // Unit prices are rounded before they are multiplied: three at 9.98 give 29.94, where 9.975
    // would give 29.93.
    Decimal sum;
    for (const LocalSaleLine& line : lines)
        sum = sum + eligibleLineUnitPrice(line, customer) * line.quantity;
    return sum.roundedHalfAwayFromZero(2);
}

Decimal commonDiscountPercentage(const QList<LocalSaleLine>& lines)
{
    if (lines.isEmpty()) return {};
    const Decimal first = lines.front().discountPercentage;
    // Lines at 10, 10 and 0 give 0, the same answer as lines that share 0.
    for (const LocalSaleLine& line : lines)
        if (line.discountPercentage != first) return {};
    return first;
}

QString shortPercentageText(const Decimal& percentage)
{
    return QString::fromStdString(percentage.roundedHalfAwayFromZero(2).toString());
}

bool hasTaxDetails(const std::optional<ReceiptTaxDetails>& details)
{
    return details && (!details->passportNumber.trimmed().isEmpty() || !details->address.trimmed().isEmpty());
}

QString passportEnding(const ReceiptDutyFreeDetails& details)
{
    const QString passport = details.passportNumber.trimmed();
    // " X1234567 " gives "4567".
    return passport.size() <= 4 ? passport : passport.right(4);
}

std::optional<Decimal> parseSalesDecimal(const QString& text)
{
    return Decimal::parse(text.trimmed().toStdString());
}

} // namespace valtora
