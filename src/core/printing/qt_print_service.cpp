#include "core/printing/qt_print_service.h"

#include "core/support/logging.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <utility>

namespace valtora {

namespace {

// Thermal slip printers have 203 or 300 dots per inch; rendering finer only costs memory.
constexpr int maximumRenderDpi = 300;

void prepare(QPrinter& printer, const QString& jobName, const PageFormat& format)
{
    printer.setDocName(jobName);
    printer.setCopyCount(1);
    printer.setFullPage(true);
    // The document carries its own margins: the paper is asked for without any.
    PageFormat paper = format;
    paper.leftMarginMm = paper.topMarginMm = paper.rightMarginMm = paper.bottomMarginMm = 0;
    if (!printer.setPageLayout(paper.pageLayout())) {
        qCWarning(logging::app) << "The printer refused a page of" << format.widthMm << "x" << format.heightMm
                                << "mm; it prints on its own paper size.";
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt hands CUPS the paper as "media", which CUPS turns into whole points: a 55 x 30 mm label
    // would come out 155 x 85 pt instead of 155.91 x 85.04. The PPD's custom page size, given in
    // points with their fractions, takes precedence and keeps the exact paper. (The key is the one
    // under which Qt's CUPS engine keeps the job's extra options, a flat list of names and values.)
    if (QPrintEngine* engine = printer.printEngine()) {
        const QSizeF points = paper.sizePoints();
        engine->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                            QStringList{QStringLiteral("PageSize"), QStringLiteral("Custom.%1x%2")
                                                                        .arg(points.width(), 0, 'f', 3)
                                                                        .arg(points.height(), 0, 'f', 3)});
    }
#endif
}

} // namespace

QtPrintService::QtPrintService(PrintDialog dialog) : dialog_(std::move(dialog)) {}

bool QtPrintService::canListPrinters()
{
    return true;
}

QList<PrinterEntry> QtPrintService::listPrinters()
{
    QList<PrinterEntry> printers;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        const QPrinter::PrinterState state = info.state();
        printers.append(
            PrinterEntry{info.printerName(), state == QPrinter::Idle || state == QPrinter::Active, info.isDefault()});
    }
    return printers;
}

QCoro::Task<bool> QtPrintService::printDirect(QByteArray pdf, QString printerName, QString jobName, PageFormat format)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) co_return false;
    QPrinter printer(info, QPrinter::HighResolution);
    prepare(printer, jobName, format);
    co_return co_await renderPdf(std::move(pdf), &printer);
}

QCoro::Task<bool> QtPrintService::printWithDialog(QByteArray pdf, QString jobName, PageFormat format)
{
    QPrinter printer(QPrinter::HighResolution);
    prepare(printer, jobName, format);
    if (!co_await dialog_(&printer)) co_return false;
    co_return co_await renderPdf(std::move(pdf), &printer);
}

QCoro::Task<bool> QtPrintService::showSystemPrintDialog(QPrinter* printer)
{
    QPrintDialog dialog(printer);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.open();
    const int result = co_await qCoro(&dialog, &QDialog::finished);
    co_return result == QDialog::Accepted;
}

QCoro::Task<bool> QtPrintService::renderPdf(QByteArray pdf, QPrinter* printer)
{
    // Bytes that are plainly no PDF never reach QtPdf, whose pdfium leaks on a failed load.
    if (!pdf.startsWith("%PDF-")) {
        qCWarning(logging::app) << "The document to print is not a PDF.";
        co_return false;
    }
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    while (document.status() == QPdfDocument::Status::Loading) {
        co_await qCoro(&document, &QPdfDocument::statusChanged);
    }
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
        qCWarning(logging::app) << "The document to print is not a readable PDF:" << document.error();
        co_return false;
    }

    const int dpi = std::min(printer->resolution(), maximumRenderDpi);
    QPainter painter;
    if (!painter.begin(printer)) {
        qCWarning(logging::app) << "The printer could not start the job.";
        co_return false;
    }
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0) printer->newPage();
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels((points * dpi / 72.0).toSize());
        // QtPdf renders onto a transparent image: lay it on white paper first.
        QImage sheet(pixels, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter onSheet(&sheet);
            onSheet.drawImage(0, 0, document.render(page, pixels));
        }
        painter.drawImage(QRectF(QPointF(0, 0), paper.size()), sheet);
    }
    co_return painter.end();
}

} // namespace valtora
