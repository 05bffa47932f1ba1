/*
 * Turns a posted return into what the printers take. The receipt combines the command, which says
 * which lines and which tender, with the invoice's line and customer data and the result's number
 * and total, and turns the signs round on the way. The slip comes from the result's credit note
 * alone. Both functions only build values from their arguments; the caller does the printing.
 */
#include "features/transactions/application/return_documents.h"

namespace valtora {

namespace {

LocalSaleLine saleLineOf(const ReturnInvoiceLine& line)
{
    LocalSaleProduct product;
    product.id = line.productId;
    product.ean = line.ean;
    product.description = line.description;
    product.price = line.unitPrice;
    product.basePrice = line.unitPrice;
    product.lastCost = line.cost;
    product.vatId = line.vatId;
    // The invoice line gives its rate as a fraction, the product takes it in percent: 0.2 becomes
    // 20.
    product.vatPercentage = line.vatPercentage() * Decimal::fromInt(100);
    product.inventory = true;
    LocalSaleLine sale;
    sale.product = product;
    // Only the quantity is negated. Two pieces at 5.00 become -2 at 5.00, which makes -10.00;
    // negating the price as well would bring it back to 10.00.
    sale.quantity = -line.quantity;
    sale.unitPrice = line.unitPrice;
    return sale;
}

} // namespace

ReceiptDocument negativeInvoiceDocument(const ReturnCommand& command, const ReturnInvoice& invoice,
                                        const ReturnResult& result, const TerminalSalesConfiguration& configuration,
                                        const QString& loginName, const ReceiptLabels& labels, const QDateTime& date)
{
    ReceiptDocument document;
    document.transaction.number = result.invoiceNo;
    document.transaction.kind = LocalTransactionKind::invoice;
    document.transaction.total = -result.totalAt;
    document.returned = true;
    document.configuration = configuration;
    document.loginName = loginName;
    // Details in the command win over the customer named on the invoice, which is used when the
    // command has none.
    const ReturnCustomerDetails recipient = command.customerDetails.value_or(
        ReturnCustomerDetails{invoice.customerFirstName, invoice.customerSurname, invoice.customerPhone});
    if (invoice.customerId > 0 || !recipient.fullName().isEmpty()) {
        LocalCustomer customer;
        customer.id = invoice.customerId;
        customer.displayName = recipient.fullName();
        customer.firstName = recipient.firstName.trimmed();
        customer.surname = recipient.surname.trimmed();
        customer.phone = recipient.phone.trimmed();
        customer.cell = recipient.phone.trimmed();
        document.customer = customer;
    }
    for (const ReturnInvoiceLine& line : invoice.lines)
        if (command.selectedLineIds.count(line.lineId) != 0) document.lines.append(saleLineOf(line));
    if (command.disposition == ReturnDisposition::refund && command.refundPayment) {
        LocalSalePayment payment = *command.refundPayment;
        // The tender takes the posted total, so it matches the document's total whatever amount
        // was captured.
        payment.amount = -result.totalAt;
        payment.creditNote.reset();
        document.payments.append(payment);
    }
    document.date = date;
    document.labels = labels;
    return document;
}

std::optional<CreditNotePrintDocument> creditNoteSlip(const ReturnResult& result,
                                                      const TerminalSalesConfiguration& configuration,
                                                      const ReceiptLabels& labels, const QDateTime& date)
{
    if (!result.issuedCreditNote || result.issuedCreditNote->number.trimmed().isEmpty()) return std::nullopt;
    CreditNotePrintDocument slip;
    slip.creditNote = *result.issuedCreditNote;
    // A note of 50.00 with 30.00 left shows 20.00 as used.
    slip.amountUsed = result.issuedCreditNote->amount - result.issuedCreditNote->balance;
    slip.remainingBalance = result.issuedCreditNote->balance;
    slip.configuration = configuration;
    slip.labels = labels;
    slip.date = date;
    return slip;
}

} // namespace valtora
