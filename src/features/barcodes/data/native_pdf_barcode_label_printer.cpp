#include "features/barcodes/data/native_pdf_barcode_label_printer.h"

#include "core/fonts/company_fonts.h"
#include "core/printing/code128_symbol.h"
#include "core/support/logging.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace valtora {

namespace {

// Fine enough that text positions and bar widths keep their fractions of a point.
constexpr int deviceResolution = 1200;
constexpr double devicePerMm = deviceResolution / 25.4;

// Band weights, top to bottom; the details band is left out when a product has no details.
constexpr double descriptionWeight = 2;
constexpr double detailsWeight = 1;
constexpr double priceWeight = 2;
constexpr double barcodeWeight = 5;
constexpr double eanWeight = 1;

// Nominal sizes: they set only the proportions of a line before it is scaled to its band.
constexpr double descriptionPoints = 9;
constexpr double detailsPoints = 7;
constexpr double pricePoints = 12;
constexpr double eanPoints = 8;

[[noreturn]] void failPrinting()
{
    throw BarcodeException::of(BarcodeFailure::printing);
}

// The family of the IBM Plex Sans variable font asset, registered once per process. Every text of
// the sheet uses it, the bold price included, so the document embeds exactly one font.
QString labelFontFamily()
{
    static const QString family = [] {
        const int id =
            QFontDatabase::addApplicationFont(company_fonts::resourcePath(company_fonts::regularFontAsset));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCCritical(logging::app) << "The label typeface" << company_fonts::regularFontAsset << "could not be loaded.";
            return QString();
        }
        return families.first();
    }();
    if (family.isEmpty()) failPrinting();
    return family;
}

// Qt 6.4 writes every page's MediaBox in whole points ("156.000000 85.000000" for 55 x 30 mm), so a
// label printer would be asked for paper a tenth of a millimetre off. The exact sizes are written
// over them in place, padded to the same length, so that no offset of the cross-reference table
// moves. (A whole number never has fewer integer digits than the exact size it was rounded from.)
void writeExactMediaBoxes(QByteArray& pdf, const QSizeF& points)
{
    static const QByteArray key = "/MediaBox [0 0 ";
    const auto exact = [](double value, qsizetype length) -> std::optional<QByteArray> {
        QByteArray text = QByteArray::number(value, 'f', 6);
        if (text.size() > length) return std::nullopt;
        return QByteArray(length - text.size(), ' ') + text;
    };
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1)) {
        const qsizetype widthStart = at + key.size();
        const qsizetype widthEnd = pdf.indexOf(' ', widthStart);
        const qsizetype heightEnd = widthEnd < 0 ? -1 : pdf.indexOf(']', widthEnd + 1);
        if (heightEnd < 0) return;
        const auto width = exact(points.width(), widthEnd - widthStart);
        const auto height = exact(points.height(), heightEnd - widthEnd - 1);
        if (!width || !height) return;
        pdf.replace(widthStart, width->size(), *width);
        pdf.replace(widthEnd + 1, height->size(), *height);
    }
}

// One text line of a label, sized to fit its band.
struct FittedLine {
    QString text;
    QFont font;
};

// One product's label, laid out once and drawn for every copy.
struct LabelLayout {
    FittedLine description;
    std::optional<FittedLine> details;
    FittedLine price;
    FittedLine ean;
    Code128Symbol symbol;
    // Band rectangles relative to the cell's top-left corner, in device units.
    QRectF descriptionBand, detailsBand, priceBand, barcodeBand, eanBand;
};

