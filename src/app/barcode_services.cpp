/*
 * Lets the dashboard open the print barcodes page without preparing anything at start-up. The
 * first visit makes the label store and printer, and later visits reuse them with a fresh
 * controller.
 */
#include "app/barcode_services.h"

#include "core/printing/qt_print_service.h"
#include "features/barcodes/application/print_barcodes_controller.h"
#include "features/barcodes/data/native_pdf_barcode_label_printer.h"
#include "features/barcodes/data/sqlite_barcode_printing_repository.h"
#include "features/barcodes/view/print_barcodes_page.h"

namespace valtora {

BarcodeServicesHolder::BarcodeServicesHolder(const OperationalResources& resources) : resources_(resources) {}

BarcodeServicesHolder::~BarcodeServicesHolder() = default;

void BarcodeServicesHolder::ensureMade()
{
    if (repository_) return;
    repository_ = std::make_unique<SqliteBarcodePrintingRepository>(*resources_.operationalDatabase, clock_);
    printer_ = std::make_unique<NativePdfBarcodeLabelPrinter>(makeBarcodePrintDispatch(std::make_shared<QtPrintService>()));
}

DashboardPageFactory BarcodeServicesHolder::pageFactory()
{
    // Captures the holder itself, so the factory must not be called after the holder is gone.
    return [this](const DashboardPageContext& context) -> QWidget* {
        // Has to come before the dereferences below, since both pointers are null until the first
        // visit.
        ensureMade();
        // A controller for each visit, closed with its page: the queue lasts as long as the page.
        const TerminalRegistration terminal = context.accessState.terminal.value_or(TerminalRegistration{});
        // The page owns its controller, which borrows the shared store and printer. Without a
        // registered terminal it gets a default-constructed registration.
        return new PrintBarcodesPage(
            std::make_unique<PrintBarcodesController>(PrintBarcodesControllerParts{*repository_, *printer_, terminal}));
    };
}

} // namespace valtora
