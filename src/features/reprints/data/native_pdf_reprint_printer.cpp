/*
 * Checks reprint jobs, renders each to a PDF and sends the copies one by one to a print function.
 * ServerSlip::make is the gate: it validates a job, settles the number it prints under and notes
 * whether a debtor payment is a bare receipt record or a slip with a header. That note and the
 * kind decide which builder renders the document. The job's format decides which of the two print
 * functions, for A4 or for the roll, receives it.
 */
#include "features/reprints/data/native_pdf_reprint_printer.h"

#include "features/ibt/data/ibt_slip_pdf_builder.h"
#include "features/reprints/data/debtor_payment_receipt_pdf_builder.h"
#include "features/reprints/data/ibt_reprint_pdf_builder.h"
#include "features/reprints/data/paid_out_card_refund_pdf_builder.h"
#include "features/reprints/data/payment_reprint_pdf_builder.h"
#include "features/reprints/data/receipt_reprint_pdf_builder.h"
#include "features/reprints/data/reprint_payload_keys.h"
#include "features/reprints/data/shift_reprint_pdf_builder.h"

#include <QLoggingCategory>

#include <cmath>
#include <utility>

namespace valtora {

namespace {
Q_LOGGING_CATEGORY(reprintPrinting, "valtora_pos.reprints")
} // namespace

// The printer named in the request is not passed on, as the choice is left to the dialog. Both
// arguments are taken by value, so they live in the coroutine until the dialog is done.
QCoro::Task<bool> nativeA4DebtorReceiptPrintJob(std::shared_ptr<PrintService> service, SlipPrintRequest request)
{
    co_return co_await service->printWithDialog(std::move(request.bytes), std::move(request.name), request.format);
}

namespace native_pdf_reprint_printer {

void invalid()
{
    reprint_payload::invalid();
}

ReprintPayload map(const ReprintPayload* value)
{
    return reprint_payload::map(value);
}

QList<ReprintPayload> rows(const ReprintPayload* value)
{
    return reprint_payload::rows(value);
}

// Accepts a JSON number or a text that spells one: "12.50" reads as 12.5, while "12,50" is
// refused. An absent value is refused too, so a caller never gets zero for a missing figure.
double number(const ReprintPayload* value)
{
    if (value == nullptr) invalid();
    double read = 0;
    if (value->is_number()) {
        read = value->get<double>();
    } else {
        bool ok = false;
        read = reprint_payload::text(value).toDouble(&ok);
        if (!ok) invalid();
    }
    if (!std::isfinite(read)) invalid();
    return read;
}

const ReprintPayload* entry(const ReprintPayload& folded, const char* key)
{
    return reprint_payload::entry(folded, key);
}

} // namespace native_pdf_reprint_printer

namespace {

namespace reader = native_pdf_reprint_printer;

// The header entry that numbers the job's print jobs. Gift notes and lay-by payments fall back to
// the invoice number only when their own entry is absent or null, never when it is blank.
QString numberOf(ReprintKind kind, const ReprintPayload& header)
{
    const auto either = [&header](const char* first, const char* second) {
        const ReprintPayload* own = reader::entry(header, first);
        return reprint_payload::text(reprint_payload::absentOrNull(own) ? reader::entry(header, second) : own);
    };
    switch (kind) {
    case ReprintKind::invoice:
        return reprint_payload::text(reader::entry(header, "invoiceno"));
    case ReprintKind::giftInvoice:
        return either("giftnoteno", "invoiceno");
    case ReprintKind::shiftClose:
        return reprint_payload::text(reader::entry(header, "shiftno"));
    case ReprintKind::payout:
        return reprint_payload::text(reader::entry(header, "payoutno"));
    case ReprintKind::ibt:
        return reprint_payload::text(reader::entry(header, "ibtno"));
    case ReprintKind::debtorPayment:
        return reprint_payload::text(reader::entry(header, "receiptno"));
    case ReprintKind::laybyPayment:
        return either("paymentno", "invoiceno");
    case ReprintKind::paidOutCardRefund:
        return reprint_payload::text(reader::entry(header, "transactionid"));
    }
    // Reached only by a value outside the enum. The empty number makes ServerSlip::make refuse the
    // job.
    return {};
}

// The values are read for the check alone and then dropped. Keys must be given in lower case,
// since the map's own keys are folded.
void checkNumbers(const ReprintPayload& map, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        reader::number(reader::entry(map, key));
}

// Fails at the first figure that is missing or not a finite number, before any builder sees the
// payload. A new kind needs a case here, or its figures go unchecked.
void checkKind(ReprintKind kind, const ReprintPayload& payload, const ReprintPayload& header)
{
    switch (kind) {
    case ReprintKind::invoice:
        checkNumbers(header, {"totalat", "vat"});
        ServerSlip::validateLines(payload, true);
        break;
    case ReprintKind::giftInvoice:
    case ReprintKind::ibt:
        // Gift notes and transfers show quantities only, so prices are not demanded of their
        // lines.
        ServerSlip::validateLines(payload, false);
        break;
    case ReprintKind::shiftClose: {
        if (!reprintrules::readDate(reprint_payload::text(reader::entry(header, "enddatetime")))) reader::invalid();
        const ReprintPayload sales = reader::map(reader::entry(payload, "sales"));
        checkNumbers(sales, {"totalsales"});
        for (const ReprintPayload& row : reader::rows(reader::entry(payload, "reconciliation")))
            checkNumbers(row, {"expected", "actual", "difference"});
        for (const ReprintPayload& row : reader::rows(reader::entry(payload, "paymentbreakdown")))
            checkNumbers(row, {"amount"});
        break;
    }
    case ReprintKind::payout:
    case ReprintKind::paidOutCardRefund:
        checkNumbers(header, {"amount"});
        break;
    case ReprintKind::debtorPayment:
        checkNumbers(header, {"openingbalance", "amountpaid", "newbalance"});
        for (const ReprintPayload& row : reader::rows(reader::entry(payload, "allocations")))
            checkNumbers(row, {"amountallocated"});
        break;
    case ReprintKind::laybyPayment:
        checkNumbers(header, {"amountpaid", "totalpaid", "remainingbalance"});
        break;
    }
}

} // namespace

// There must be at least one line, each with a description or an EAN and a numeric quantity. With
// priced set, the price and the line total are required as well.
void ServerSlip::validateLines(const ReprintPayload& payload, bool priced)
{
    const QList<ReprintPayload> lines = reader::rows(reader::entry(payload, "lines"));
    if (lines.isEmpty()) reader::invalid();
    for (const ReprintPayload& line : lines) {
        if (reprint_payload::text(reader::entry(line, "description")).isEmpty() &&
            reprint_payload::text(reader::entry(line, "ean")).isEmpty())
            reader::invalid();
        checkNumbers(line, {"quantity"});
        if (priced) checkNumbers(line, {"price", "linetotalat"});
    }
}

// Either returns a slip that is ready to render or fails with invalidPayload. The slip keeps its
// own copy of the job, so the caller's list may go away.
ServerSlip ServerSlip::make(const ReprintJob& job)
{
    ServerSlip slip;
    slip.job_ = job;
    try {
        if (job.copies < 1 || job.copies > 5) reader::invalid();
        slip.payload_ = reader::map(&job.payload);
        // A debtor payment comes in two shapes, told apart by the header: without one, the payload
        // is the receipt record that the gateway delivers; with one, it is checked like the other
        // slips.
        slip.isCanonicalDebtorReceipt_ = job.kind == ReprintKind::debtorPayment &&
                                         reprint_payload::absentOrNull(reader::entry(slip.payload_, "header"));
        if (slip.isCanonicalDebtorReceipt_) {
            // The receipt record itself: its document says what it is numbered, and refuses a record
            // it cannot read. Either format will do.
            try {
                // Only the number is wanted here, so empty labels will do. The document is built
                // again, with the real labels, when it is rendered.
                slip.number_ = DebtorPaymentReceiptPdfBuilder::buildDocument(job, ReprintLabels()).number;
            } catch (const ReprintException&) {
                // A reprint failure keeps its own reason. The next handler is for other errors,
                // which are logged and become an invalid payload.
                throw;
            } catch (const std::exception& e) {
                qCWarning(reprintPrinting) << "unreadable debtor receipt:" << e.what();
                reader::invalid();
            }
            if (slip.number_.trimmed().isEmpty()) reader::invalid();
            return slip;
        }
        // Past this point the payload has a header layout, which is printed on the roll only; A4
        // is left to the bare receipt record above.
        if (job.format != ReprintFormat::slip) reader::invalid();
        slip.header_ = reader::map(reader::entry(slip.payload_, "header"));
        slip.number_ = numberOf(job.kind, slip.header_);
        if (slip.number_.isEmpty()) reader::invalid();
        checkKind(job.kind, slip.payload_, slip.header_);
        // Payments on a gift note are not checked; for the other kinds each payment row needs a
        // numeric amount.
        if (job.kind != ReprintKind::giftInvoice) {
            for (const ReprintPayload& row : reader::rows(reader::entry(slip.payload_, "payments")))
                checkNumbers(row, {"amount"});
        }
    } catch (const nlohmann::json::exception&) {
        // A value the JSON library cannot write as text is not a payload this printer can read.
        reader::invalid();
    }
    return slip;
}

// Each print function holds its own shared pointer to the service, which therefore lives at least
// as long as the printer.
NativePdfReprintPrinter::NativePdfReprintPrinter(std::shared_ptr<PrintService> service)
    : slipJob_(makeSlipPrintJob(service)),
      a4Job_([service](SlipPrintRequest request) { return nativeA4DebtorReceiptPrintJob(service, std::move(request)); })
{
}

// Takes the print functions as given. A false result or a std::exception from either counts as a
// copy that did not print.
NativePdfReprintPrinter::NativePdfReprintPrinter(SlipPrintJob slipJob, SlipPrintJob a4Job)
    : slipJob_(std::move(slipJob)), a4Job_(std::move(a4Job))
{
}

// The slip is taken by value and stays in the coroutine, which keeps the job reference below valid
// across each co_await.
QCoro::Task<ReprintPdf> NativePdfReprintPrinter::render(ServerSlip slip, ReprintLabels labels)
{
    const ReprintJob& job = slip.job();
    switch (job.kind) {
    case ReprintKind::invoice:
    case ReprintKind::giftInvoice:
        co_return co_await ReceiptReprintPdfBuilder::build(job, std::move(labels));
    case ReprintKind::shiftClose:
    case ReprintKind::payout:
        co_return co_await ShiftReprintPdfBuilder::build(job, std::move(labels));
    case ReprintKind::ibt: {
        // A transfer takes a detour: the payload becomes the transfer slip's own document, whose
        // builder renders it, and the result is repacked as a ReprintPdf.
        const IbtSlipDocument document = IbtReprintPdfBuilder::buildDocument(job, labels);
        const IbtSlipPdf pdf = co_await IbtSlipPdfBuilder::build(document, 1);
        co_return ReprintPdf{pdf.bytes, pdf.format};
    }
    case ReprintKind::debtorPayment:
        if (slip.isCanonicalDebtorReceipt())
            co_return co_await DebtorPaymentReceiptPdfBuilder::build(job, std::move(labels));
        co_return co_await PaymentReprintPdfBuilder::build(job, std::move(labels));
    case ReprintKind::laybyPayment:
        co_return co_await PaymentReprintPdfBuilder::build(job, std::move(labels));
    case ReprintKind::paidOutCardRefund:
        co_return co_await PaidOutCardRefundPdfBuilder::build(job, std::move(labels));
    }
    reader::invalid();
}

QCoro::Task<void> NativePdfReprintPrinter::printJobs(QList<ReprintJob> jobs, ReprintLabels labels,
                                                     std::optional<QString> printerName)
{
    if (jobs.isEmpty()) reader::invalid();

    // Every job is checked before anything is rendered, and every document rendered before the
    // first copy is printed: a job that cannot be printed stops the call with nothing on paper.
    QList<ServerSlip> slips;
    slips.reserve(jobs.size());
    for (const ReprintJob& job : jobs)
        slips.append(ServerSlip::make(job));

    // A blank name counts as no name, so the payload's hint can still be used below.
    const std::optional<QString> namedPrinter = printerName && !printerName->trimmed().isEmpty()
                                                    ? std::optional<QString>(printerName->trimmed())
                                                    : std::nullopt;
    bool printingFailed = false;
    std::optional<ReprintFailure> reprintFailure;
    QList<ReprintPdf> documents;
    // The first failure ends the rendering. A reprint failure keeps its reason, while any other
    // error is logged and reported as printing; both are raised after the handlers.
    try {
        for (const ServerSlip& slip : slips)
            documents.append(co_await render(slip, labels));
    } catch (const ReprintException& e) {
        reprintFailure = e.failure();
    } catch (const std::exception& e) {
        qCWarning(reprintPrinting) << "rendering a reprint failed:" << e.what();
        printingFailed = true;
    }
    if (reprintFailure) failReprint(*reprintFailure);
    if (printingFailed) failReprint(ReprintFailure::printing);

    for (qsizetype index = 0; index < slips.size(); ++index) {
        const ServerSlip& slip = slips[index];
        const ReprintJob& job = slip.job();
        const bool a4 = job.format == ReprintFormat::a4;
        // On the roll, the caller's printer comes first, then the hint in the payload; with
        // neither, the request names no printer. An A4 job never names one.
        std::optional<QString> printer;
        if (!a4) {
            printer = namedPrinter;
            if (!printer) {
                const QString hint = reprint_payload::text(reader::entry(slip.payload(), "printernamecontains"));
                if (!hint.isEmpty()) printer = hint;
            }
        }
        const SlipPrintJob& send = a4 ? a4Job_ : slipJob_;
        // With the label "Copy", number 1001 and two copies, the print jobs are called "Copy 1001
        // 1" and "Copy 1001 2".
        const QString base = labels.text(job.isCopy ? QStringLiteral("copy") : QStringLiteral("paymentReceipt")) +
                             QLatin1Char(' ') + slip.number();
        for (int copy = 1; copy <= job.copies; ++copy) {
            const QString jobName = base + QLatin1Char(' ') + QString::number(copy);
            // documents was filled in the order of slips, so the same index gives the PDF of this
            // slip. Every copy sends that one rendering.
            SlipPrintRequest request{documents[index].bytes, jobName, documents[index].format, printer};
            bool printed = false;
            try {
                printed = co_await send(std::move(request));
            } catch (const std::exception& e) {
                qCWarning(reprintPrinting) << "the printing service failed:" << e.what();
                printed = false;
            }
            // A copy that did not print ends the call: what printed stays printed, nothing is retried.
            if (!printed) {
                qCWarning(reprintPrinting) << "print job" << jobName << "did not print";
                failReprint(ReprintFailure::printing);
            }
        }
    }
}

} // namespace valtora