QString detailsText(const BarcodeProduct& product)
{
    QStringList parts;
    for (const QString& part : {product.style, product.colour, product.size, product.suppRef}) {
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(QStringLiteral(" / "));
}

class SheetWriter {
public:
    SheetWriter(const BarcodeLabelSettings& settings, const QString& family) : settings_(settings), family_(family)
    {
        buffer_.setBuffer(&bytes_);
        buffer_.open(QIODevice::WriteOnly);
        writer_ = std::make_unique<QPdfWriter>(&buffer_);
        writer_->setResolution(deviceResolution);
        writer_->setCreator(QString());
        writer_->setPageLayout(BarcodeLabelPdfBuilder::pageFormat(settings).pageLayout());
        if (!painter_.begin(writer_.get())) failPrinting();
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setPen(Qt::black);
        cellWidth_ = settings.widthMm * devicePerMm;
        cellHeight_ = settings.heightMm * devicePerMm;
        gap_ = settings.gapMm * devicePerMm;
    }

    ~SheetWriter()
    {
        if (painter_.isActive()) painter_.end();
    }

    LabelLayout layout(const BarcodeProduct& product)
    {
        const double padding = BarcodeLabelPdfBuilder::paddingMm * devicePerMm;
        const double innerWidth = cellWidth_ - 2 * padding;
        const double innerHeight = cellHeight_ - 2 * padding;
        const QString details = detailsText(product);
        const double parts = descriptionWeight + (details.isEmpty() ? 0 : detailsWeight) + priceWeight +
                             barcodeWeight + eanWeight;
        const double part = innerHeight / parts;

        LabelLayout label;
        double top = padding;
        const auto band = [&](double weight) {
            const QRectF rect(padding, top, innerWidth, weight * part);
            top += weight * part;
            return rect;
        };
        label.descriptionBand = band(descriptionWeight);
        if (!details.isEmpty()) label.detailsBand = band(detailsWeight);
        label.priceBand = band(priceWeight);
        label.barcodeBand = band(barcodeWeight);
        label.eanBand = band(eanWeight);
        const double clearance = BarcodeLabelPdfBuilder::barcodeClearanceMm * devicePerMm;
        label.barcodeBand.adjust(clearance, 0, -clearance, 0);

        label.description = fit(product.description, descriptionPoints, false, label.descriptionBand);
        if (!details.isEmpty()) label.details = fit(details, detailsPoints, false, label.detailsBand);
        label.price = fit(barcodePriceText(product.labelPrice), pricePoints, true, label.priceBand);
        label.ean = fit(product.ean, eanPoints, false, label.eanBand);
        label.symbol = Code128Symbol::encode(product.ean);
        return label;
    }

    // Starts the next page (the first page exists from the start).
    void nextPage()
    {
        if (pages_ > 0 && !writer_->newPage()) failPrinting();
        ++pages_;
    }

    void draw(const LabelLayout& label, int column)
    {
        const QPointF origin(column * (cellWidth_ + gap_), 0);
        drawLine(label.description, label.descriptionBand.translated(origin));
        if (label.details) drawLine(*label.details, label.detailsBand.translated(origin));
        drawLine(label.price, label.priceBand.translated(origin));
        drawLine(label.ean, label.eanBand.translated(origin));

        const QRectF bars = label.barcodeBand.translated(origin);
        const double module = bars.width() / label.symbol.widthModules;
        for (const Code128Symbol::Bar& bar : label.symbol.bars) {
            painter_.fillRect(QRectF(bars.left() + bar.left * module, bars.top(), bar.width * module, bars.height()),
                              Qt::black);
        }
    }

    QByteArray finish()
    {
        if (!painter_.end()) failPrinting();
        buffer_.close();
        writeExactMediaBoxes(bytes_, BarcodeLabelPdfBuilder::pageFormat(settings_).sizePoints());
        return bytes_;
    }

private:
    QFont font(double points, bool bold) const
    {
        QFont font(family_);
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        font.setPointSizeF(points);
        // A fiftieth of a point between letters keeps Qt from setting ligatures, which its PDF engine
        // maps to no text ("Di erence" when the sheet is searched).
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.02);
        return font;
    }

    // The line at its nominal size, scaled (keeping its proportions) until it just fits the band.
    FittedLine fit(const QString& text, double nominal, bool bold, const QRectF& band) const
    {
        FittedLine line{text, font(nominal, bold)};
        if (text.isEmpty()) return line;
        const QFontMetricsF metrics(line.font, writer_.get());
        const double width = metrics.horizontalAdvance(text);
        const double height = metrics.height();
        if (width <= 0 || height <= 0) return line;
        // A hair below the exact fit, so that rounding in the font engine never clips a glyph.
        const double scale = std::min(band.width() / width, band.height() / height) * 0.98;
        line.font.setPointSizeF(nominal * scale);
        return line;
    }

    void drawLine(const FittedLine& line, const QRectF& band)
    {
        if (line.text.isEmpty()) return;
        painter_.setFont(line.font);
        painter_.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, line.text);
    }

    BarcodeLabelSettings settings_;
    QString family_;
    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    double cellWidth_ = 0;
    double cellHeight_ = 0;
    double gap_ = 0;
    int pages_ = 0;
};

} // namespace

// ---- The sheet ------------------------------------------------------------------------------------

PageFormat BarcodeLabelPdfBuilder::pageFormat(const BarcodeLabelSettings& settings)
{
    return PageFormat::millimetres(settings.rollWidthMm(), settings.heightMm);
}

