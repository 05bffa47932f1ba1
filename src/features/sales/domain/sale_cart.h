#pragma once

// The cart of the sale in progress: its lines and the customer they are priced for, with the
// operations by which the cashier builds and changes it. A value: each operation answers the
// changed cart, or throws the sales engine's exception of the rule it breaks and leaves the cart as
// it was. Supervisor checks are the caller's, before it changes the cart. The per-line rules come
// from sale_line_rules.h, by which posting checks the stored lines again.
//
// Prices: a scanned line, the whole-sale discount and a new customer start from the product's basis
// price (a weighted product's own price); a line discount and a restored price start from the
// selling price, even for a weighted product. Either is first less the customer's discount.

#include "core/support/decimal.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_sale_line.h"
#include "features/sales/domain/local_scan_result.h"

#include <QList>
#include <QString>

#include <optional>

namespace valtora {

class SaleCart {
public:
    SaleCart() = default;
    SaleCart(QList<LocalSaleLine> lines, std::optional<LocalCustomer> customer);

    const QList<LocalSaleLine>& lines() const { return lines_; }
    const std::optional<LocalCustomer>& customer() const { return customer_; }

    // The cart with the line that the cashier's answer to a scan makes, priced for the cart's
    // customer; the checks, in order:
    // - RfidTagNotSaleableException: the scan offered tags and none was chosen;
    // - RfidTagAlreadyScannedException: the tag (the scanned one, else the chosen one) already
    //   stands on a line, by row id or by code;
    // - InvalidMeasurementException: a weighted product without a weighed quantity is measured
    //   with invalid values (MeasuredSale);
    // - InvalidCheckoutException: a quantity of 0 or less; RfidTagQuantityException: a tag on a
    //   quantity other than 1; InvalidCheckoutException: a fraction of a product sold whole, or a
    //   manually priced product without a typed price;
    // - at a duty-free branch only, the bill of entry of the tag when it carries a reference, else
    //   of the scan, by requireBillOfEntry.
    SaleCart withLine(const ScanAnswer& answer, bool dutyFreeBranch) const;

    // The quantity a line may change to. A tagged line of a product that is not weighted sells 1
    // (requireTagSellsOne); otherwise InvalidQuantityException for 0 or less, for any weighed or
    // measured line, and for a fraction of a product sold whole.
    static void requireQuantityChange(const LocalSaleLine& line, const Decimal& quantity);
    SaleCart withQuantity(int index, const Decimal& quantity) const;
    SaleCart withoutLine(int index) const;

    // A discount lies above 0 and at most 100, else InvalidCheckoutException.
    static void requireDiscount(const Decimal& percentage);
    // The line's selling price less the customer's discount and then `percentage`, authorised by
    // `authorisationCode`.
    SaleCart withLineDiscount(int index, const Decimal& percentage, const QString& authorisationCode) const;
    // Every line at its basis price less the customer's discount and then `percentage`.
    SaleCart withSaleDiscount(const Decimal& percentage, const QString& authorisationCode) const;
    // The line's selling price less the customer's discount; no line discount, an empty code.
    SaleCart withRestoredPrice(int index) const;
    // The cart for another customer (or none): every line again from its basis price, less the new
    // customer's discount and then its own line discount, which it keeps with its code. A manually
    // priced line too.
    SaleCart forCustomer(std::optional<LocalCustomer> customer) const;

    // The product's basis price less the customer's discount when it has one.
    static Decimal eligibleUnitPrice(const LocalSaleProduct& product, const std::optional<LocalCustomer>& customer);

    friend bool operator==(const SaleCart&, const SaleCart&) = default;

private:
    LocalSaleLine makeLine(const ScanAnswer& answer, bool dutyFreeBranch) const;
    // A line's index, else InvalidCheckoutException.
    qsizetype at(int index) const;

    QList<LocalSaleLine> lines_;
    std::optional<LocalCustomer> customer_;
};

} // namespace valtora
