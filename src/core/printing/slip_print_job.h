#pragma once

// The slip print job: sends a slip document to the terminal's slip printer. Every printer of
// receipts, credit notes and shift slips is given it as a value, so a test or another route can
// take its place.

#include "core/printing/page_format.h"
#include "core/printing/print_service.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace valtora {

struct SlipPrintRequest {
    QByteArray bytes; // the PDF
    QString name;     // the print job's name
    PageFormat format;
    // The slip printer configured for the terminal; none prints on the default printer.
    std::optional<QString> configuredPrinter;
};

// Answers true when the document was printed.
using SlipPrintJob = std::function<QCoro::Task<bool>(SlipPrintRequest)>;

// Chooses the printer and prints:
// - with a configured printer name, on the first listed printer that is available and whose name
//   equals it ignoring case; when there is none, answers false at once (no dialog: a cashier should
//   not end up printing a slip on an office printer because the slip printer is off);
// - without one, on the first listed printer that is available and the default;
// - when printers cannot be listed, or no default printer is available, through the system print
//   dialog.
// A failure of the printing service is not caught here: the calling printer turns it into its own.
QCoro::Task<bool> nativeReceiptPrintJob(std::shared_ptr<PrintService> service, SlipPrintRequest request);

// nativeReceiptPrintJob bound to a printing service.
SlipPrintJob makeSlipPrintJob(std::shared_ptr<PrintService> service);

} // namespace valtora
