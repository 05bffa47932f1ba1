/*
 * Lays out blocks in points, from top to bottom, and prints them to a PDF held in memory. A block
 * answers its height for a given width and paints itself at a given position; composite blocks
 * pass both requests on to the blocks they contain. Rendering first measures without a painter and
 * assigns blocks to pages, then paints those pages. Positions in the second pass rest on heights
 * from the first, so measuring and painting must agree on font, width and wrapping. The finished
 * bytes are then patched in place and extended with document information.
 */
#include "core/printing/paged_document.h"

#include "core/printing/code128_symbol.h"
#include "core/printing/slip_document_writer.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace valtora {

namespace {

// Fine enough that text positions and bar widths keep their fractions of a point.
constexpr int deviceResolution = 1200;

// Measuring and drawing both take their font from here, so lines break at the same words in both.
// The colour is not part of the font; drawText sets it on the pen.
QFont printedFont(const PagedTextStyle& style)
{
    return SlipDocumentWriter::printFont(SlipTextStyle{style.pointSize, style.bold, 0});
}

// Shared by textHeight and drawText; a flag added to only one of them would make the measured
// height differ from the painted text.
constexpr int wrapFlags = Qt::TextWordWrap;

class TextBlock final : public PageBlock {
public:
    TextBlock(QString text, PagedTextStyle style, Qt::Alignment alignment)
        : text_(std::move(text)), style_(std::move(style)), alignment_(alignment)
    {
    }
    qreal height(const PageCanvas& canvas, qreal width) const override
    {
        return canvas.textHeight(text_, style_, width);
    }
    void paint(PageCanvas& canvas, QPointF topLeft, qreal width) const override
    {
        canvas.drawText(text_, style_, QRectF(topLeft, QSizeF(width, height(canvas, width))), alignment_);
    }

private:
    QString text_;
    PagedTextStyle style_;
    Qt::Alignment alignment_;
};

// Vertical space that paints nothing. PagedDocument::render recognises this type by its class and
// drops a gap that would open a page; a gap nested in a column or box is not seen there and keeps
// its height.
class GapBlock final : public PageBlock {
public:
    explicit GapBlock(qreal height) : height_(height) {}
    qreal height(const PageCanvas&, qreal) const override { return height_; }
    void paint(PageCanvas&, QPointF, qreal) const override {}

private:
    qreal height_;
};

// The thickness is the block's whole height, so a rule takes up layout space and the next block
// starts below it.
class RuleBlock final : public PageBlock {
public:
    RuleBlock(qreal thickness, QColor colour) : thickness_(thickness), colour_(std::move(colour)) {}
    qreal height(const PageCanvas&, qreal) const override { return thickness_; }
    void paint(PageCanvas& canvas, QPointF topLeft, qreal width) const override
    {
        canvas.fill(QRectF(topLeft, QSizeF(width, thickness_)), colour_);
    }

private:
    qreal thickness_;
    QColor colour_;
};

// Stacks blocks at the full width. Children of 10 and 15 points give a height of 25, with the
// second painted 10 below the top. The page layout sees the column as one item, so it is not split
// between pages. Entries must not be null.
class ColumnBlock final : public PageBlock {
public:
    explicit ColumnBlock(QList<PageBlockPtr> blocks) : blocks_(std::move(blocks)) {}
    qreal height(const PageCanvas& canvas, qreal width) const override
    {
        qreal total = 0;
        for (const PageBlockPtr& block : blocks_)
            total += block->height(canvas, width);
        return total;
    }
    void paint(PageCanvas& canvas, QPointF topLeft, qreal width) const override
    {
        for (const PageBlockPtr& block : blocks_) {
            block->paint(canvas, topLeft, width);
            topLeft.ry() += block->height(canvas, width);
        }
    }

private:
    QList<PageBlockPtr> blocks_;
};

class RowBlock final : public PageBlock {
public:
    RowBlock(QList<RowPart> parts, Qt::Alignment vertical) : parts_(std::move(parts)), vertical_(vertical) {}
    qreal height(const PageCanvas& canvas, qreal width) const override
    {
        const QList<qreal> widths = partWidths(width);
        qreal tallest = 0;
        for (qsizetype i = 0; i < parts_.size(); ++i) {
            // A part without a block adds no height but keeps its width, which makes it a
            // horizontal spacer.
            if (parts_[i].block) tallest = std::max(tallest, parts_[i].block->height(canvas, widths[i]));
        }
        return tallest;
    }
    void paint(PageCanvas& canvas, QPointF topLeft, qreal width) const override
    {
        const QList<qreal> widths = partWidths(width);
        const qreal rowHeight = height(canvas, width);
        qreal x = topLeft.x();
        for (qsizetype i = 0; i < parts_.size(); ++i) {
            if (parts_[i].block) {
                qreal y = topLeft.y();
                // Without the AlignVCenter flag a part stays at the row's top. With it, a part 10
                // high in a row 40 high starts 15 lower.
                if (vertical_ & Qt::AlignVCenter) y += (rowHeight - parts_[i].block->height(canvas, widths[i])) / 2;
                parts_[i].block->paint(canvas, QPointF(x, y), widths[i]);
            }
            x += widths[i];
        }
    }

private:
    // A fixedWidth of zero or more is taken as it is; a negative one marks a part that shares the
    // rest by its stretch. In a width of 300, one fixed part of 100 and stretches of 1 and 3 give
    // 100, 50 and 150.
    QList<qreal> partWidths(qreal width) const
    {
        qreal fixed = 0;
        qreal stretch = 0;
        for (const RowPart& part : parts_) {
            if (part.fixedWidth >= 0)
                fixed += part.fixedWidth;
            else
                stretch += part.stretch;
        }
        // Fixed parts wider than the row leave nothing to share; they keep their widths and run
        // past the right edge.
        const qreal free = std::max<qreal>(0, width - fixed);
        QList<qreal> widths;
        for (const RowPart& part : parts_) {
            widths << (part.fixedWidth >= 0 ? part.fixedWidth : stretch > 0 ? free * part.stretch / stretch : 0);
        }
        return widths;
    }

