#pragma once

// Writes a slip document as PDF: one flowing column of text, rules, images and a Code 128 symbol on
// pages of a fixed format, continued on further pages of the same format when it runs long. All
// lengths are in points; text is set in the two company typefaces, embedded in the PDF.

#include "core/printing/page_format.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <memory>

namespace valtora {

// Every printed document names the terminal as its author.
inline constexpr auto documentAuthor = "Valtora Point of Sale";

struct SlipTextStyle {
    qreal pointSize = 8;
    bool bold = false;
    qreal letterSpacing = 0; // points added after every character
};

class SlipDocumentWriter {
public:
    struct Cell {
        QString text;
        SlipTextStyle style;
        qreal x = 0; // from the left edge of the content
        qreal width = 0;
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    // Throws std::runtime_error when the embedded typefaces are not available.
    SlipDocumentWriter(const PageFormat& format, const QString& title);
    ~SlipDocumentWriter();
    SlipDocumentWriter(const SlipDocumentWriter&) = delete;
    SlipDocumentWriter& operator=(const SlipDocumentWriter&) = delete;

    // The width between the left and right margins.
    qreal width() const { return width_; }

    void gap(qreal points);
    // A horizontal line across the content.
    void rule(qreal thickness, const QColor& colour, qreal above, qreal below);
    // Text across the whole width, wrapped at word boundaries; explicit line breaks are kept.
    void text(const QString& text, const SlipTextStyle& style, Qt::Alignment alignment, qreal below = 0);
    // Cells side by side, each wrapped in its own column; the row is as high as its tallest cell.
    void row(const QList<Cell>& cells, qreal above = 0, qreal below = 0);
    // The image centred, scaled to fit the width and `height`, keeping its shape.
    void image(const QImage& image, qreal height);
    // The Code 128 symbol of `data`, centred, as black bars without text. Throws
    // std::invalid_argument when the data cannot be encoded.
    void barcode(const QString& data, qreal width, qreal height);

    // Ends the document and answers its bytes.
    QByteArray finish();

    // The typefaces of the printed documents (throws like the constructor).
    static QFont font(const SlipTextStyle& style);
    // font() as it is printed: with the spacing that keeps text searchable (see the source).
    static QFont printFont(const SlipTextStyle& style);

private:
    qreal toDevice(qreal points) const { return points * scale_; }
    QRectF deviceRect(qreal x, qreal y, qreal width, qreal height) const;
    qreal textHeight(const QString& text, const SlipTextStyle& style, qreal width, int flags) const;
    // Starts a new page when `height` more points do not fit below the cursor (unless the page is
    // still empty, where nothing can be gained by moving on).
    void makeRoom(qreal height);

    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    qreal scale_ = 1;  // device units per point
    qreal width_ = 0;  // points
    qreal height_ = 0; // points available on a page
    qreal cursor_ = 0; // points from the top of the content
    bool finished_ = false;
};

} // namespace valtora
