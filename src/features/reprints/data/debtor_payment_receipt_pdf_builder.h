#pragma once

// The debtor payment receipt, rendered from a reprint job whose payload is the receipt record.

#include "features/reprints/data/reprint_pdf.h"
#include "features/reprints/domain/reprints.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace valtora {

struct DebtorPaymentReceiptDocument {
    // The receipt's payment number, else "DP-", the customer number, "-" and the posting time in
    // milliseconds since the epoch.
    QString number;
};

class DebtorPaymentReceiptPdfBuilder {
public:
    // Reads the job; every failure is ReprintException with invalidPayload.
    static DebtorPaymentReceiptDocument buildDocument(const ReprintJob& job, const ReprintLabels& labels);
    static QCoro::Task<ReprintPdf> build(ReprintJob job, ReprintLabels labels);
};

} // namespace valtora