    QList<RowPart> parts_;
    Qt::Alignment vertical_;
};

// Surrounds one block, which must not be null, with padding and optional fill, bottom rule and
// border. The bottom rule adds to the height: content of 20 with padding 4 above and below and a
// rule of 1 gives 29. The border adds nothing, so the padding has to leave room for it.
class BoxBlock final : public PageBlock {
public:
    BoxBlock(PageBlockPtr content, BoxStyle style) : content_(std::move(content)), style_(std::move(style)) {}
    qreal height(const PageCanvas& canvas, qreal width) const override
    {
        return style_.padding.top() + content_->height(canvas, innerWidth(width)) + style_.padding.bottom() +
               style_.bottomRule;
    }
    void paint(PageCanvas& canvas, QPointF topLeft, qreal width) const override
    {
        const QRectF outer(topLeft, QSizeF(width, height(canvas, width)));
        if (style_.fill.isValid()) canvas.fill(outer, style_.fill);
        content_->paint(canvas, topLeft + QPointF(style_.padding.left(), style_.padding.top()), innerWidth(width));
        if (style_.bottomRule > 0) {
            canvas.fill(QRectF(outer.left(), outer.bottom() - style_.bottomRule, outer.width(), style_.bottomRule),
                        style_.bottomRuleColour);
        }
        // Four filled strips just inside the outer edge, painted last so that they cover the fill,
        // the content and the bottom rule where they meet.
        if (style_.border > 0) {
            const qreal b = style_.border;
            canvas.fill(QRectF(outer.left(), outer.top(), outer.width(), b), style_.borderColour);
            canvas.fill(QRectF(outer.left(), outer.bottom() - b, outer.width(), b), style_.borderColour);
            canvas.fill(QRectF(outer.left(), outer.top(), b, outer.height()), style_.borderColour);
            canvas.fill(QRectF(outer.right() - b, outer.top(), b, outer.height()), style_.borderColour);
        }
    }

private:
    qreal innerWidth(qreal width) const
    {
        return std::max<qreal>(0, width - style_.padding.left() - style_.padding.right());
    }

