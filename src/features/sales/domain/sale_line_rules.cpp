/*
 * Holds the checks a sale line must pass, each throwing on a breach, and turns a measurement into
 * a quantity and a temporary barcode.
 */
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
    // Presence is tested first because the range check dereferences the line number; 0 and
    // 2147483647 still pass.
    if (!boeRef || boeRef->trimmed().isEmpty() || !boeLine) throw BillOfEntryRequiredException();
    if (*boeLine < 0 || *boeLine > 2147483647) throw InvalidCheckoutException();
}

void requireTagSellsOne(const LocalSaleProduct& product, bool tagged, const Decimal& quantity)
{
    static const Decimal one = Decimal::fromInt(1);
    if (tagged && !product.weighted && quantity != one) throw RfidTagQuantityException();
}

MeasuredSale MeasuredSale::calculate(const Decimal& basePrice, const Decimal& measure, const Decimal& base,
                                     qint64 productId, const QString& code)
{
    // The price and code are only checked here and do not enter the result; a price of zero is
    // accepted.
    if (productId <= 0 || code.trimmed().isEmpty() || basePrice.signum() < 0 || measure.signum() <= 0 ||
        base.signum() <= 0) {
        throw InvalidMeasurementException();
    }
    MeasuredSale sale;
    // A measure of 1.5 over a base of 0.5 gives 3, and for product 12 the barcode TMP-12-1.5-0.5.
    sale.quantity = measure.divideExactOrCut(base, 6).roundedHalfAwayFromZero(6);
    sale.temporaryBarcode = QStringLiteral("TMP-%1-%2-%3").arg(productId).arg(compact(measure), compact(base));
    return sale;
}

} // namespace valtora
