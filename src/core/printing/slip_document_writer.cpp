#include "core/printing/slip_document_writer.h"

#include "core/fonts/company_fonts.h"
#include "core/printing/code128_symbol.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <stdexcept>

namespace valtora {

namespace {

// Fine enough that text positions and bar widths keep their fractions of a point.
constexpr int deviceResolution = 1200;

void requireDocumentFonts()
{
    static const bool available = [] {
        company_fonts::registerCompanyFonts();
        const QStringList families = QFontDatabase::families();
        return families.contains(QString::fromLatin1(company_fonts::textFamily)) &&
               families.contains(QString::fromLatin1(company_fonts::displayFamily));
    }();
    if (!available) throw std::runtime_error("The document typefaces are not available.");
}

} // namespace

QFont SlipDocumentWriter::font(const SlipTextStyle& style)
{
    requireDocumentFonts();
    // Regular text in IBM Plex Sans; bold text in the static bold cut of Space Grotesk (its variable
    // font would come out as the Light default instance with a synthetic bold).
    QFont font(QString::fromLatin1(style.bold ? company_fonts::displayFamily : company_fonts::textFamily));
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setPointSizeF(style.pointSize);
    return font;
}

SlipDocumentWriter::SlipDocumentWriter(const PageFormat& format, const QString& title) : buffer_(&bytes_)
{
    requireDocumentFonts();
    buffer_.open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(&buffer_);
    writer_->setResolution(deviceResolution);
    writer_->setTitle(title);
    writer_->setCreator(QString::fromLatin1(documentAuthor));
    writer_->setPageLayout(format.pageLayout());
    scale_ = deviceResolution / 72.0;
    const QSizeF page = format.sizePoints();
    const QMarginsF margins = format.marginsPoints();
    width_ = page.width() - margins.left() - margins.right();
    height_ = page.height() - margins.top() - margins.bottom();
    if (!painter_.begin(writer_.get())) throw std::runtime_error("The PDF document could not be started.");
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

SlipDocumentWriter::~SlipDocumentWriter()
{
    if (painter_.isActive()) painter_.end();
}

QRectF SlipDocumentWriter::deviceRect(qreal x, qreal y, qreal width, qreal height) const
{
    return QRectF(toDevice(x), toDevice(y), toDevice(width), toDevice(height));
}

QFont SlipDocumentWriter::printFont(const SlipTextStyle& style)
{
    QFont result = font(style);
    // Qt scales absolute spacing to the device's resolution like the point size: it is given in points.
    // Text without spacing of its own still gets an invisible fiftieth of a point, because letter
    // spacing is what makes Qt 6.4 leave out ligatures: its PDF engine maps a ligature glyph to no
    // text, so "Difference" would read back as "Di erence" when the document is searched or copied.
    // (QFont::setFeature, which could switch ligatures off directly, came with Qt 6.6.)
    result.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing != 0 ? style.letterSpacing : 0.02);
    return result;
}

qreal SlipDocumentWriter::textHeight(const QString& text, const SlipTextStyle& style, qreal width, int flags) const
{
    const QFontMetricsF metrics(printFont(style), writer_.get());
    if (text.isEmpty()) return metrics.height() / scale_;
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, toDevice(width), 1e9), flags, text);
    return std::max(bounds.height(), metrics.height()) / scale_;
}

void SlipDocumentWriter::makeRoom(qreal height)
{
    if (cursor_ > 0 && cursor_ + height > height_) {
        writer_->newPage();
        cursor_ = 0;
    }
}

void SlipDocumentWriter::gap(qreal points)
{
    cursor_ += points;
    if (cursor_ >= height_) {
        writer_->newPage();
        cursor_ = 0;
    }
}

void SlipDocumentWriter::rule(qreal thickness, const QColor& colour, qreal above, qreal below)
{
    gap(above);
    makeRoom(thickness);
    painter_.fillRect(deviceRect(0, cursor_, width_, thickness), colour);
    cursor_ += thickness;
    gap(below);
}

void SlipDocumentWriter::text(const QString& text, const SlipTextStyle& style, Qt::Alignment alignment, qreal below)
{
    row({Cell{text, style, 0, width_, alignment}}, 0, below);
}

void SlipDocumentWriter::row(const QList<Cell>& cells, qreal above, qreal below)
{
    gap(above);
    const int wrap = Qt::TextWordWrap | Qt::AlignTop;
    qreal height = 0;
    for (const Cell& cell : cells) {
        height = std::max(height, textHeight(cell.text, cell.style, cell.width, wrap | int(cell.alignment)));
    }
    makeRoom(height);
    painter_.setPen(Qt::black);
    for (const Cell& cell : cells) {
        if (cell.text.isEmpty()) continue;
        painter_.setFont(printFont(cell.style));
        painter_.drawText(deviceRect(cell.x, cursor_, cell.width, height), wrap | int(cell.alignment), cell.text);
    }
    cursor_ += height;
    gap(below);
}

void SlipDocumentWriter::image(const QImage& image, qreal height)
{
    if (image.isNull()) return;
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(width_, height), Qt::KeepAspectRatio);
    makeRoom(fitted.height());
    const qreal left = (width_ - fitted.width()) / 2;
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_.drawImage(deviceRect(left, cursor_, fitted.width(), fitted.height()), image);
    cursor_ += fitted.height();
}

void SlipDocumentWriter::barcode(const QString& data, qreal width, qreal height)
{
    const Code128Symbol symbol = Code128Symbol::encode(data);
    makeRoom(height);
    const qreal module = width / symbol.widthModules;
    const qreal left = (width_ - width) / 2;
    for (const Code128Symbol::Bar& bar : symbol.bars) {
        painter_.fillRect(deviceRect(left + bar.left * module, cursor_, bar.width * module, height), Qt::black);
    }
    cursor_ += height;
}

QByteArray SlipDocumentWriter::finish()
{
    if (!finished_) {
        finished_ = true;
        if (!painter_.end()) throw std::runtime_error("The PDF document could not be written.");
        buffer_.close();
        // QPdfWriter names its creator but has no author entry; the two keys are of equal length
        // with the padding blank, so no offset in the cross-reference table moves.
        const QByteArray creator = "/Creator (";
        const qsizetype at = bytes_.lastIndexOf(creator);
        if (at >= 0) bytes_.replace(at, creator.size(), "/Author  (");
    }
    return bytes_;
}

} // namespace valtora