    PageBlockPtr content_;
    BoxStyle style_;
};

class BarcodeBlock final : public PageBlock {
public:
    BarcodeBlock(Code128Symbol symbol, qreal width, qreal height)
        : symbol_(std::move(symbol)), width_(width), height_(height)
    {
    }
    qreal height(const PageCanvas&, qreal) const override { return height_; }
    void paint(PageCanvas& canvas, QPointF topLeft, qreal width) const override
    {
        // Bars are stored in modules, so this one factor scales the symbol to exactly width_: 202
        // points over 101 modules makes each module 2 points wide.
        const qreal module = width_ / symbol_.widthModules;
        // Centres the symbol in the width on offer: 200 points within 300 starts 50 in. A symbol
        // wider than that sticks out equally on both sides.
        const qreal left = topLeft.x() + (width - width_) / 2;
        for (const Code128Symbol::Bar& bar : symbol_.bars) {
            canvas.fill(QRectF(left + bar.left * module, topLeft.y(), bar.width * module, height_), Qt::black);
        }
    }

private:
    Code128Symbol symbol_;
    qreal width_;
    qreal height_;
};

// One row of a table, with its grid: every row draws its whole outline, so a row that opens a page
// or closes one is closed on every side.
class TableRowBlock final : public PageBlock {
public:
    TableRowBlock(QStringList cells, QList<PagedTable::Column> columns, PagedTextStyle style, QColor fill, qreal padH,
                  qreal padV, qreal grid, QColor gridColour)
        : cells_(std::move(cells)), columns_(std::move(columns)), style_(std::move(style)), fill_(std::move(fill)),
          padH_(padH), padV_(padV), grid_(grid), gridColour_(std::move(gridColour))
    {
    }
    qreal height(const PageCanvas& canvas, qreal width) const override
    {
        const QList<qreal> widths = columnWidths(width);
        qreal tallest = 0;
        for (qsizetype i = 0; i < columns_.size(); ++i) {
            // Keeps the wrapping width positive when the padding uses up a narrow column; paint
            // applies the same minimum, so both wrap alike.
            const qreal inner = std::max<qreal>(1, widths[i] - 2 * padH_);
            // The columns decide the cell count: a missing cell reads as empty text, which still
            // measures one line, and surplus cells are ignored.
            tallest = std::max(tallest, canvas.textHeight(cells_.value(i), style_, inner));
        }
        return tallest + 2 * padV_;
    }
    void paint(PageCanvas& canvas, QPointF topLeft, qreal width) const override
    {
        const QList<qreal> widths = columnWidths(width);
        const qreal rowHeight = height(canvas, width);
        // The fill comes before text and grid. It also covers the lower half of the line drawn by
        // the row above, which this row's own top line then paints again.
        if (fill_.isValid()) canvas.fill(QRectF(topLeft, QSizeF(width, rowHeight)), fill_);
        qreal x = topLeft.x();
        for (qsizetype i = 0; i < columns_.size(); ++i) {
            const QRectF cell(x + padH_, topLeft.y() + padV_, std::max<qreal>(1, widths[i] - 2 * padH_),
                              rowHeight - 2 * padV_);
            canvas.drawText(cells_.value(i), style_, cell, columns_[i].alignment);
            x += widths[i];
        }
        if (grid_ <= 0) return;
        // Lines are centred on the cell edges and add nothing to the height; a grid of 1 reaches
        // 0.5 beyond the row. The bottom line of one row and the top line of the next therefore
        // fall on the same strip instead of doubling.
        const qreal half = grid_ / 2;
        canvas.fill(QRectF(topLeft.x(), topLeft.y() - half, width, grid_), gridColour_);
        canvas.fill(QRectF(topLeft.x(), topLeft.y() + rowHeight - half, width, grid_), gridColour_);
        x = topLeft.x();
        // Runs one step past the last column to draw the closing line on the right.
        for (qsizetype i = 0; i <= columns_.size(); ++i) {
            canvas.fill(QRectF(x - half, topLeft.y(), grid_, rowHeight), gridColour_);
            if (i < columns_.size()) x += widths[i];
        }
    }

private:
    // Weights are relative and need no particular sum: weights 1, 2 and 1 split a width of 400
    // into 100, 200 and 100. A total of zero gives zero widths rather than a division by zero.
    QList<qreal> columnWidths(qreal width) const
    {
        qreal total = 0;
        for (const PagedTable::Column& column : columns_)
            total += column.weight;
        QList<qreal> widths;
        for (const PagedTable::Column& column : columns_)
            widths << (total > 0 ? width * column.weight / total : 0);
        return widths;
    }

