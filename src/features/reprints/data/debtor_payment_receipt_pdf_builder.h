#pragma once

// The debtor payment receipt, rendered from a reprint job whose payload is the receipt record: on an
// A4 page (banner, cards, tables) or on the 76 mm roll, with "page X / N" in every footer.

#include "features/reprints/data/reprint_pdf.h"
#include "features/reprints/domain/debtor_payment_receipt.h"
#include "features/reprints/domain/reprints.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace valtora {

struct DebtorPaymentReceiptDocument {
    DebtorPaymentReceipt receipt;
    ReprintFormat format = ReprintFormat::a4;
    bool isCopy = false;
    ReprintLabels labels; // may be empty: a missing label prints its key
    // The receipt's payment number, else "DP-", the customer number, "-" and the posting time in
    // milliseconds since the epoch.
    QString number;
};

// Lays a receipt document out: the paper, the heading, the content and the footer.
class ReceiptRenderer {
public:
    explicit ReceiptRenderer(DebtorPaymentReceiptDocument document) : document_(std::move(document)) {}

    // The paper handed to the print job.
    PageFormat pageFormat() const;
    // Throws std::runtime_error when the typefaces are not available or the PDF cannot be written.
    QByteArray render() const;

private:
    DebtorPaymentReceiptDocument document_;
};

class DebtorPaymentReceiptPdfBuilder {
public:
    // Reads the job; every failure is ReprintException with invalidPayload.
    static DebtorPaymentReceiptDocument buildDocument(const ReprintJob& job, const ReprintLabels& labels);
    // buildDocument, then the PDF with its paper. Font and PDF writer failures pass unchanged.
    static QCoro::Task<ReprintPdf> build(ReprintJob job, ReprintLabels labels);
};

} // namespace valtora
