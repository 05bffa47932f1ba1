/*
 * Answers two questions about paid-out card refunds from the same journal query. One overload
 * turns the registered terminal's records into reprint slips; the other takes the terminal from
 * its caller, narrows the records to one shift and sums them. Nothing is kept between calls, so
 * each answer comes from a fresh read.
 */
#include "app/journal_paid_out_card_refunds.h"

#include "money/domain/money_journal.h"

namespace valtora {

JournalPaidOutCardRefunds::JournalPaidOutCardRefunds(MoneyJournal& journal, RegistrationLoader loadTerminalRegistration)
    : journal_(journal), loadTerminalRegistration_(std::move(loadTerminalRegistration))
{
}

QCoro::Task<QList<PaidOutCardRefundSlip>> JournalPaidOutCardRefunds::paidOutCardRefunds()
{
    std::optional<TerminalRegistration> terminal;
    // An empty loader leaves no terminal and so ends as unavailable, just like a missing
    // registration.
    if (loadTerminalRegistration_) terminal = co_await loadTerminalRegistration_();
    if (!terminal) failReprint(ReprintFailure::unavailable);
    QList<PaidOutCardRefundSlip> slips;
    const QList<PaidOutCardMoney> recorded = co_await journal_.paidOut(terminal->id);
    for (const PaidOutCardMoney& money : recorded) {
        // Relies on the journal answering only refunds whose paidOut is set; it is not checked
        // here.
        const CardMoneyPaidOut& paidOut = *money.refund.paidOut;
        // A refund can come from a lay-by's instalment as well as from its refund; any other
        // command kind is shown as an invoice.
        const bool layby = money.commandKind == MoneyCommandKind::laybyRefund ||
                           money.commandKind == MoneyCommandKind::laybyInstalment;
        slips.append(PaidOutCardRefundSlip{
            .transactionId = money.refund.terminalTransactionId,
            .commandId = money.refund.commandKey,
            .document = layby ? PaidOutCardRefundSlip::Document::layby : PaidOutCardRefundSlip::Document::invoice,
            .documentNo = money.commandReference,
            .amount = money.refund.amount,
            .supervisor = paidOut.supervisor,
            .reason = money.releaseReason,
            .shiftNo = money.refund.shiftNo,
            .terminalNo = terminal->terminalNo,
            .cashier = paidOut.cashier,
            .branchName = terminal->branchName,
            .paidOutAt = paidOut.at.toLocalTime(),
        });
    }
    co_return slips;
}

QCoro::Task<PaidOutCardRefundTotals> JournalPaidOutCardRefunds::paidOutCardRefunds(qint64 terminalId, QString shiftNo)
{
    PaidOutCardRefundTotals totals;
    const QList<PaidOutCardMoney> recorded = co_await journal_.paidOut(terminalId);
    for (const PaidOutCardMoney& money : recorded) {
        // For example, amounts 40 in shift 7 and 10 and 5 in shift 8 give shift 8 a count of 2 and
        // an amount of 15.
        if (money.refund.shiftNo != shiftNo) continue;
        ++totals.count;
        totals.amount = totals.amount + money.refund.amount;
    }
    co_return totals;
}

} // namespace valtora
