#pragma once

#include "core/printing/slip_print_job.h"
#include "features/sales/domain/receipts/native_receipt_printer.h"

namespace valtora {

// Prints receipts as PDF through the slip print job it is given: the copies one after another
// ("<number>-copy-<i>"), then for invoices and debtor invoices the gift receipt ("<number>-gift"),
// each on the terminal's slip printer.
class NativePdfReceiptPrinter final : public NativeReceiptPrinter {
public:
    explicit NativePdfReceiptPrinter(SlipPrintJob printJob);

    QCoro::Task<void> printReceipt(ReceiptDocument document, ConfirmNextReceipt confirmNextReceipt = {}) override;

private:
    SlipPrintJob printJob_;
};

// The terminal's slip printer: the configured name, trimmed; none when blank.
std::optional<QString> configuredSlipPrinter(const TerminalSalesConfiguration& configuration);

} // namespace valtora
