#pragma once

// The reprint of a transfer slip: the payload read back into the transfer slip's document, which
// the transfer slip's own builder renders. A reprint carries quantities only: no costs, prices or
// totals, no branch ids, and it is never marked confirmed.

#include "features/ibt/domain/ibt_slip_document.h"
#include "features/reprints/domain/reprints.h"

#include <optional>

namespace valtora {

namespace ibt_reprint_pdf_builder {

// A folded object (keys lower-cased); anything else is invalidPayload.
ReprintPayload map(const ReprintPayload* value);
// None for an absent or null value, else the integer its text spells (invalidPayload otherwise).
std::optional<qint64> optionalInt(const ReprintPayload* value);
// The slip's twelve captions from the label map, each in English where the map has no entry.
IbtSlipLabels labels(const ReprintLabels& labels);

} // namespace ibt_reprint_pdf_builder

class IbtReprintPdfBuilder {
public:
    IbtReprintPdfBuilder() = delete;

    // The slip's document for a job of kind ibt; invalidPayload when it cannot be read.
    static IbtSlipDocument buildDocument(const ReprintJob& job, const ReprintLabels& labels);
};

} // namespace valtora