    QStringList cells_;
    QList<PagedTable::Column> columns_;
    PagedTextStyle style_;
    QColor fill_;
    qreal padH_;
    qreal padV_;
    qreal grid_;
    QColor gridColour_;
};

// The PDF's document information (title, author, subject, creator) as an incremental update: a new
// information dictionary and a cross-reference section that points back to the writer's own, so no
// offset the writer wrote moves. QPdfWriter itself only knows a title and a creator.
QByteArray pdfText(const QString& text)
{
    // A PDF hex string in UTF-16, opened by its byte order mark. Each code unit becomes four
    // digits, so "A" gives 0041, and brackets or backslashes in the text need no escaping. A
    // character beyond 16 bits comes out as its two surrogates.
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// QPdfWriter writes the page's size rounded to whole points ("595.000000"); the paper is asked for in
// millimetres, so every media box is rewritten with the exact size, padded to the same length so that
// no offset moves.
void exactMediaBoxes(QByteArray& pdf, const QSizeF& points)
{
    const QByteArray prefix = "/MediaBox [0 0 ";
    for (qsizetype at = pdf.indexOf(prefix); at >= 0; at = pdf.indexOf(prefix, at + 1)) {
        const qsizetype start = at + prefix.size();
        const qsizetype end = pdf.indexOf(']', start);
        if (end < 0) return;
        const QByteArray written = pdf.mid(start, end - start);
        const QByteArray exact =
            QByteArray::number(points.width(), 'f', 6) + ' ' + QByteArray::number(points.height(), 'f', 6);
        // A longer number would shift the bytes behind it and break the cross-reference offsets,
        // so such a box keeps its rounded size.
        if (exact.size() > written.size()) continue;
        // The padding goes on the left, where PDF reads the extra spaces as plain white space
        // inside the array.
        pdf.replace(start, written.size(), exact.rightJustified(written.size(), ' '));
    }
}

QByteArray withDocumentInfo(QByteArray pdf, const PagedDocumentInfo& info)
{
    // The last occurrences belong to the cross-reference section in force, which the appended one
    // has to follow.
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (startAt < 0 || trailerAt < 0) throw std::runtime_error("The PDF document could not be written.");
    // Skips the nine letters of the keyword and takes the first line after it, the offset that
    // /Prev will carry.
    const QByteArray previous = pdf.mid(startAt + 9).trimmed().split('\n').value(0).trimmed();
    const QByteArray trailer = pdf.mid(trailerAt, startAt - trailerAt);
    const QString trailerText = QString::fromLatin1(trailer);
    const QRegularExpressionMatch rootMatch =
        QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailerText);
    const QRegularExpressionMatch sizeMatch = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailerText);
    const QByteArray root = rootMatch.hasMatch() ? rootMatch.captured(1).toLatin1() : QByteArray();
    // /Size is one above the highest object number in use, so it serves as the number of the new
    // object: with /Size 12 the dictionary becomes object 12 and the new trailer says 13.
    const int size = sizeMatch.hasMatch() ? sizeMatch.captured(1).toInt() : 0;
    if (root.isEmpty() || size <= 0) throw std::runtime_error("The PDF document could not be written.");

    if (!pdf.endsWith('\n')) pdf += '\n';
    // Taken after the newline is added and before the object is appended, since the
    // cross-reference entry must hold the exact byte where the object begins.
    const qsizetype objectAt = pdf.size();
    pdf += QByteArray::number(size) + " 0 obj\n<<\n/Title " + pdfText(info.title) + "\n/Author " +
           pdfText(info.author) + "\n/Subject " + pdfText(info.subject) + "\n/Creator " + pdfText(info.creator) +
           "\n/Producer " + pdfText(info.creator) + "\n>>\nendobj\n";
    const qsizetype xrefAt = pdf.size();
    // A cross-reference entry is exactly 20 bytes: a ten-digit offset, the generation, the letter
    // n and a two-byte line end. The space before the newline is part of that and must stay.
    pdf += "xref\n" + QByteArray::number(size) + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') +
           " 00000 n \ntrailer\n<<\n/Size " + QByteArray::number(size + 1) + "\n/Root " + root + "\n/Info " +
           QByteArray::number(size) + " 0 R\n/Prev " + previous + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) +
           "\n%%EOF\n";
    return pdf;
}

} // namespace

// Measures in device units with the writer's resolution and returns points. The result is at least
// one line high, also for empty text, so blank table cells and lines keep their space.
qreal PageCanvas::textHeight(const QString& text, const PagedTextStyle& style, qreal width) const
{
    const QFontMetricsF metrics(printedFont(style), device_);
    if (text.isEmpty()) return metrics.height() / scale_;
    // The huge height leaves only the width to limit the text, so the bounds grow with the number
    // of wrapped lines.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width * scale_, 1e9), wrapFlags, text);
    return std::max(bounds.height(), metrics.height()) / scale_;
}

