#pragma once

// The payout slip and the shift-close slip as PDF, on the 76 mm slip roll with a 2 mm left margin.
// Stateless; the shift management prints with it, and reprints build the same slips from stored or
// downloaded data.

#include "core/printing/page_format.h"
#include "features/shift/domain/slips/shift_slip_documents.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace valtora {

struct ShiftSlipPdf {
    QByteArray bytes;
    PageFormat format;
};

class ShiftSlipPdfBuilder {
public:
    ShiftSlipPdfBuilder() = delete;

    // 76 x 150 mm. Throws ShiftSlipPrintingException when the typefaces are missing.
    static ShiftSlipPdf buildPayout(const PayoutSlipDocument& document);
    // 76 x 297 mm. Throws ShiftSlipPrintingException when the header's shift number or end time is
    // missing or blank, or when the typefaces are missing.
    static ShiftSlipPdf buildShiftClose(const ShiftCloseSlipDocument& document);

    static PageFormat payoutFormat();
    static PageFormat shiftCloseFormat();

    // The payload with every key, at every depth, lower-cased.
    static QJsonObject normalizedPayload(const QJsonObject& payload);

    // How the slips write values: as text (none is empty, text is trimmed); as an amount with two
    // decimals when it is a number or numeric text, else as text; as local "YYYY-MM-DD HH:MM" when
    // it is an ISO-8601 date-time, else as text.
    static QString valueText(const QJsonValue& value);
    static QString amountText(const QJsonValue& value);
    static QString dateTimeText(const QJsonValue& value);
    // The caption of an ERP tender name ("cash", "CREDIT NOTE", ...), or the name itself, trimmed.
    static QString tenderCaption(const QJsonValue& value, const ShiftSlipLabels& labels);
};

} // namespace valtora
