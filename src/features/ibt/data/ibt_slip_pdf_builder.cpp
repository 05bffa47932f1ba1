/*
 * Draws the transfer slip and returns it as finished PDF bytes. render() opens one SlipCanvas for
 * the job, drawCopy() writes a copy into it from top to bottom, and the canvas breaks pages as its
 * cursor reaches the end. Only after finish() has closed the document can withExactMediaBoxes()
 * patch the page sizes, because it edits the written bytes and their offsets. Layout is in points
 * throughout; the canvas converts to device units at the moment of measuring and drawing.
 */
#include "features/ibt/data/ibt_slip_pdf_builder.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace valtora {

namespace {

constexpr int deviceResolution = 1200;
constexpr auto author = "Valtora Point of Sale";
// Points kept for the label in a labelled row; the value gets the rest of the width.
constexpr qreal labelColumn = 54;
constexpr qreal dividerHeight = 16;
constexpr qreal ruleThickness = 1;

struct Style {
    qreal size = 8;
    bool bold = false;
};

// One flowing column on fixed pages; a block that does not fit below the cursor starts a new page.
class SlipCanvas {
public:
    // Resolution and page layout are set before the painter begins, because beginning starts the
    // first page with them. The painter's origin lies inside the margins, so the usable width and
    // height are the page less its margins.
    SlipCanvas(const PageFormat& format, const QString& title) : buffer_(&bytes_)
    {
        buffer_.open(QIODevice::WriteOnly);
        writer_ = std::make_unique<QPdfWriter>(&buffer_);
        writer_->setResolution(deviceResolution);
        writer_->setTitle(title);
        writer_->setCreator(QString::fromLatin1(author));
        writer_->setPageLayout(format.pageLayout());
        // Device units per point: 1200 / 72 is about 16.67, so an 8 point gap is about 133 units.
        scale_ = deviceResolution / 72.0;
        const QSizeF page = format.sizePoints();
        const QMarginsF margins = format.marginsPoints();
        width_ = page.width() - margins.left() - margins.right();
        height_ = page.height() - margins.top() - margins.bottom();
        if (!painter_.begin(writer_.get())) throw std::runtime_error("The PDF document could not be started.");
        painter_.setRenderHint(QPainter::Antialiasing, false);
    }
    ~SlipCanvas()
    {
        // Reached with an active painter when drawing threw before finish(); the painter has to
        // end while the writer still exists.
        if (painter_.isActive()) painter_.end();
    }
    SlipCanvas(const SlipCanvas&) = delete;
    SlipCanvas& operator=(const SlipCanvas&) = delete;

    qreal width() const { return width_; }

    void newPage()
    {
        writer_->newPage();
        cursor_ = 0;
    }

    void gap(qreal points)
    {
        // A gap that reaches the bottom is not carried over: the next block starts at the very top
        // of the new page.
        cursor_ += points;
        if (cursor_ >= height_) newPage();
    }

    struct Cell {
        QString text;
        Style style;
        qreal x = 0;
        qreal width = 0;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    // Cells side by side, sharing one top edge. All are measured first, since the tallest wrapped
    // cell sets the row's height, and that height decides whether the row moves to a new page
    // before anything is drawn.
    void row(const QList<Cell>& cells)
    {
        const int flags = Qt::TextWordWrap | Qt::AlignTop;
        qreal height = 0;
        for (const Cell& cell : cells)
            height = std::max(height, textHeight(cell, flags | int(cell.alignment)));
        makeRoom(height);
        painter_.setPen(Qt::black);
        for (const Cell& cell : cells) {
            // An empty cell draws nothing but was still measured as one line, so a row without a
            // value keeps its height.
            if (cell.text.isEmpty()) continue;
            painter_.setFont(font(cell.style));
            painter_.drawText(rect(cell.x, cursor_, cell.width, height), flags | int(cell.alignment), cell.text);
        }
        cursor_ += height;
        if (cursor_ >= height_) newPage();
    }

    void text(const QString& text, Style style, Qt::Alignment alignment) { row({Cell{text, style, 0, width_, alignment}}); }

    void divider()
    {
        makeRoom(dividerHeight);
        // Centres the rule in its 16 points: it starts 7.5 points below the cursor and is 1 point
        // thick.
        painter_.fillRect(rect(0, cursor_ + (dividerHeight - ruleThickness) / 2, width_, ruleThickness), Qt::black);
        gap(dividerHeight);
    }

    // Ends the document and hands over the bytes. Ending the painter writes the rest of the file,
    // so the buffer is closed and the bytes are edited only afterwards; nothing can be drawn on
    // the canvas after this.
    QByteArray finish()
    {
        if (!painter_.end()) throw std::runtime_error("The PDF document could not be written.");
        buffer_.close();
        // QPdfWriter names a creator but no author; both keys are of one length, so no offset moves.
        const QByteArray creator = "/Creator (";
        const qsizetype at = bytes_.lastIndexOf(creator);
        if (at >= 0) bytes_.replace(at, creator.size(), "/Author  (");
        return bytes_;
    }

private:
    QRectF rect(qreal x, qreal y, qreal w, qreal h) const { return {x * scale_, y * scale_, w * scale_, h * scale_}; }

