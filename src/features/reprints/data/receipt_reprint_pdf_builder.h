#pragma once

// The reprint of a sale invoice or its gift note: the slip payload (the ERP's, or the same shape
// rebuilt from the operational database) read back into the sale receipt's document, so that the
// sale screen's receipt builder prints it as it printed the first time, with the VAT, discount and
// line totals stored with the invoice rather than worked out again.

#include "features/reprints/data/reprint_pdf.h"
#include "features/reprints/domain/reprints.h"
#include "features/sales/domain/receipts/receipt_document.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace valtora {

// The readers of the invoice payload. A failure is ReprintException with invalidPayload.
namespace receipt_reprint_pdf_builder {

// Exact decimal from the value's text; absent, null or not a number is invalid.
Decimal decimal(const ReprintPayload* value);
// None for an absent or null value, else as decimal().
std::optional<Decimal> optionalDecimal(const ReprintPayload* value);
// The integer the text spells; 0 when it spells none ("5.0" included).
qint64 integer(const ReprintPayload* value);
// "true" or "1" is true, "false" or "0" is false (any letter case); anything else is unknown.
std::optional<bool> boolean(const ReprintPayload* value);
// A masked name "H1|x|y" prints as "X***"; any other "H1|" text as nothing; other text as it is.
QString customerName(const ReprintPayload* value);
// Nothing for a masked "H1|" text, else the text.
QString passengerName(const ReprintPayload* value);
// The branch logo: binary bytes, or Base64 (also as a data URI); none when absent, empty or not
// Base64.
std::optional<QByteArray> logo(const ReprintPayload* value);
// A folded object (keys lower-cased); anything else is invalid.
ReprintPayload map(const ReprintPayload* value);
// Absent: no rows; a list of objects: each folded; anything else is invalid.
QList<ReprintPayload> rows(const ReprintPayload* value);
// The sum of the lines' "linediscount"; none when any line has none.
std::optional<Decimal> storedDiscount(const QList<ReprintPayload>& lines);

} // namespace receipt_reprint_pdf_builder

class ReceiptReprintPdfBuilder {
public:
    ReceiptReprintPdfBuilder() = delete;

    // The receipt (gift receipt for a gift invoice) and its roll page.
    static QCoro::Task<ReprintPdf> build(ReprintJob job, ReprintLabels labels);
    // The sale receipt's document read from the job; invalidPayload when it cannot be read.
    static ReceiptDocument receiptDocument(const ReprintJob& job, const ReprintLabels& labels);
};

} // namespace valtora
