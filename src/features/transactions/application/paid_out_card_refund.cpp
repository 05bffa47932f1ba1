/*
 * Records a card refund the terminal has paid out and prints its slip. The journal entry comes
 * first, and a failure there reaches the caller before anything prints. A printing failure comes
 * later and only turns the answer to false, since the entry already stands. Recording ends in the
 * same printing call that also serves a print on its own.
 */
#include "features/transactions/application/paid_out_card_refund.h"

#include "core/support/logging.h"
#include "money/domain/money_journal.h"

namespace valtora {

PaidOutCardRefundSlip paidOutCardRefundSlipOf(const PaidOutCardRefund& paidOut)
{
    // An instalment counts as a lay-by document too; the reference of each remaining kind prints
    // as an invoice number.
    const bool layby = paidOut.refund.kind == PendingCardCommandKind::laybyRefund ||
                       paidOut.refund.kind == PendingCardCommandKind::laybyInstalment;
    return PaidOutCardRefundSlip{
        .transactionId = paidOut.refund.terminalTransactionId,
        .commandId = paidOut.refund.commandUuid,
        .document = layby ? PaidOutCardRefundSlip::Document::layby : PaidOutCardRefundSlip::Document::invoice,
        .documentNo = paidOut.refund.reference,
        .amount = paidOut.refund.amount,
        .supervisor = paidOut.supervisor,
        .reason = paidOut.reason,
        .shiftNo = paidOut.shiftNo,
        .terminalNo = paidOut.terminalNo,
        .cashier = paidOut.cashier,
        .branchName = paidOut.branchName,
        .paidOutAt = paidOut.at,
    };
}

ReprintJob paidOutCardRefundSlip(const PaidOutCardRefund& paidOut)
{
    return paidOutCardRefundJob(paidOutCardRefundSlipOf(paidOut), false);
}

QCoro::Task<bool> printPaidOutCardRefund(ReprintSlipPrinter& printer, PaidOutCardRefund paidOut, ReprintLabels labels,
                                         std::optional<QString> printerName)
{
    try {
        // paidOut is read but not moved, because the handler below still needs its transaction id
        // for the log.
        co_await printer.printJobs({paidOutCardRefundSlip(paidOut)}, std::move(labels), std::move(printerName));
    } catch (...) {
        qCWarning(logging::returns) << "Printing the slip of the paid-out card refund"
                                    << paidOut.refund.terminalTransactionId << "failed.";
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> recordPaidOutCardRefund(MoneyJournal& journal, ReprintSlipPrinter& printer, PaidOutCardRefund paidOut,
                                          ReprintLabels labels, std::optional<QString> printerName)
{
    // Awaited outside a try, so a throw skips the slip. The journal takes the time in UTC, while
    // the slip keeps paidOut.at as given.
    co_await journal.recordPaidOut(paidOut.refund.terminalTransactionId,
                                   CardMoneyPaidOut{paidOut.supervisor, paidOut.at.toUTC(), paidOut.cashier});
    co_return co_await printPaidOutCardRefund(printer, std::move(paidOut), std::move(labels), std::move(printerName));
}

} // namespace valtora
