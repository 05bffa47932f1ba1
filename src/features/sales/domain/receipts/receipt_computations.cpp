/*
 * Derives the figures and texts of a receipt from the posted document, without changing it or
 * keeping state between calls. VAT and discount are worked out per line and then summed, unless
 * the document carries an override, which wins. Customer names and contacts are masked, and the
 * customer's stored address and passport give way to particulars captured for the sale.
 */
#include "features/sales/domain/receipts/receipt_computations.h"

#include "features/sales/domain/sale_line_rules.h"

#include <QStringList>

namespace valtora {

namespace {

const Decimal hundred = Decimal::fromInt(100);

// Trims each part and drops blank ones, so "12 Oak Road", " " and "Leeds" give "12 Oak Road,
// Leeds" with no empty gap.
QString joinNonBlank(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty()) kept << part.trimmed();
    }
    return kept.join(QStringLiteral(", "));
}

} // namespace

// The three asterisks are fixed, so the mask does not show the name's length: "anna" becomes
// "A***".
QString maskReceiptCustomerNamePart(const QString& part)
{
    const QString trimmed = part.trimmed();
    if (trimmed.isEmpty()) return QString();
    return trimmed.left(1).toUpper() + QStringLiteral("***");
}

QString maskReceiptCustomerName(const LocalCustomer& customer)
{
    QStringList parts;
    for (const QString& part : {customer.firstName, customer.surname}) {
        const QString masked = maskReceiptCustomerNamePart(part);
        if (!masked.isEmpty()) parts << masked;
    }
    // The display name is used only when both name parts are blank, and is masked as one part:
    // "Corner Shop" becomes "C***".
    if (parts.isEmpty()) return maskReceiptCustomerNamePart(customer.displayName);
    return parts.join(QLatin1Char(' '));
}

QString maskReceiptCustomerContact(const QString& contact)
{
    const QString trimmed = contact.trimmed();
    if (trimmed.isEmpty()) return QString();
    return trimmed.left(3).toLower() + QStringLiteral("***");
}

QList<ReceiptAmountRow> receiptPrimaryTotals(const ReceiptDocument& document)
{
    const LocalPostedTransaction& transaction = document.transaction;
    if (transaction.kind != LocalTransactionKind::layby) {
        return {ReceiptAmountRow{document.labels.totals.totalDue, transaction.total}};
    }
    // A stored balance wins; otherwise it is the total less the document's payments, so 200 with
    // payments of 50 and 30 leaves 120.
    Decimal balance;
    if (transaction.balance) {
        balance = *transaction.balance;
    } else {
        Decimal paid;
        for (const LocalSalePayment& payment : document.payments)
            paid = paid + payment.amount;
        balance = transaction.total - paid;
    }
    return {ReceiptAmountRow{document.labels.totals.invoiceAmount, transaction.total},
            ReceiptAmountRow{document.labels.totals.balanceLeft, balance}};
}

// Sums quantities rather than counting lines, so 2 pieces and a weighed 0.5 give 2.5.
Decimal receiptItemCount(const QList<LocalSaleLine>& lines)
{
    Decimal count;
    for (const LocalSaleLine& line : lines)
        count = count + line.quantity;
    return count;
}

Decimal receiptLineUnitPrice(const LocalSaleLine& line)
{
    // A manually priced product (a service) sells at the price the cashier typed; its catalogue
    // price is only a placeholder and would not add up to the line's total.
    return line.product.manualPricing ? line.unitPrice : line.product.basePrice;
}

// Discount per unit, never negative: a line sold above its base price shows 0. A manually priced
// line is compared with its own price and so also gives 0.
Decimal receiptLineDiscountAmount(const LocalSaleLine& line)
{
    const Decimal discount = (receiptLineUnitPrice(line) - line.unitPrice).roundedHalfAwayFromZero(2);
    return discount.signum() > 0 ? discount : Decimal();
}

