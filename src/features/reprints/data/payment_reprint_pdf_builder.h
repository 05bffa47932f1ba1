#pragma once

// The payment slip of a debtor or lay-by payment, rendered from the ERP's slip payload.

#include "features/reprints/data/reprint_pdf.h"
#include "features/reprints/domain/reprints.h"

#include <QCoro/QCoroTask>

namespace valtora {

class PaymentReprintPdfBuilder {
public:
    // Fails with ReprintException: invalidPayload for a payload it cannot print.
    static QCoro::Task<ReprintPdf> build(ReprintJob job, ReprintLabels labels);
};

} // namespace valtora
