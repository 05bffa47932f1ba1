#pragma once

// The transfer slip as PDF: one column of text on 76 x 297 mm roll pages, each copy starting on a
// page of its own. Quantities only; no price, cost or amount is printed. Used by the send workflow's
// printer and, on documents filled from a reprint payload, by the reprints.

#include "core/printing/page_format.h"
#include "features/ibt/domain/ibt_slip_document.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace valtora {

struct IbtSlipPdf {
    QByteArray bytes;
    PageFormat format; // the print job must be given it with the bytes
};

class IbtSlipPdfBuilder {
public:
    // 76 x 297 mm with a 2 mm left margin.
    static PageFormat pageFormat();

    // `copies` below 1 is std::invalid_argument naming "copies"; nothing is built.
    static QCoro::Task<IbtSlipPdf> build(IbtSlipDocument document, int copies = 1);
    // The same, at once.
    static IbtSlipPdf render(const IbtSlipDocument& document, int copies = 1);

    // A quantity in its shortest plain form: 1, 1.5, 0.125, -1.
    static QString quantityText(const Decimal& quantity);
    // The record's date in local time: 2024-03-05 14:07:09.000.
    static QString dateText(const QDateTime& date);

    // The family the slip is set in: Liberation Sans, embedded with the application, whose metrics
    // are those of the printers' standard Helvetica. Throws std::runtime_error when it cannot be loaded.
    static QString fontFamily();
};

} // namespace valtora
