#pragma once

#include "core/printing/slip_print_job.h"
#include "features/sales/domain/receipts/credit_note_printer.h"

namespace valtora {

// Prints a credit note's balance slip as PDF through the slip print job it is given, as the job
// "<credit note number>-balance" on the terminal's slip printer.
class NativePdfCreditNotePrinter final : public CreditNotePrinter {
public:
    explicit NativePdfCreditNotePrinter(SlipPrintJob printJob);

    QCoro::Task<void> printCreditNote(CreditNotePrintDocument document) override;

private:
    SlipPrintJob printJob_;
};

} // namespace valtora
