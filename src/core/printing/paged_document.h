#pragma once

// Lays out a document on pages of one format: a heading at the top and a footer at the bottom of
// every page, and between them content of whole blocks (text, rows of blocks, boxes, rules,
// Code 128 symbols) and tables whose rows run on over as many pages as they need, their header row
// repeated on every page the table continues on. The document is laid out in two passes, so the
// footer can say "page 2 of 3". All lengths are in points; text is set in the two company
// typefaces, embedded in the PDF.

#include "core/printing/page_format.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPaintDevice;
class QPainter;

namespace valtora {

struct PagedTextStyle {
    qreal pointSize = 8;
    bool bold = false; // bold text is set in the display typeface
    QColor colour = Qt::black;
};

// Measures and draws on the PDF page; lengths in points.
class PageCanvas {
public:
    PageCanvas(QPaintDevice* device, qreal scale) : device_(device), scale_(scale) {}
    qreal textHeight(const QString& text, const PagedTextStyle& style, qreal width) const;
    void drawText(const QString& text, const PagedTextStyle& style, const QRectF& rect, Qt::Alignment alignment);
    void fill(const QRectF& rect, const QColor& colour);
    void setPainter(QPainter* painter) { painter_ = painter; }

private:
    QRectF device(const QRectF& rect) const;

    QPaintDevice* device_;
    QPainter* painter_ = nullptr;
    qreal scale_;
};

// A piece of a page that is never split: it answers its height for a width and draws itself.
class PageBlock {
public:
    virtual ~PageBlock() = default;
    virtual qreal height(const PageCanvas& canvas, qreal width) const = 0;
    virtual void paint(PageCanvas& canvas, QPointF topLeft, qreal width) const = 0;
};
using PageBlockPtr = std::shared_ptr<const PageBlock>;

struct BoxStyle {
    QMarginsF padding;
    QColor fill;      // none when invalid
    qreal border = 0; // on all four sides
    QColor borderColour;
    qreal bottomRule = 0; // a rule along the bottom edge, inside the box
    QColor bottomRuleColour;
};

// One part of a row of blocks: a fixed width, or a share (`stretch`) of the width the fixed parts
// leave.
struct RowPart {
    PageBlockPtr block; // none: empty space
    qreal stretch = 1;
    qreal fixedWidth = -1;
};

namespace pageblocks {

// Text wrapped at word boundaries; "\n" breaks the line.
PageBlockPtr text(const QString& text, const PagedTextStyle& style, Qt::Alignment alignment = Qt::AlignLeft);
PageBlockPtr gap(qreal height);
PageBlockPtr rule(qreal thickness, const QColor& colour);
// Blocks one below the other.
PageBlockPtr column(QList<PageBlockPtr> blocks);
// Blocks side by side, aligned at the top or centred vertically.
PageBlockPtr row(QList<RowPart> parts, Qt::Alignment vertical = Qt::AlignTop);
PageBlockPtr box(PageBlockPtr content, const BoxStyle& style);
// The Code 128 symbol of `data`, centred, as black bars without text. Throws std::invalid_argument
// when the data cannot be encoded.
PageBlockPtr barcode(const QString& data, qreal width, qreal height);

} // namespace pageblocks

// A table that may run over several pages.
struct PagedTable {
    struct Column {
        QString title;
        qreal weight = 1; // relative width
        Qt::Alignment alignment = Qt::AlignLeft;
    };
    QList<Column> columns;
    QList<QStringList> rows;
    PagedTextStyle headerStyle;
    QColor headerFill;
    PagedTextStyle bodyStyle;
    QColor oddRowFill = Qt::white; // first, third, ... row
    QColor evenRowFill = Qt::white;
    qreal horizontalPadding = 5;
    qreal verticalPadding = 7;
    qreal grid = 0.5;
    QColor gridColour = Qt::black;
};

struct PagedDocumentInfo {
    QString title;
    QString author;
    QString subject;
    QString creator;
};

class PagedDocument {
public:
    // `paper` is the page; `margins` (points) the space the layout keeps clear on each side.
    PagedDocument(const PageFormat& paper, const QMarginsF& margins, PagedDocumentInfo info);

    void setHeading(PageBlockPtr heading);
    // The footer of page `page` (1-based) of `pageCount`; every page's footer is as high as the first.
    void setFooter(std::function<PageBlockPtr(int page, int pageCount)> footer);
    // A block of content; `keepWithNext` moves it to the next page with what follows it when the
    // two do not fit together (a title above a table, for one).
    void add(PageBlockPtr block, bool keepWithNext = false);
    void add(PagedTable table);

    // Lays the document out and answers the PDF. Throws std::runtime_error when the typefaces are
    // not available or the PDF cannot be written.
    QByteArray render() const;

private:
    struct Item {
        PageBlockPtr block;
        int table = -1; // the table of a header or body row
        int row = -1;   // -1: the table's header row
        bool keepWithNext = false;
    };

    PageFormat paper_;
    QMarginsF margins_;
    PagedDocumentInfo info_;
    PageBlockPtr heading_;
    std::function<PageBlockPtr(int, int)> footer_;
    QList<Item> items_;
    QList<PageBlockPtr> tableHeaders_;
};

} // namespace valtora
