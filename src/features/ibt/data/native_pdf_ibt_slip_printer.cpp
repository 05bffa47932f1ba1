/*
 * Builds the slip's PDF, chooses a printer and hands the job to the print service. The choice is
 * made anew for each job, from the printers the service lists at that moment. The task completes
 * normally only when the service reports the job as printed; otherwise it fails with an exception
 * for the caller to handle.
 */
#include "features/ibt/data/native_pdf_ibt_slip_printer.h"

#include "features/ibt/data/ibt_slip_pdf_builder.h"

#include <stdexcept>

namespace valtora {

NativePdfIbtSlipPrinter::NativePdfIbtSlipPrinter(std::shared_ptr<PrintService> service) : service_(std::move(service))
{
}

QCoro::Task<> NativePdfIbtSlipPrinter::printSlip(IbtSlipDocument document, int copies)
{
    const IbtSlipPdf pdf = co_await IbtSlipPdfBuilder::build(document, copies);
    const QString jobName = QStringLiteral("IBT ") + document.record.ibtNo;

    std::optional<QString> chosen;
    // A service that cannot list printers leaves the choice empty even when a printer is
    // configured, and the job goes to the dialog.
    if (service_->canListPrinters()) {
        const QList<PrinterEntry> printers = service_->listPrinters();
        if (document.printerName) {
            const QString wanted = document.printerName->toLower();
            for (const PrinterEntry& printer : printers) {
                if (printer.available && printer.name.toLower() == wanted) {
                    // The service's own spelling is passed on, not the configured one, which may
                    // differ in case.
                    chosen = printer.name;
                    break;
                }
            }
            // A configured printer has no substitute: the job neither falls back to the default
            // printer nor opens the dialog.
            if (!chosen) throw std::runtime_error("Configured printer unavailable");
        } else {
            for (const PrinterEntry& printer : printers) {
                if (printer.available && printer.isDefault) {
                    chosen = printer.name;
                    break;
                }
            }
        }
    }

    const bool printed = chosen ? co_await service_->printDirect(pdf.bytes, *chosen, jobName, pdf.format)
                                : co_await service_->printWithDialog(pdf.bytes, jobName, pdf.format);
    if (!printed) throw std::runtime_error("IBT slip was not printed");
}

} // namespace valtora
