#pragma once

// The slip of a card refund a release paid out ("CARD REFUND PAID OUT"), on the 76 mm roll: what it
// was given for (the invoice or the lay-by), the amount, the card terminal's whole transaction id,
// the command, the supervisor and the reason, with the terminal, shift, cashier and time.

#include "core/printing/page_format.h"
#include "features/reprints/data/reprint_pdf.h"
#include "features/reprints/domain/reprints.h"

#include <QCoro/QCoroTask>

namespace valtora {

class PaidOutCardRefundPdfBuilder {
public:
    PaidOutCardRefundPdfBuilder() = delete;

    // 76 x 150 mm, continued on a further page when the texts run long.
    static PageFormat pageFormat();
    // Fails with ReprintException: invalidPayload for a job of another kind, without its transaction
    // id, its document number or an amount, or with a date that cannot be read.
    static QCoro::Task<ReprintPdf> build(ReprintJob job, ReprintLabels labels);
};

} // namespace valtora
