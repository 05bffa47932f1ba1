#pragma once

// Reprints of the shift-close and payout slips, rendered by the shift slips' own builder from the
// stored or downloaded slip payload.

#include "features/reprints/data/reprint_pdf.h"
#include "features/reprints/domain/reprints.h"
#include "features/shift/domain/slips/shift_slip_documents.h"

namespace valtora {

namespace shift_reprint_pdf_builder {

// A folded object (keys lower-cased); anything else is an empty object, which then fails the
// number checks.
ReprintPayload map(const ReprintPayload* value);
// The payout slip's document from a folded header; invalidPayload when it cannot be read.
PayoutSlipDocument payout(const ReprintPayload& header, const ShiftSlipLabels& labels);
// The slip captions over the whole label map.
ShiftSlipLabels labels(const ReprintLabels& labels);

} // namespace shift_reprint_pdf_builder

class ShiftReprintPdfBuilder {
public:
    ShiftReprintPdfBuilder() = delete;

    // Jobs of kind shiftClose or payout; every rejection is invalidPayload, before rendering.
    static QCoro::Task<ReprintPdf> build(ReprintJob job, ReprintLabels labels);
};

} // namespace valtora
