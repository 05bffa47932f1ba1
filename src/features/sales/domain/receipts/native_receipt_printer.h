#pragma once

#include "features/sales/domain/receipts/receipt_document.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace valtora {

// Asked after each printed copy and before the gift receipt: true lets the next one print.
using ConfirmNextReceipt = std::function<QCoro::Task<bool>()>;

// Prints a posted sale's receipt in the configured number of copies and, for invoices and debtor
// invoices, a gift receipt. Fails with ReceiptPrintingException.
class NativeReceiptPrinter {
public:
    virtual ~NativeReceiptPrinter() = default;
    virtual QCoro::Task<void> printReceipt(ReceiptDocument document, ConfirmNextReceipt confirmNextReceipt = {}) = 0;

protected:
    NativeReceiptPrinter() = default;
    NativeReceiptPrinter(const NativeReceiptPrinter&) = default;
    NativeReceiptPrinter& operator=(const NativeReceiptPrinter&) = default;
};

} // namespace valtora
