/*
 * Builds a slip once and hands its PDF to the injected print job, as one job for a payout and as
 * one to five in a row for a shift close. Both methods run the same course: copy the callables,
 * build, choose job name and printer, then await send(). Whatever goes wrong on the way is logged
 * and leaves as ShiftSlipPrintingException, so callers have one type to handle.
 */
#include "features/shift/data/slips/native_pdf_shift_slip_printer.h"

#include "core/support/logging.h"
#include "features/shift/data/slips/shift_slip_pdf_builder.h"

#include <algorithm>
#include <utility>

namespace valtora {

namespace {

constexpr int mostCopies = 5;

// Sends the slip once; a job that does not print fails the slip.
QCoro::Task<void> send(SlipPrintJob printJob, ShiftSlipPdf slip, QString jobName, std::optional<QString> printer)
{
    // A missing and a blank name both become none, so callers may pass the ERP's empty text as it
    // is.
    std::optional<QString> name;
    if (printer && !printer->trimmed().isEmpty()) name = printer->trimmed();
    if (!co_await printJob(SlipPrintRequest{std::move(slip.bytes), std::move(jobName), slip.format, std::move(name)})) {
        throw ShiftSlipPrintingException();
    }
}

// Logs the failure being handled; only inside a catch block.
void logFailure(const char* slip)
{
    // Rethrows the current exception to sort it by type. Without one being handled, the bare throw
    // would end the program.
    try {
        throw;
    } catch (const ShiftSlipPrintingException&) {
        qCCritical(logging::app) << "The" << slip << "slip was not printed.";
    } catch (const std::exception& error) {
        qCCritical(logging::app) << "Printing the" << slip << "slip failed:" << error.what();
    } catch (...) {
        qCCritical(logging::app) << "Printing the" << slip << "slip failed with an unknown error.";
    }
}

} // namespace

NativePdfShiftSlipPrinter::NativePdfShiftSlipPrinter(SlipPrintJob printJob, SlipPrinterLookup loadSlipPrinter)
    : printJob_(std::move(printJob)), loadSlipPrinter_(std::move(loadSlipPrinter))
{
}

QCoro::Task<void> NativePdfShiftSlipPrinter::printPayout(PayoutSlipDocument document)
{
    // Copies of what the series needs, should this printer go away meanwhile.
    const SlipPrintJob printJob = printJob_;
    const SlipPrinterLookup loadSlipPrinter = loadSlipPrinter_;
    try {
        ShiftSlipPdf slip = ShiftSlipPdfBuilder::buildPayout(document);
        const QString jobName = QStringLiteral("PAYOUT ") + document.payout.payoutNo;
        std::optional<QString> printer;
        // The lookup is optional, and calling an empty std::function would throw.
        if (loadSlipPrinter) printer = co_await loadSlipPrinter(document.terminal);
        co_await send(printJob, std::move(slip), jobName, std::move(printer));
    } catch (...) {
        // Has to run before the new exception is thrown, since it reads the one being handled.
        logFailure("payout");
        throw ShiftSlipPrintingException();
    }
}

QCoro::Task<void> NativePdfShiftSlipPrinter::printShiftClose(ShiftCloseSlipDocument document)
{
    // A local copy, because the member could be gone after the first wait.
    const SlipPrintJob printJob = printJob_;
    try {
        const ShiftSlipPdf slip = ShiftSlipPdfBuilder::buildShiftClose(document);
        // buildShiftClose() normalises for itself and returns only the PDF, so the job and printer
        // names need their own lower-cased payload.
        const QJsonObject payload = ShiftSlipPdfBuilder::normalizedPayload(document.payload);
        QString jobName = ShiftSlipPdfBuilder::valueText(payload.value(QStringLiteral("jobname")));
        if (jobName.isEmpty()) {
            const QJsonObject header = payload.value(QStringLiteral("header")).toObject();
            jobName = QStringLiteral("SHIFT CLOSE ") +
                      ShiftSlipPdfBuilder::valueText(header.value(QStringLiteral("shiftno")));
        }
        const QString printer = ShiftSlipPdfBuilder::valueText(payload.value(QStringLiteral("printernamecontains")));
        // 0 and negative counts print one slip, 9 prints five.
        const int copies = std::clamp(document.copies, 1, mostCopies);
        // One after the other: a copy that fails ends the series, and the copies before it are
        // already out. The slip is copied for each job, as send() consumes its own.
        for (int copy = 0; copy < copies; ++copy)
            co_await send(printJob, slip, jobName, printer);
    } catch (...) {
        logFailure("shift-close");
        throw ShiftSlipPrintingException();
    }
}

} // namespace valtora
