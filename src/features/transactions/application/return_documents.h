#pragma once

// What a return prints: the negative invoice through the receipt printer, and for a credit note the
// balance slip of the note the return issued.

#include "features/sales/domain/receipts/receipt_document.h"
#include "features/sales/domain/receipts/receipt_labels.h"
#include "features/transactions/domain/return_types.h"
#include "money/domain/terminal_sales_configuration.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace valtora {

// The return as an invoice of negative quantities and total: the returned lines in the invoice's
// order, the refund's tender with its card evidence (a credit note carries none), and the customer
// when the invoice has one or the recipient has a name. `date` is local time.
ReceiptDocument negativeInvoiceDocument(const ReturnCommand& command, const ReturnInvoice& invoice,
                                        const ReturnResult& result, const TerminalSalesConfiguration& configuration,
                                        const QString& loginName, const ReceiptLabels& labels, const QDateTime& date);

// The balance slip of the credit note the return issued; none when the result names no note.
std::optional<CreditNotePrintDocument> creditNoteSlip(const ReturnResult& result,
                                                      const TerminalSalesConfiguration& configuration,
                                                      const ReceiptLabels& labels, const QDateTime& date);

} // namespace valtora