void PageCanvas::drawText(const QString& text, const PagedTextStyle& style, const QRectF& rect, Qt::Alignment alignment)
{
    // Without a painter the canvas only measures, and drawing calls have no effect.
    if (painter_ == nullptr || text.isEmpty()) return;
    painter_->setFont(printedFont(style));
    painter_->setPen(style.colour);
    painter_->drawText(device(rect), wrapFlags | int(alignment), text);
}

void PageCanvas::fill(const QRectF& rect, const QColor& colour)
{
    if (painter_ != nullptr) painter_->fillRect(device(rect), colour);
}

// Turns points into device units; at 1200 dots per inch the scale is about 16.67, so 72 points
// become 1200 units.
QRectF PageCanvas::device(const QRectF& rect) const
{
    return QRectF(rect.x() * scale_, rect.y() * scale_, rect.width() * scale_, rect.height() * scale_);
}

namespace pageblocks {

PageBlockPtr text(const QString& text, const PagedTextStyle& style, Qt::Alignment alignment)
{
    return std::make_shared<TextBlock>(text, style, alignment);
}

PageBlockPtr gap(qreal height)
{
    return std::make_shared<GapBlock>(height);
}

PageBlockPtr rule(qreal thickness, const QColor& colour)
{
    return std::make_shared<RuleBlock>(thickness, colour);
}

PageBlockPtr column(QList<PageBlockPtr> blocks)
{
    return std::make_shared<ColumnBlock>(std::move(blocks));
}

PageBlockPtr row(QList<RowPart> parts, Qt::Alignment vertical)
{
    return std::make_shared<RowBlock>(std::move(parts), vertical);
}

PageBlockPtr box(PageBlockPtr content, const BoxStyle& style)
{
    return std::make_shared<BoxBlock>(std::move(content), style);
}

// Encoding happens here, so text that cannot be encoded throws std::invalid_argument while the
// document is being built, not during render.
PageBlockPtr barcode(const QString& data, qreal width, qreal height)
{
    return std::make_shared<BarcodeBlock>(Code128Symbol::encode(data), width, height);
}

} // namespace pageblocks

PagedDocument::PagedDocument(const PageFormat& paper, const QMarginsF& margins, PagedDocumentInfo info)
    : paper_(paper), margins_(margins), info_(std::move(info))
{
}

void PagedDocument::setHeading(PageBlockPtr heading)
{
    heading_ = std::move(heading);
}

// The function receives the page number, counted from 1, and the page count. Render also calls it
// with 1 and 1 just to measure, so its block must be non-null and equally high for every page.
void PagedDocument::setFooter(std::function<PageBlockPtr(int, int)> footer)
{
    footer_ = std::move(footer);
}

void PagedDocument::add(PageBlockPtr block, bool keepWithNext)
{
    // The two -1 values mark an item that belongs to no table, so no header row is repeated for
    // it.
    items_.append(Item{std::move(block), -1, -1, keepWithNext});
}

// Breaks the table into one item per row, so that pages can change between rows but not inside
// one. Each item carries the table's index in tableHeaders_, through which render finds the header
// to repeat.
void PagedDocument::add(PagedTable table)
{
    const int index = int(tableHeaders_.size());
    QStringList titles;
    for (const PagedTable::Column& column : table.columns)
        titles << column.title;
    PageBlockPtr header =
        std::make_shared<TableRowBlock>(titles, table.columns, table.headerStyle, table.headerFill,
                                        table.horizontalPadding, table.verticalPadding, table.grid, table.gridColour);
    tableHeaders_.append(header);
    // Row -1 marks the header itself, which must not get another header above it. It is kept with
    // the next item so that it does not end a page without its first row.
    items_.append(Item{header, index, -1, true});
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        // Rows count from 1 for the fills, so index 0 is an odd row.
        const QColor fill = i % 2 == 0 ? table.oddRowFill : table.evenRowFill;
        items_.append(Item{std::make_shared<TableRowBlock>(table.rows[i], table.columns, table.bodyStyle, fill,
                                                           table.horizontalPadding, table.verticalPadding, table.grid,
                                                           table.gridColour),
                           index, int(i), false});
    }
}