    QFont font(const Style& style) const
    {
        QFont result(IbtSlipPdfBuilder::fontFamily());
        result.setWeight(style.bold ? QFont::Bold : QFont::Normal);
        // Characters the family lacks are not borrowed from another font, so the slip uses no
        // typeface but the embedded one.
        result.setStyleStrategy(QFont::NoFontMerging);
        result.setPointSizeF(style.size);
        // A fiftieth of a point of spacing keeps Qt from setting ligatures, which its PDF engine
        // maps to no text (the slip could not be searched or copied).
        result.setLetterSpacing(QFont::AbsoluteSpacing, 0.02);
        return result;
    }

    // Height in points of the cell's text wrapped to its width. The metrics are taken for the PDF
    // writer, so they come in its device units and must be divided by the scale; the 1e9 height
    // leaves wrapping bounded by the width alone.
    qreal textHeight(const Cell& cell, int flags) const
    {
        const QFontMetricsF metrics(font(cell.style), writer_.get());
        if (cell.text.isEmpty()) return metrics.height() / scale_;
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, cell.width * scale_, 1e9), flags, cell.text);
        return std::max(bounds.height(), metrics.height()) / scale_;
    }

    void makeRoom(qreal height)
    {
        // At the top of a page the block is drawn even when it is taller than the page, since a
        // further page would give it no more room.
        if (cursor_ > 0 && cursor_ + height > height_) newPage();
    }

    // The order of the members matters: the buffer writes into the bytes, the writer into the
    // buffer and the painter onto the writer. Destruction runs in reverse, so each goes before the
    // one it uses.
    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    qreal scale_ = 1;
    qreal width_ = 0;
    qreal height_ = 0;
    // Distance in points from the top of the printable area to where the next block starts.
    qreal cursor_ = 0;
};

// Qt keeps page sizes in whole points and writes 215 x 842 for the 76 x 297 mm roll. The slip's
// pages are given their exact size, and the cross-reference table follows the objects that moved.
QByteArray withExactMediaBoxes(QByteArray pdf, const QSizeF& points)
{
    const QByteArray exact = "/MediaBox [0 0 " + QByteArray::number(points.width(), 'f', 5) + ' ' +
                             QByteArray::number(points.height(), 'f', 5) + ']';
    bool moved = false;
    // The new box can differ in length from the old one, which shifts everything behind it; the
    // search resumes after the text just inserted.
    for (qsizetype at = pdf.indexOf("/MediaBox ["); at >= 0; at = pdf.indexOf("/MediaBox [", at + exact.size())) {
        const qsizetype end = pdf.indexOf(']', at);
        if (end < 0) break;
        pdf.replace(at, end + 1 - at, exact);
        moved = true;
    }
    // With no box replaced no byte has moved, and the table is still right.
    if (!moved) return pdf;

    // The added 1 steps over the leading newline to the "x" of "xref"; when nothing is found, -1 +
    // 1 gives 0, which the check below rejects.
    const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
    if (xref <= 0) throw std::runtime_error("The PDF document has no cross-reference table.");
    // "xref\n0 N\n" then N entries of 20 bytes: "oooooooooo ggggg n\r\n".
    qsizetype line = pdf.indexOf('\n', xref) + 1;
    const qsizetype header = pdf.indexOf('\n', line);
    const QList<QByteArray> range = pdf.mid(line, header - line).trimmed().split(' ');
    // The second number of the "0 N" line is the count of entries; a line of another form gives 0
    // and the loop does not run.
    const qsizetype count = range.size() == 2 ? range.at(1).toLongLong() : 0;
    qsizetype entry = header + 1;
    for (qsizetype object = 0; object < count; ++object, entry += 20) {
        // Ten digits, a space, five digits and a space put the type letter at index 17. Entries
        // not marked "n" are free and have no object to locate.
        if (pdf.at(entry + 17) != 'n') continue;
        // The leading newline keeps object 1 from matching inside "11 0 obj".
        const QByteArray marker = '\n' + QByteArray::number(object) + " 0 obj";
        const qsizetype found = pdf.lastIndexOf(marker, xref);
        if (found < 0) throw std::runtime_error("The PDF document lost an object.");
        // The offset is that of the object number, one past the newline. Padding to ten digits
        // keeps the entry's length, so neither the following entries nor the table move.
        pdf.replace(entry, 10, QByteArray::number(found + 1).rightJustified(10, '0'));
    }
    const qsizetype start = pdf.lastIndexOf("startxref\n");
    if (start < 0) throw std::runtime_error("The PDF document has no cross-reference offset.");
    const qsizetype numberAt = start + qsizetype(qstrlen("startxref\n"));
    const qsizetype numberEnd = pdf.indexOf('\n', numberAt);
    // The table's own start has moved too. This number may change its length freely, as it stands
    // behind everything the table points to.
    pdf.replace(numberAt, numberEnd - numberAt, QByteArray::number(xref));
    return pdf;
}

