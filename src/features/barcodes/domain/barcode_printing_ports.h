#pragma once

// The two ports of barcode label printing: the label store and the label printer. Both report a
// refusal by failing with a BarcodeException.

#include "features/barcodes/domain/barcode_printing.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>

namespace valtora {

class BarcodePrintingRepository {
public:
    virtual ~BarcodePrintingRepository() = default;

    // The terminal's label printer name with the default geometry.
    virtual QCoro::Task<BarcodeLabelSettings> loadSettings(TerminalRegistration terminal) = 0;
    // The product of the EAN as typed or scanned, priced with the `price` mode.
    virtual QCoro::Task<BarcodeProduct> findByEan(QString ean) = 0;
    // Checks the terminal, the supervisor code, the settings and the queue, and reads every queued
    // product again with the chosen price.
    virtual QCoro::Task<BarcodePrintJob> prepare(QString supervisorCode, QList<BarcodeQueueEntry> queue,
                                                 BarcodePriceMode mode, BarcodeLabelSettings settings,
                                                 TerminalRegistration terminal) = 0;

protected:
    BarcodePrintingRepository() = default;
};

class BarcodeLabelPrinter {
public:
    virtual ~BarcodeLabelPrinter() = default;

    // Completes once the labels are sent to the printer.
    virtual QCoro::Task<void> printLabels(BarcodePrintJob job, QString jobName) = 0;

protected:
    BarcodeLabelPrinter() = default;
};

} // namespace valtora
