#pragma once

#include "features/sales/domain/receipts/receipt_document.h"

#include <QCoro/QCoroTask>

namespace valtora {

// Prints the balance slip of a credit note. Fails with ReceiptPrintingException.
class CreditNotePrinter {
public:
    virtual ~CreditNotePrinter() = default;
    virtual QCoro::Task<void> printCreditNote(CreditNotePrintDocument document) = 0;

protected:
    CreditNotePrinter() = default;
    CreditNotePrinter(const CreditNotePrinter&) = default;
    CreditNotePrinter& operator=(const CreditNotePrinter&) = default;
};

} // namespace valtora
