/*
 * Prints the slips of one sale in sequence: the receipt copies, then the gift receipt where one is
 * due. Each job is awaited before the next starts, and between slips the caller may be asked to
 * confirm. A job that answers false or an exception stops the series, is logged and reaches the
 * caller as ReceiptPrintingException; slips already printed stay printed.
 */
#include "features/sales/data/receipts/native_pdf_receipt_printer.h"

#include "core/support/logging.h"
#include "features/sales/data/receipts/receipt_pdf_builder.h"
#include "features/sales/domain/local_sales_exception.h"

#include <exception>
#include <utility>

namespace valtora {

std::optional<QString> configuredSlipPrinter(const TerminalSalesConfiguration& configuration)
{
    if (!configuration.slipPrinter) return std::nullopt;
    const QString name = configuration.slipPrinter->trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

NativePdfReceiptPrinter::NativePdfReceiptPrinter(SlipPrintJob printJob) : printJob_(std::move(printJob)) {}

QCoro::Task<void> NativePdfReceiptPrinter::printReceipt(ReceiptDocument document, ConfirmNextReceipt confirmNextReceipt)
{
    // The job is copied so that the series finishes even if this printer goes away meanwhile.
    const SlipPrintJob printJob = printJob_;
    try {
        const LocalTransactionKind kind = document.transaction.kind;
        const bool withGift =
            !document.returned && (kind == LocalTransactionKind::invoice || kind == LocalTransactionKind::debtor);
        // A count of 0 or below still prints one receipt.
        const qint64 copies = std::max<qint64>(1, document.configuration.invoiceCopies);
        const std::optional<QString> printer = configuredSlipPrinter(document.configuration);
        const QString number = document.transaction.number;

        // Built once for the whole series, so the copies are identical and a failing build throws
        // before any paper is used.
        const QByteArray receipt = ReceiptPdfBuilder::build(document);
        const PageFormat format = ReceiptPdfBuilder::pageFormat(document);
        for (qint64 copy = 1; copy <= copies; ++copy) {
            const QString name = number + QStringLiteral("-copy-") + QString::number(copy);
            if (!co_await printJob(SlipPrintRequest{receipt, name, format, printer})) throw ReceiptPrintingException();
            // With two copies and a gift receipt the question comes after both copies; without the
            // gift, after the first alone, since nothing follows the second.
            const bool moreFollow = copy < copies || withGift;
            // Declining skips the remaining slips, the gift included, and counts as a normal end,
            // not as a failure. Without a callback the series runs through.
            if (confirmNextReceipt && moreFollow && !co_await confirmNextReceipt()) co_return;
        }

        if (withGift) {
            const QByteArray gift = ReceiptPdfBuilder::build(document, true);
            const PageFormat giftFormat = ReceiptPdfBuilder::pageFormat(document, true);
            if (!co_await printJob(SlipPrintRequest{gift, number + QStringLiteral("-gift"), giftFormat, printer})) {
                throw ReceiptPrintingException();
            }
        }
    } catch (const ReceiptPrintingException&) {
        qCCritical(logging::localSales) << "The receipt printer did not print the receipt.";
        throw;
    } catch (const std::exception& error) {
        qCCritical(logging::localSales) << "Printing the receipt failed:" << error.what();
        throw ReceiptPrintingException();
    } catch (...) {
        qCCritical(logging::localSales) << "Printing the receipt failed with an unknown error.";
        throw ReceiptPrintingException();
    }
}

} // namespace valtora
