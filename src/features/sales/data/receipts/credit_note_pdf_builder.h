#pragma once

// The balance slip of a credit note as PDF: one 76 x 150 mm page with a 2 mm left margin.

#include "core/printing/page_format.h"
#include "features/sales/domain/receipts/receipt_document.h"

#include <QByteArray>

namespace valtora {

class CreditNotePdfBuilder {
public:
    CreditNotePdfBuilder() = delete;

    static PageFormat pageFormat();
    // Throws when the document typefaces are missing.
    static QByteArray build(const CreditNotePrintDocument& document);
};

} // namespace valtora
