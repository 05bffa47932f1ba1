#pragma once

// The elements receipts and credit-note slips are made of, with their sizes in points.

#include "core/printing/page_format.h"
#include "core/printing/slip_document_writer.h"
#include "money/domain/terminal_sales_configuration.h"

#include <QString>

namespace valtora {

class ReceiptLayout {
public:
    ReceiptLayout(const PageFormat& format, const QString& title);

    qreal width() const { return writer_.width(); }
    SlipDocumentWriter& writer() { return writer_; }

    // The branch logo, centred and fitted into 80 pt of height, when it is an image; otherwise the
    // branch name centred in 14 pt bold followed by `gapAfterName`. Answers whether the logo printed.
    bool brandHeading(const TerminalSalesConfiguration& configuration, qreal gapAfterName);
    void centred(const QString& text, qreal pointSize, bool bold, qreal letterSpacing = 0, qreal below = 0);
    // A 0.6 pt grey line with 6 pt above and below.
    void rule();
    // The label upper-cased, 7 pt bold, spaced out, 3 pt below.
    void sectionLabel(const QString& label);
    // The label with a colon in a 72 pt column, an 8 pt gap, the value in a 105 pt column; 7.5 pt.
    void pair(const QString& label, const QString& value);
    // The label and the value right-aligned in two 70 pt columns at the right edge; 7.5 pt, or 11 pt
    // bold when emphasised.
    void amountPair(const QString& label, const QString& value, bool emphasised = false);
    // The Code 128 symbol of the number, centred, 180 x 34 pt; nothing for an empty number.
    void barcode(const QString& number);
    // Centred text whose carriage returns (with or without a line feed) become line breaks.
    void footer(const QString& text, qreal pointSize, qreal below);
    void gap(qreal points) { writer_.gap(points); }

    QByteArray finish() { return writer_.finish(); }

private:
    SlipDocumentWriter writer_;
};

} // namespace valtora
