#pragma once

// The label printer: a prepared job becomes a PDF label sheet (a continuous roll, one row of labels
// per page) that is printed directly on the named label printer, or through the system print
// dialog when no printer name is set.

#include "core/printing/page_format.h"
#include "core/printing/print_service.h"
#include "features/barcodes/domain/barcode_printing_ports.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace valtora {

// A built label sheet: the PDF and the page format it was laid out for.
struct BarcodeLabelSheet {
    QByteArray bytes;
    PageFormat format;
};

// Builds the label sheet of a job. Without state; every text is set in IBM Plex Sans, embedded once.
class BarcodeLabelPdfBuilder {
public:
    // Points per millimetre.
    static constexpr double points = 72.0 / 25.4;
    static constexpr double paddingMm = 2;
    static constexpr double barcodeClearanceMm = 3;

    // The page of a job: the roll width by the label height, no margins.
    static PageFormat pageFormat(const BarcodeLabelSettings& settings);

    // Validates the job (its own failure), then lays out and serialises the sheet on a worker
    // thread. Any failure of the font or the PDF writer is thrown as BarcodeException(printing).
    QCoro::Task<BarcodeLabelSheet> build(BarcodePrintJob job) const;
    // The same, on the calling thread (which must be the UI thread).
    BarcodeLabelSheet buildNow(const BarcodePrintJob& job) const;
};

// What the print function is given.
struct BarcodePrintRequest {
    QByteArray bytes; // the PDF
    QString name;     // the print job's name
    PageFormat format;
    QString printerName; // empty: the system print dialog
};

// Answers true when the document was printed or handed to the printer.
using BarcodePrintFunction = std::function<QCoro::Task<bool>(BarcodePrintRequest)>;

// Chooses the printer and prints:
// - without a printer name, through the system print dialog, even when there is a default printer;
// - with one (blanks around it ignored), only when the service can list printers: among the
//   available printers, those whose name equals it ignoring case, else those whose name contains
//   it ignoring case; exactly one candidate is printed on, otherwise the answer is false. The
//   dialog is never opened when a printer name is set.
// Failures of the printing service are not caught here.
QCoro::Task<bool> nativeBarcodePrintDispatch(std::shared_ptr<PrintService> service, BarcodePrintRequest request);

// nativeBarcodePrintDispatch bound to a printing service.
BarcodePrintFunction makeBarcodePrintDispatch(std::shared_ptr<PrintService> service);

class NativePdfBarcodeLabelPrinter final : public BarcodeLabelPrinter {
public:
    explicit NativePdfBarcodeLabelPrinter(BarcodePrintFunction print);

    QCoro::Task<void> printLabels(BarcodePrintJob job, QString jobName) override;

private:
    BarcodePrintFunction print_;
    BarcodeLabelPdfBuilder builder_;
};

} // namespace valtora
