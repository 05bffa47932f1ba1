#pragma once

// The roll-paper receipt of a sale, and its gift receipt, as PDF.

#include "core/printing/page_format.h"
#include "features/sales/domain/receipts/receipt_document.h"

#include <QByteArray>
#include <QString>

namespace valtora {

class ReceiptPdfBuilder {
public:
    ReceiptPdfBuilder() = delete;

    // The PDF of one receipt (or gift receipt). Throws when the document typefaces are missing.
    static QByteArray build(const ReceiptDocument& document, bool gift = false);
    // The page the receipt is laid out on: 72 mm without margins for gift receipts, invoices and
    // debtor invoices, else 76 mm with a 2 mm left margin; as high as the estimate, within 150 to
    // 600 mm. Longer content continues on further pages of the same format.
    static PageFormat pageFormat(const ReceiptDocument& document, bool gift = false);
    // The height estimate in whole millimetres, before clamping.
    static int estimatedHeightMm(const ReceiptDocument& document, bool gift = false);
    // The PDF title: the document number, or "number - gift title".
    static QString title(const ReceiptDocument& document, bool gift = false);
};

} // namespace valtora
