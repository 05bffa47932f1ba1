#pragma once

// The figures and the customer texts a receipt prints, for the receipt layout and for any other
// document that prints a sale.

#include "core/support/decimal.h"
#include "features/sales/domain/local_customer.h"
#include "features/sales/domain/local_sale_line.h"
#include "features/sales/domain/receipts/receipt_document.h"

#include <QList>
#include <QString>

namespace valtora {

// A name part, trimmed, as its first character upper-cased and "***"; blank gives "".
QString maskReceiptCustomerNamePart(const QString& part);
// The masked first name and surname joined by one blank, the empty ones left out; the masked
// display name when both are empty.
QString maskReceiptCustomerName(const LocalCustomer& customer);
// An e-mail address or a cell number, trimmed, as its first three characters lower-cased and "***";
// blank gives "".
QString maskReceiptCustomerContact(const QString& contact);

struct ReceiptAmountRow {
    QString label;
    Decimal amount;

    friend bool operator==(const ReceiptAmountRow&, const ReceiptAmountRow&) = default;
};

// The emphasised totals: the invoice amount and the balance left for a lay-by (the balance, when the
// transaction carries none, is the total less the payments), the total due for every other kind.
QList<ReceiptAmountRow> receiptPrimaryTotals(const ReceiptDocument& document);
// The sum of the line quantities.
Decimal receiptItemCount(const QList<LocalSaleLine>& lines);
// The unit price a receipt line prints before its discount: the base price, or the typed price of
// a manually priced product.
Decimal receiptLineUnitPrice(const LocalSaleLine& line);
// How far below that price a line sells, per unit, to the cent; never negative.
Decimal receiptLineDiscountAmount(const LocalSaleLine& line);
// The sum of the lines' discount per unit times their quantity, to the cent.
Decimal receiptTotalDiscount(const QList<LocalSaleLine>& lines);
// The VAT a line carries at the branch: the VAT-inclusive amount less that amount net of the
// product's rate; zero at a duty-free branch or for a rate of zero or less.
Decimal receiptLineVat(const LocalSaleLine& line, bool vatBranch);
// The VAT the receipt prints: the stored VAT when given; zero for a customer sold to without VAT
// (the sale stored no VAT, whatever the products' rates); else the sum of the lines' VAT.
Decimal receiptVatCharged(const ReceiptDocument& document);
// The total discount the receipt prints: the stored one when given, else receiptTotalDiscount.
Decimal receiptDiscountCharged(const ReceiptDocument& document);

// Whether the customer particulars of a VAT branch print: a VAT branch, no duty-free passenger and
// tax details that are not empty.
bool receiptTaxDetailsApply(const ReceiptDocument& document);
// The customer's address as the customer section prints it: empty when the tax details carry an
// address, else the customer's non-blank address parts joined by ", ".
QString receiptCustomerAddress(const ReceiptDocument& document);
// The customer's passport number as the customer section prints it: empty with a duty-free
// passenger or when the tax details carry a passport number, else the customer's, trimmed.
QString receiptCustomerPassport(const ReceiptDocument& document);
// The customer's cell number, or the phone number when there is no cell number.
QString receiptCustomerCell(const LocalCustomer& customer);

// Money as printed: rounded half away from zero to 2 places, exactly two decimals, no currency.
QString receiptMoney(const Decimal& amount);
// A quantity in compact form: rounded half away from zero to 3 places, no trailing zeros.
QString receiptCompactQuantity(const Decimal& quantity);
// A quantity as plain decimal text.
QString receiptPlainQuantity(const Decimal& quantity);

} // namespace valtora