namespace {

// Lays out and serialises the sheet of a checked job; none when the writer failed (logged). Runs on
// a worker thread: it touches nothing but its arguments, and the typeface is registered beforehand.
std::optional<QByteArray> writeSheet(BarcodePrintJob job, QString family)
{
    try {
        SheetWriter sheet(job.settings, family);
        const int columns = job.settings.columns;
        int column = columns; // the first label starts the first page
        for (const BarcodeQueueEntry& entry : job.entries) {
            const LabelLayout label = sheet.layout(entry.product);
            for (int copy = 0; copy < entry.copies; ++copy) {
                if (column == columns) {
                    sheet.nextPage();
                    column = 0;
                }
                sheet.draw(label, column++);
            }
        }
        return sheet.finish();
    } catch (const std::exception& error) {
        qCWarning(logging::app) << "The label sheet could not be built:" << error.what();
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<BarcodeLabelSheet> BarcodeLabelPdfBuilder::build(BarcodePrintJob job) const
{
    job.validate();
    // The font database is the UI thread's: the typeface is registered here, before the worker.
    QString family = labelFontFamily();
    const PageFormat format = pageFormat(job.settings);
    // A job of 10,000 labels takes a while to lay out; the screen stays responsive meanwhile.
    std::optional<QByteArray> bytes = co_await QtConcurrent::run(writeSheet, std::move(job), std::move(family));
    if (!bytes) failPrinting();
    co_return BarcodeLabelSheet{std::move(*bytes), format};
}

BarcodeLabelSheet BarcodeLabelPdfBuilder::buildNow(const BarcodePrintJob& job) const
{
    job.validate();
    std::optional<QByteArray> bytes = writeSheet(job, labelFontFamily());
    if (!bytes) failPrinting();
    return BarcodeLabelSheet{std::move(*bytes), pageFormat(job.settings)};
}

// ---- Printing -------------------------------------------------------------------------------------

QCoro::Task<bool> nativeBarcodePrintDispatch(std::shared_ptr<PrintService> service, BarcodePrintRequest request)
{
    const bool listable = service->canListPrinters();
    const QString wanted = request.printerName.trimmed();
    if (wanted.isEmpty()) {
        co_return co_await service->printWithDialog(std::move(request.bytes), std::move(request.name), request.format);
    }
    if (!listable) co_return false;

    const QString folded = wanted.toLower();
    QStringList exact;
    QStringList containing;
    for (const PrinterEntry& printer : service->listPrinters()) {
        if (!printer.available) continue;
        const QString name = printer.name.toLower();
        if (name == folded) exact << printer.name;
        else if (name.contains(folded)) containing << printer.name;
    }
    const QStringList& candidates = exact.isEmpty() ? containing : exact;
    if (candidates.size() != 1) co_return false;
    co_return co_await service->printDirect(std::move(request.bytes), candidates.front(), std::move(request.name),
                                            request.format);
}

BarcodePrintFunction makeBarcodePrintDispatch(std::shared_ptr<PrintService> service)
{
    return [service](BarcodePrintRequest request) { return nativeBarcodePrintDispatch(service, std::move(request)); };
}

NativePdfBarcodeLabelPrinter::NativePdfBarcodeLabelPrinter(BarcodePrintFunction print) : print_(std::move(print)) {}

namespace {

// Builds and prints; every failure that is not the job's own becomes `printing`.
QCoro::Task<bool> buildAndPrint(BarcodeLabelPdfBuilder builder, BarcodePrintFunction print, BarcodePrintJob job,
                                QString jobName)
{
    const BarcodeLabelSheet sheet = co_await builder.build(job);
    co_return co_await print(BarcodePrintRequest{sheet.bytes, std::move(jobName), sheet.format,
                                                 job.settings.printerName.trimmed()});
}

} // namespace

QCoro::Task<void> NativePdfBarcodeLabelPrinter::printLabels(BarcodePrintJob job, QString jobName)
{
    job.validate();
    bool printed = false;
    try {
        printed = co_await buildAndPrint(builder_, print_, std::move(job), std::move(jobName));
    } catch (const BarcodeException&) {
        throw;
    } catch (const std::exception& error) {
        qCWarning(logging::app) << "The labels could not be printed:" << error.what();
        throw BarcodeException::of(BarcodeFailure::printing);
    }
    if (!printed) throw BarcodeException::of(BarcodeFailure::printing);
}

} // namespace valtora