QByteArray PagedDocument::render() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Set before anything is measured, because font metrics depend on the device's resolution and
    // must match the scale below.
    writer.setResolution(deviceResolution);
    writer.setTitle(info_.title);
    writer.setCreator(info_.creator);
    // The writer gets no margins, which puts the painter's origin at the paper's corner; margins_
    // is added by hand to each position below.
    writer.setPageLayout(PageFormat{paper_.widthMm, paper_.heightMm, 0, 0, 0, 0}.pageLayout());
    const qreal scale = deviceResolution / 72.0;
    PageCanvas canvas(&writer, scale);

    const QSizeF page = paper_.sizePoints();
    const qreal width = page.width() - margins_.left() - margins_.right();
    const qreal headingHeight = heading_ ? heading_->height(canvas, width) : 0;
    const qreal footerHeight = footer_ ? footer_(1, 1)->height(canvas, width) : 0;
    // What is left for blocks on each page: 842 points with margins of 40, a heading of 60 and a
    // footer of 20 leave 682.
    const qreal available = page.height() - margins_.top() - margins_.bottom() - headingHeight - footerHeight;

    // First pass: which blocks go on which page, and where.
    struct Placed {
        PageBlockPtr block;
        qreal y = 0;
    };
    // Starts with one empty page, so a document without items still prints its heading and footer.
    QList<QList<Placed>> pages{{}};
    qreal y = 0;
    QList<qreal> heights;
    for (const Item& item : items_)
        heights << item.block->height(canvas, width);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        // Spacing only separates blocks, so a gap at the top of a page is dropped and content
        // starts level on each page.
        const bool isGap = dynamic_cast<const GapBlock*>(item.block.get()) != nullptr;
        if (isGap && y == 0) continue;
        qreal needed = heights[i];
        // Adds up the whole chain of kept items. Heights of 20, 15 and 30, the first two kept with
        // the next, need 65 together, so at 650 of 700 the chain moves to a new page as one.
        for (qsizetype next = i; next + 1 < items_.size() && items_[next].keepWithNext; ++next) {
            needed += heights[next + 1];
        }
        // The test for y > 0 leaves a block taller than a page at the top of the current one
        // instead of opening another page before it.
        if (y > 0 && y + needed > available) {
            pages.append(QList<Placed>{});
            y = 0;
            // The page break already does the gap's work of separating its neighbours.
            if (isGap) continue;
            // A table continued from the page before opens with its header row again.
            if (item.table >= 0 && item.row >= 0) {
                const PageBlockPtr& header = tableHeaders_[item.table];
                pages.last().append(Placed{header, y});
                y += header->height(canvas, width);
            }
        }
        // y is relative to the area below the heading; the second pass adds the margin and the
        // heading height.
        pages.last().append(Placed{item.block, y});
        y += heights[i];
    }

    // Second pass: every page with its heading, its blocks and its footer, which knows the page count.
    QPainter painter;
    if (!painter.begin(&writer)) throw std::runtime_error("The PDF document could not be started.");
    painter.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPainter(&painter);
    const int pageCount = int(pages.size());
    for (int p = 0; p < pageCount; ++p) {
        // The writer opens with its first page, so only later pages are requested.
        if (p > 0) writer.newPage();
        if (heading_) heading_->paint(canvas, QPointF(margins_.left(), margins_.top()), width);
        const qreal top = margins_.top() + headingHeight;
        for (const Placed& placed : pages[p])
            placed.block->paint(canvas, QPointF(margins_.left(), top + placed.y), width);
        if (footer_) {
            // Anchored to the bottom margin by the height measured earlier, wherever the blocks
            // above end.
            footer_(p + 1, pageCount)
                ->paint(canvas, QPointF(margins_.left(), page.height() - margins_.bottom() - footerHeight), width);
        }
    }
    canvas.setPainter(nullptr);
    // Ending the painter makes the writer finish the file; the trailer that withDocumentInfo
    // searches for exists only after this.
    if (!painter.end()) throw std::runtime_error("The PDF document could not be written.");
    buffer.close();
    // Runs while the file is still as the writer laid it out; its same-length edits keep the
    // offsets valid that the appended section refers back to.
    exactMediaBoxes(bytes, page);
    return withDocumentInfo(bytes, info_);
}

} // namespace valtora
