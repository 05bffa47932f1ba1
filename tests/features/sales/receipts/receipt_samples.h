#pragma once

// Sample receipts for the document and printer tests: a branch, products, lines and tenders as a
// posting would hand them over.

#include "features/sales/domain/receipts/receipt_document.h"
#include "support/decimal.h"

namespace valtora::test {

TerminalSalesConfiguration sampleBranch();
LocalSaleProduct sampleProduct(const char* ean, const char* description, const char* price, const char* vat = "15");
LocalSaleLine sampleLine(const LocalSaleProduct& product, const char* quantity, const char* unitPrice);
LocalSalePayment samplePayment(const char* description, const char* amount, const char* code = "CASH");
LocalCustomer sampleCustomer();

// An invoice with three lines and two tenders, no customer, no logo and no branch texts beyond the
// address and VAT numbers.
ReceiptDocument sampleInvoice(const ReceiptLabels& labels);
// The same sale with all the particulars a receipt can print: contacts, customer, message and terms.
ReceiptDocument sampleFullInvoice(const ReceiptLabels& labels);
CreditNotePrintDocument sampleCreditNote(const ReceiptLabels& labels);

} // namespace valtora::test
