#pragma once

// The payment slip of a debtor or lay-by payment, rendered from the ERP's slip payload on the 76 mm
// roll, as high as its content asks (150 to 600 mm).

#include "features/reprints/data/reprint_pdf.h"
#include "features/reprints/domain/reprints.h"

#include <QCoro/QCoroTask>

namespace valtora {

// A slip job checked for printing: its payload and header with lower-cased keys, and its number.
struct PaymentSlip {
    ReprintJob job;
    nlohmann::ordered_json payload;
    nlohmann::ordered_json header;
    QString number; // never empty

    // Checks the job; every failure is ReprintException with invalidPayload.
    static PaymentSlip fromJob(const ReprintJob& job);
    bool isDebtorSlip() const { return job.kind == ReprintKind::debtorPayment; }
};

class PaymentRenderer {
public:
    // Reads every printed value; a date that cannot be read fails with invalidPayload.
    PaymentRenderer(PaymentSlip slip, ReprintLabels labels);

    // The roll, as high as the content: 150 to 600 mm.
    PageFormat pageFormat() const;
    // Throws std::runtime_error when the typefaces are not available or the PDF cannot be written.
    QByteArray render() const;

private:
    struct Row {
        QString label;
        QString value;
    };

    PaymentSlip slip_;
    ReprintLabels labels_;
    QList<Row> headerRows_; // header, date and cashier rows
    QList<Row> customerRows_;
};

class PaymentReprintPdfBuilder {
public:
    // Fails with ReprintException: invalidPayload for a payload it cannot print.
    static QCoro::Task<ReprintPdf> build(ReprintJob job, ReprintLabels labels);
};

} // namespace valtora