// The unit discount is already rounded before it is multiplied: base 10 sold at 9.667 gives 0.33 a
// unit, so three units show 0.99, not 1.00.
Decimal receiptTotalDiscount(const QList<LocalSaleLine>& lines)
{
    Decimal total;
    for (const LocalSaleLine& line : lines)
        total = total + receiptLineDiscountAmount(line) * line.quantity;
    return total.roundedHalfAwayFromZero(2);
}

// Takes the VAT out of a price that includes it. At 15 percent, one unit at 10.00 is divided by
// 1.15, giving a net of 8.69565217 after truncation and a VAT of 1.30.
Decimal receiptLineVat(const LocalSaleLine& line, bool vatBranch)
{
    const Decimal& rate = line.product.vatPercentage;
    if (!vatBranch || rate.signum() <= 0) return Decimal();
    const Decimal gross = (line.unitPrice * line.quantity).roundedHalfAwayFromZero(2);
    const Decimal divisor = Decimal::fromInt(1) + (rate / hundred).truncated(8);
    const Decimal net = (gross / divisor).truncated(8);
    return (gross - net).roundedHalfAwayFromZero(2);
}

Decimal receiptVatCharged(const ReceiptDocument& document)
{
    if (document.vatOverride) return *document.vatOverride;
    // Posting stores no VAT for a customer sold to without VAT; the receipt must say what was
    // charged, not what the product rates would have charged.
    if (document.customer && document.customer->withoutVat) return Decimal();
    // Each line is rounded before summing, so two 10.00 lines at 15 percent give 2.60, where one
    // 20.00 line gives 2.61.
    Decimal total;
    for (const LocalSaleLine& line : document.lines) {
        total = total + receiptLineVat(line, document.configuration.vatBranch);
    }
    return total;
}

Decimal receiptDiscountCharged(const ReceiptDocument& document)
{
    // Tests whether an override is present, not its amount, so an override of 0 is used as it
    // stands.
    return document.discountOverride ? *document.discountOverride : receiptTotalDiscount(document.lines);
}

bool receiptTaxDetailsApply(const ReceiptDocument& document)
{
    return document.configuration.vatBranch && !document.dutyFree && document.taxDetails &&
           !document.taxDetails->isEmpty();
}

QString receiptCustomerAddress(const ReceiptDocument& document)
{
    if (!document.customer) return QString();
    // Only a captured address replaces the customer's own; tax details holding just a passport
    // number leave it in place.
    if (receiptTaxDetailsApply(document) && !document.taxDetails->address.trimmed().isEmpty()) return QString();
    const LocalCustomer& customer = *document.customer;
    return joinNonBlank({customer.address, customer.city, customer.state, customer.postalCode, customer.country});
}

QString receiptCustomerPassport(const ReceiptDocument& document)
{
    // A duty-free sale has its own passport number among the passenger's particulars, so the
    // customer's is left out.
    if (!document.customer || document.dutyFree) return QString();
    if (receiptTaxDetailsApply(document) && !document.taxDetails->passportNumber.trimmed().isEmpty()) return QString();
    return document.customer->receiptPassportNumber.trimmed();
}

QString receiptCustomerCell(const LocalCustomer& customer)
{
    return customer.cell.trimmed().isEmpty() ? customer.phone : customer.cell;
}

QString receiptMoney(const Decimal& amount)
{
    return QString::fromStdString(amount.toFixed(2));
}

QString receiptCompactQuantity(const Decimal& quantity)
{
    // Rounds to three decimals first, halves away from zero: 1.0005 becomes 1.001.
    return compact(quantity.roundedHalfAwayFromZero(3));
}

QString receiptPlainQuantity(const Decimal& quantity)
{
    // Every typed, scanned or weighed quantity terminates; a value that would not is shown compact.
    return quantity.isTerminating() ? QString::fromStdString(quantity.toString()) : receiptCompactQuantity(quantity);
}

} // namespace valtora
