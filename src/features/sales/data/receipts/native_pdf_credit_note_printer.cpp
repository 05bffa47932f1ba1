/*
 * Prints a credit note's balance slip by building the PDF and handing it to the injected print
 * job. Building and printing share one try block, so a caller sees a failure of either, from
 * missing typefaces to a job that answers false, as a ReceiptPrintingException, after a line in
 * the log.
 */
#include "features/sales/data/receipts/native_pdf_credit_note_printer.h"

#include "core/support/logging.h"
#include "features/sales/data/receipts/credit_note_pdf_builder.h"
#include "features/sales/data/receipts/native_pdf_receipt_printer.h"
#include "features/sales/domain/local_sales_exception.h"

#include <exception>
#include <utility>

namespace valtora {

NativePdfCreditNotePrinter::NativePdfCreditNotePrinter(SlipPrintJob printJob) : printJob_(std::move(printJob)) {}

QCoro::Task<void> NativePdfCreditNotePrinter::printCreditNote(CreditNotePrintDocument document)
{
    // Copied into the coroutine, so that the wait below does not depend on this printer still
    // existing.
    const SlipPrintJob printJob = printJob_;
    try {
        SlipPrintRequest request{CreditNotePdfBuilder::build(document),
                                 document.creditNote.number + QStringLiteral("-balance"),
                                 CreditNotePdfBuilder::pageFormat(), configuredSlipPrinter(document.configuration)};
        if (!co_await printJob(std::move(request))) throw ReceiptPrintingException();
    } catch (const ReceiptPrintingException&) {
        qCCritical(logging::localSales) << "The slip printer did not print the credit-note slip.";
        throw;
    } catch (const std::exception& error) {
        qCCritical(logging::localSales) << "Printing the credit-note slip failed:" << error.what();
        throw ReceiptPrintingException();
    } catch (...) {
        qCCritical(logging::localSales) << "Printing the credit-note slip failed with an unknown error.";
        throw ReceiptPrintingException();
    }
}

} // namespace valtora
