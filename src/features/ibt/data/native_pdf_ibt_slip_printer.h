#pragma once

// Prints the transfer slip through the platform's printing service: on the terminal's configured
// slip printer (its name compared ignoring case), else on the default printer, else through the
// system print dialog.

#include "core/printing/print_service.h"
#include "features/ibt/domain/ibt_slip_printer.h"

#include <memory>

namespace valtora {

class NativePdfIbtSlipPrinter final : public IbtSlipPrinter {
public:
    explicit NativePdfIbtSlipPrinter(std::shared_ptr<PrintService> service);

    // Fails with "Configured printer unavailable" when the configured printer is not among the
    // available printers (no dialog is offered), and with "IBT slip was not printed" when the job
    // did not print or the dialog was cancelled.
    QCoro::Task<> printSlip(IbtSlipDocument document, int copies) override;

private:
    std::shared_ptr<PrintService> service_;
};

} // namespace valtora
