#pragma once

// The printer of reprints and of the payment receipts: checks every job against the shape of the
// ERP's slip payloads, renders each with the first-print document of its kind, then sends each copy
// as a print job of its own, to the slip printer or, for an A4 debtor receipt, through the system
// print dialog.

#include "core/printing/print_service.h"
#include "core/printing/slip_print_job.h"
#include "features/reprints/data/reprint_pdf.h"
#include "features/reprints/domain/reprints.h"

#include <QList>
#include <QString>

#include <memory>

namespace valtora {

// Opens the system print dialog for the PDF, named `request.name` and laid out on `request.format`
// (the document's page, not the printer's paper settings). Answers true when it printed, false when
// the dialog was cancelled. `configuredPrinter` is ignored: it is there so that the reprint printer
// calls this and nativeReceiptPrintJob alike.
QCoro::Task<bool> nativeA4DebtorReceiptPrintJob(std::shared_ptr<PrintService> service, SlipPrintRequest request);

// The readers of the checks. Keys are compared after lower-casing; a failure is invalidPayload.
namespace native_pdf_reprint_printer {

// A map with every key lower-cased and the values unchanged; anything else (absent and null
// included) is invalid. A key that appears twice in different letter cases keeps its first value.
ReprintPayload map(const ReprintPayload* value);
// Absent or null: no rows; a list: its elements, each folded; anything else is invalid.
QList<ReprintPayload> rows(const ReprintPayload* value);
// A finite number, given as a JSON number or as text that reads as one.
double number(const ReprintPayload* value);
[[noreturn]] void invalid();
// The entry of a folded map under a lower-case key, or null when there is none.
const ReprintPayload* entry(const ReprintPayload& folded, const char* key);

} // namespace native_pdf_reprint_printer

// One job, checked. Made for every job before anything is rendered.
class ServerSlip {
public:
    // Checks the job; fails with ReprintException (invalidPayload, or whatever the debtor receipt
    // document raises for a receipt record it cannot read).
    static ServerSlip make(const ReprintJob& job);
    // The "lines" rows: at least one, each with a description or an EAN and a finite quantity; when
    // priced also a finite "price" and "linetotalat".
    static void validateLines(const ReprintPayload& payload, bool priced);

    const ReprintJob& job() const { return job_; }
    const ReprintPayload& payload() const { return payload_; }
    const ReprintPayload& header() const { return header_; }
    const QString& number() const { return number_; }
    bool isCanonicalDebtorReceipt() const { return isCanonicalDebtorReceipt_; }

private:
    ServerSlip() = default;

    ReprintJob job_;
    ReprintPayload payload_ = ReprintPayload::object();
    ReprintPayload header_ = ReprintPayload::object();
    QString number_;
    bool isCanonicalDebtorReceipt_ = false;
};

class NativePdfReprintPrinter final : public ReprintSlipPrinter {
public:
    // Prints through the platform's printing service: slips with nativeReceiptPrintJob, A4 debtor
    // receipts with nativeA4DebtorReceiptPrintJob.
    explicit NativePdfReprintPrinter(std::shared_ptr<PrintService> service);
    // Prints through the two given print jobs (a test's, or another route).
    NativePdfReprintPrinter(SlipPrintJob slipJob, SlipPrintJob a4Job);

    QCoro::Task<void> printJobs(QList<ReprintJob> jobs, ReprintLabels labels,
                                std::optional<QString> printerName) override;

    // The rendered document of one checked job.
    static QCoro::Task<ReprintPdf> render(ServerSlip slip, ReprintLabels labels);

private:
    SlipPrintJob slipJob_;
    SlipPrintJob a4Job_;
};

} // namespace valtora
