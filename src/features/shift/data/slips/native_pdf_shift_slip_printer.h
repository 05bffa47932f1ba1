#pragma once

#include "core/printing/slip_print_job.h"
#include "features/shift/domain/slips/shift_slip_printer.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace valtora {

// The slip printer stored for a terminal, or none (the shift repository's loadSlipPrinter).
using SlipPrinterLookup = std::function<QCoro::Task<std::optional<QString>>(TerminalRegistration)>;

// Prints the shift slips as PDF through the slip print job: payout slips as "PAYOUT <number>" on
// the terminal's stored slip printer, shift-close slips under the ERP's job name (else
// "SHIFT CLOSE <shift number>") on the printer the ERP names.
class NativePdfShiftSlipPrinter final : public ShiftSlipPrinter {
public:
    explicit NativePdfShiftSlipPrinter(SlipPrintJob printJob, SlipPrinterLookup loadSlipPrinter = {});

    QCoro::Task<void> printPayout(PayoutSlipDocument document) override;
    QCoro::Task<void> printShiftClose(ShiftCloseSlipDocument document) override;

private:
    SlipPrintJob printJob_;
    SlipPrinterLookup loadSlipPrinter_;
};

} // namespace valtora
