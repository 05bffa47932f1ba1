#pragma once

// The printing service of Qt: printers as Qt's print support lists them (CUPS on Linux), PDF pages
// rendered with QtPdf onto a QPrinter, and the system print dialog.

#include "core/printing/print_service.h"

#include <QCoro/QCoroTask>

#include <functional>

class QPrinter;

namespace valtora {

class QtPrintService final : public PrintService {
public:
    // Shows a print dialog for the printer and answers whether the person chose to print. The
    // default shows QPrintDialog; tests give an answer instead of opening one.
    using PrintDialog = std::function<QCoro::Task<bool>(QPrinter*)>;

    explicit QtPrintService(PrintDialog dialog = showSystemPrintDialog);

    // Qt always answers with a list, which is empty where the platform has no printing system.
    bool canListPrinters() override;
    QList<PrinterEntry> listPrinters() override;
    QCoro::Task<bool> printDirect(QByteArray pdf, QString printerName, QString jobName, PageFormat format) override;
    QCoro::Task<bool> printWithDialog(QByteArray pdf, QString jobName, PageFormat format) override;

    static QCoro::Task<bool> showSystemPrintDialog(QPrinter* printer);

    // Paints every page of the PDF onto the printer, page for page, each rendered on white at the
    // printer's resolution (at most 300 dots per inch). False when the bytes are not a readable PDF
    // or the printer cannot start the job.
    static QCoro::Task<bool> renderPdf(QByteArray pdf, QPrinter* printer);

private:
    PrintDialog dialog_;
};

} // namespace valtora
