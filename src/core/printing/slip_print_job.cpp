/*
 * Tries the printers the service lists and falls back to its dialog, so a request ends in at most
 * one print call, whose answer is passed on unchanged.
 */
#include "core/printing/slip_print_job.h"

#include <utility>

namespace valtora {

QCoro::Task<bool> nativeReceiptPrintJob(std::shared_ptr<PrintService> service, SlipPrintRequest request)
{
    if (service->canListPrinters()) {
        const QList<PrinterEntry> printers = service->listPrinters();
        // Only the presence of a name counts: an empty string is still a configured printer and
        // never leads to the default printer or the dialog.
        if (request.configuredPrinter) {
            const QString wanted = request.configuredPrinter->toLower();
            for (const PrinterEntry& printer : printers) {
                if (printer.available && printer.name.toLower() == wanted) {
                    // Moving out of the request inside the loop is sound because co_return leaves
                    // at once, so no later pass sees the emptied fields.
                    co_return co_await service->printDirect(std::move(request.bytes), printer.name,
                                                            std::move(request.name), request.format);
                }
            }
            co_return false;
        }
        for (const PrinterEntry& printer : printers) {
            if (printer.available && printer.isDefault) {
                co_return co_await service->printDirect(std::move(request.bytes), printer.name, std::move(request.name),
                                                        request.format);
            }
        }
    }
    co_return co_await service->printWithDialog(std::move(request.bytes), std::move(request.name), request.format);
}

SlipPrintJob makeSlipPrintJob(std::shared_ptr<PrintService> service)
{
    // Not a coroutine itself: it only forwards to one, which keeps its own copy of the service.
    return [service = std::move(service)](SlipPrintRequest request) {
        // The captured pointer is copied, not moved, so the same job can be called again for the
        // next slip.
        return nativeReceiptPrintJob(service, std::move(request));
    };
}

} // namespace valtora