void labelledRow(SlipCanvas& canvas, const QString& label, const QString& value)
{
    const Style style{8, false};
    canvas.row({{label, style, 0, labelColumn, Qt::AlignLeft},
                {value, style, labelColumn, canvas.width() - labelColumn, Qt::AlignRight}});
}

// Draws one copy from the cursor's position: title and number, the parties and date, the lines,
// the totals and the signature row. The caller must have started a fresh page.
void drawCopy(SlipCanvas& canvas, const IbtSlipDocument& document)
{
    const IbtRecord& record = document.record;
    const IbtSlipLabels& labels = document.labels;
    canvas.text(labels.ibtSlipTitle, {12, true}, Qt::AlignHCenter);
    canvas.gap(3);
    canvas.text(record.ibtNo, {11, true}, Qt::AlignHCenter);
    canvas.gap(8);
    labelledRow(canvas, labels.ibtFrom, record.branchFromName);
    labelledRow(canvas, labels.ibtTo, record.branchToName);
    labelledRow(canvas, labels.ibtShift, record.shiftNo);
    labelledRow(canvas, labels.date, IbtSlipPdfBuilder::dateText(record.date));
    if (!record.reference.isEmpty()) labelledRow(canvas, labels.reference, record.reference);
    canvas.divider();

    Decimal total;
    for (const IbtLine& line : record.lines) {
        // The printed total is added up from the lines here, while the line count further down is
        // taken from the record.
        total = total + line.quantity;
        canvas.text(QString::number(line.line) + QStringLiteral(". ") + line.description, {9, true}, Qt::AlignLeft);
        const Style small{8, false};
        const qreal half = canvas.width() / 2;
        canvas.row({{line.ean, small, 0, half, Qt::AlignLeft},
                    {labels.ibtQuantity + QLatin1Char(' ') + IbtSlipPdfBuilder::quantityText(line.quantity), small,
                     half, canvas.width() - half, Qt::AlignRight}});
        // Only tagged lines get this extra row, so lines differ in height.
        if (line.rfidTagId)
            canvas.text(labels.ibtRfid + QLatin1Char(' ') + QString::number(*line.rfidTagId), {7, false}, Qt::AlignLeft);
        canvas.gap(4);
    }
    canvas.divider();
    labelledRow(canvas, labels.lines, QString::number(record.lineCount));
    labelledRow(canvas, labels.totalQuantity, IbtSlipPdfBuilder::quantityText(total));
    // Room to sign above the last row; it may itself push that row onto the next page.
    canvas.gap(24);
    const Style sign{8, false};
    const QString blank = QStringLiteral(": __________");
    const qreal half = canvas.width() / 2;
    canvas.row({{labels.ibtSentBy + blank, sign, 0, half, Qt::AlignLeft},
                {labels.ibtReceivedBy + blank, sign, half, canvas.width() - half, Qt::AlignRight}});
}

} // namespace

PageFormat IbtSlipPdfBuilder::pageFormat()
{
    return PageFormat::roll(76, 297, 2);
}

QString IbtSlipPdfBuilder::fontFamily()
{
    // The fonts are registered once, on the first call. Both files must load, and the family name
    // is taken from the last one. A failure is kept as an empty name, so later calls throw without
    // loading again.
    static const QString family = [] {
        QString name;
        for (const char* asset : {":/assets/fonts/LiberationSans-Regular.ttf", ":/assets/fonts/LiberationSans-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(asset));
            const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            if (families.isEmpty()) return QString();
            name = families.front();
        }
        return name;
    }();
    if (family.isEmpty()) throw std::runtime_error("The transfer slip's typeface is not available.");
    return family;
}

QString IbtSlipPdfBuilder::quantityText(const Decimal& quantity)
{
    return QString::fromStdString(quantity.toString());
}

QString IbtSlipPdfBuilder::dateText(const QDateTime& date)
{
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

IbtSlipPdf IbtSlipPdfBuilder::render(const IbtSlipDocument& document, int copies)
{
    if (copies < 1)
        throw std::invalid_argument("copies must be at least 1, got " + std::to_string(copies));
    const PageFormat format = pageFormat();
    // The transfer number becomes the PDF's title.
    SlipCanvas canvas(format, document.record.ibtNo);
    for (int copy = 0; copy < copies; ++copy) {
        // The canvas already starts on a page, so only the second and later copies need a new one.
        if (copy > 0) canvas.newPage();
        drawCopy(canvas, document);
    }
    return IbtSlipPdf{withExactMediaBoxes(canvas.finish(), format.sizePoints()), format};
}

QCoro::Task<IbtSlipPdf> IbtSlipPdfBuilder::build(IbtSlipDocument document, int copies)
{
    // Renders without suspending, so the work is done on the calling thread.
    co_return render(document, copies);
}

} // namespace valtora
