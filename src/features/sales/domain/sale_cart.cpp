/*
 * Prices and checks the lines of a sale in progress. A scan answer runs through makeLine, which
 * settles tag, quantity, price and bill of entry in that order before the line joins the cart.
 * Changes are made on a copy, so an exception leaves the original as it was. Repricing starts from
 * the product's own prices, not from the line's current one, so a new discount replaces the old
 * one instead of adding to it.
 */
#include "features/sales/domain/sale_cart.h"

#include "features/sales/domain/line_pricing.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/sale_line_rules.h"

namespace valtora {

namespace {

const Decimal hundred = Decimal::fromInt(100);

Decimal lessCustomerDiscount(const Decimal& price, const std::optional<LocalCustomer>& customer)
{
    // A percentage of zero or less leaves the price alone, so a negative one cannot raise it.
    if (!customer || customer->discountPercentage.signum() <= 0) return price;
    return LinePricing::percentageOff(price, customer->discountPercentage);
}

} // namespace

SaleCart::SaleCart(QList<LocalSaleLine> lines, std::optional<LocalCustomer> customer)
    : lines_(std::move(lines)), customer_(std::move(customer))
{
}

Decimal SaleCart::eligibleUnitPrice(const LocalSaleProduct& product, const std::optional<LocalCustomer>& customer)
{
    return lessCustomerDiscount(LinePricing::basisPrice(product), customer);
}

qsizetype SaleCart::at(int index) const
{
    // Both ends are checked before the list is touched: -1 and an index equal to the size throw,
    // and an empty cart has no valid index.
    if (index < 0 || index >= lines_.size()) throw InvalidCheckoutException();
    return index;
}

LocalSaleLine SaleCart::makeLine(const ScanAnswer& answer, bool dutyFreeBranch) const
{
    const LocalScanResult& scan = answer.scan;
    if (scan.requiresRfidSelection() && !answer.chosenTag) throw RfidTagNotSaleableException();
    // The scanned tag wins over the chosen one. With neither, the line is untagged and the
    // duplicate check is skipped.
    const std::optional<LocalRfidTag> tag = scan.rfidTag ? scan.rfidTag : answer.chosenTag;
    if (tag) {
        for (const LocalSaleLine& line : lines_) {
            if (line.rfidTag && (line.rfidTag->id == tag->id || line.rfidTag->tagId == tag->tagId)) {
                throw RfidTagAlreadyScannedException();
            }
        }
    }

    const LocalSaleProduct& product = scan.product;
    LocalSaleLine line;
    line.product = product;
    // A quantity that comes with the scan wins, together with its temporary barcode, so a weighted
    // product is then not measured again.
    if (scan.quantity) {
        line.quantity = *scan.quantity;
        line.temporaryBarcode = scan.temporaryBarcode;
    } else if (product.weighted) {
        // A missing measure or base becomes zero, which calculate refuses, so an unanswered
        // measurement ends in its exception.
        const MeasuredSale measured =
            MeasuredSale::calculate(answer.unitPrice.value_or(product.basePrice), answer.measure.value_or(Decimal()),
                                    answer.base.value_or(Decimal()), product.id, tag ? tag->tagId : product.ean);
        line.quantity = measured.quantity;
        line.temporaryBarcode = measured.temporaryBarcode;
    } else {
        line.quantity = answer.quantity.value_or(Decimal());
    }
    // Covers all three branches above: a quantity left untyped is zero here, and so is a measured
    // one that rounds away, such as 0.0000001 over a base of 1 at six places.
    if (line.quantity.signum() <= 0) throw InvalidCheckoutException();
    requireTagSellsOne(product, tag.has_value(), line.quantity);
    if (!product.decimalQuantity && !line.quantity.toInt64()) throw InvalidCheckoutException();

    // Must come before the price is chosen, because the next statement dereferences the typed
    // price.
    if (product.manualPricing && !answer.unitPrice) throw InvalidCheckoutException();
    // A typed price counts only for a manually priced product.
    const Decimal price = product.manualPricing ? *answer.unitPrice : LinePricing::basisPrice(product);
    line.unitPrice = lessCustomerDiscount(price, customer_);
    line.rfidTag = tag;

    if (dutyFreeBranch) {
        // Reference and line number come as a pair from one source. A tag with a reference but no
        // line number is not completed from the scan; requireBillOfEntry then throws.
        const bool fromTag = tag && tag->boeRef;
        line.boeRef = fromTag ? tag->boeRef : scan.boeRef;
        line.boeLine = fromTag ? tag->boeLine : scan.boeLine;
        requireBillOfEntry(line.boeLine, line.boeRef);
    }
    return line;
}

SaleCart SaleCart::withLine(const ScanAnswer& answer, bool dutyFreeBranch) const
{
    SaleCart next = *this;
    // Lines are not merged: scanning the same untagged product twice gives two lines.
    next.lines_.append(makeLine(answer, dutyFreeBranch));
    return next;
}

void SaleCart::requireQuantityChange(const LocalSaleLine& line, const Decimal& quantity)
{
    // The tag rule runs first, so changing a tagged line of an unweighted product to 0 reports the
    // tag exception, not the invalid quantity.
    requireTagSellsOne(line.product, line.rfidTag.has_value(), quantity);
    if (quantity.signum() <= 0 || line.product.weighted || (!line.product.decimalQuantity && !quantity.toInt64())) {
        throw InvalidQuantityException();
    }
}

SaleCart SaleCart::withQuantity(int index, const Decimal& quantity) const
{
    const qsizetype i = at(index);
    requireQuantityChange(lines_[i], quantity);
    SaleCart next = *this;
    next.lines_[i] = lines_[i].copyWith({.quantity = quantity});
    return next;
}

SaleCart SaleCart::withoutLine(int index) const
{
    const qsizetype i = at(index);
    SaleCart next = *this;
    next.lines_.removeAt(i);
    return next;
}

void SaleCart::requireDiscount(const Decimal& percentage)
{
    if (percentage.signum() <= 0 || percentage > hundred) throw InvalidCheckoutException();
}

SaleCart SaleCart::withLineDiscount(int index, const Decimal& percentage, const QString& authorisationCode) const
{
    const qsizetype i = at(index);
    requireDiscount(percentage);
    SaleCart next = *this;
    LocalSaleLine& line = next.lines_[i];
    // The discounts apply one after the other, not as a sum: a selling price of 100 with 10
    // percent for the customer and 20 for the line goes to 90 and then 72, not 70.
    const Decimal base = lessCustomerDiscount(line.product.price, customer_);
    line = line.copyWith({.unitPrice = LinePricing::percentageOff(base, percentage),
                          .discountPercentage = percentage,
                          .authorisationCode = authorisationCode});
    return next;
}

SaleCart SaleCart::withSaleDiscount(const Decimal& percentage, const QString& authorisationCode) const
{
    if (lines_.isEmpty()) throw InvalidCheckoutException();
    requireDiscount(percentage);
    SaleCart next = *this;
    // Overwrites each line's own discount and code: a line at 20 percent ends at 10 after a sale
    // discount of 10.
    for (LocalSaleLine& line : next.lines_) {
        line = line.copyWith(
            {.unitPrice = LinePricing::percentageOff(eligibleUnitPrice(line.product, customer_), percentage),
             .discountPercentage = percentage,
             .authorisationCode = authorisationCode});
    }
    return next;
}

SaleCart SaleCart::withRestoredPrice(int index) const
{
    const qsizetype i = at(index);
    SaleCart next = *this;
    LocalSaleLine& line = next.lines_[i];
    line = line.copyWith({.unitPrice = lessCustomerDiscount(line.product.price, customer_),
                          .discountPercentage = Decimal(),
                          .authorisationCode = QString()});
    return next;
}

SaleCart SaleCart::forCustomer(std::optional<LocalCustomer> customer) const
{
    // The customer is moved into the new cart, so the loop must read next.customer_; the parameter
    // no longer holds it reliably.
    SaleCart next(lines_, std::move(customer));
    for (LocalSaleLine& line : next.lines_) {
        Decimal price = eligibleUnitPrice(line.product, next.customer_);
        if (line.discountPercentage.signum() > 0) price = LinePricing::percentageOff(price, line.discountPercentage);
        line = line.copyWith({.unitPrice = price});
    }
    return next;
}

} // namespace valtora
