#pragma once

// Barcode label printing's share of the wiring: the label store on the operational connection with
// the system clock and the label printer on the platform's printing service, made once when the
// print barcodes page is first opened and kept as long as the wiring, and the page factory of the
// dashboard's section, which hands each page a controller of its own.

#include "app/operational_resources.h"
#include "core/support/clock.h"
#include "features/dashboard/view/dashboard_services.h"

#include <memory>

namespace valtora {

class NativePdfBarcodeLabelPrinter;
class SqliteBarcodePrintingRepository;

class BarcodeServicesHolder {
public:
    // Borrows the resources, which outlive the holder.
    explicit BarcodeServicesHolder(const OperationalResources& resources);
    ~BarcodeServicesHolder();

    // The page of the dashboard's print barcodes section.
    DashboardPageFactory pageFactory();

private:
    void ensureMade();

    const OperationalResources& resources_;
    SystemClock clock_;
    std::unique_ptr<SqliteBarcodePrintingRepository> repository_;
    std::unique_ptr<NativePdfBarcodeLabelPrinter> printer_;
};

} // namespace valtora
