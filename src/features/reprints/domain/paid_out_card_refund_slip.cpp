/*
 * Turns a paid-out card refund slip into a print job and serves the reprints of such slips.
 * Listing and preparing both read the same refund source and put each slip through the same window
 * test. Preparing goes further: it checks the supervisor first, then looks for one transaction id
 * and hands the slip it finds to the job builder, marked as a copy. The gateway keeps no slips
 * between calls, so each call reads the source afresh.
 */
#include "features/reprints/domain/paid_out_card_refund_slip.h"

#include "till/supervisor_authoriser.h"

namespace valtora {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

bool inWindow(const PaidOutCardRefundSlip& slip, const Clock& clock)
{
    // The dereference relies on this kind having a window, which is 30 days with today included:
    // on 30 June, slips from 1 June on pass. The payment time is made local first, so that both
    // dates are local.
    return reprintrules::withinWindow(slip.paidOutAt.toLocalTime().date(), reprintrules::localToday(clock),
                                      *reprintrules::windowDays(ReprintKind::paidOutCardRefund));
}

} // namespace

ReprintJob paidOutCardRefundJob(const PaidOutCardRefundSlip& slip, bool isCopy)
{
    ReprintPayload header = ReprintPayload::object();
    header["transactionId"] = utf8(slip.transactionId);
    header["commandId"] = utf8(slip.commandId);
    // Only one of the two number keys is written, so the key itself tells a lay-by refund from an
    // invoice return.
    header[slip.document == PaidOutCardRefundSlip::Document::layby ? "laybyNo" : "invoiceNo"] = utf8(slip.documentNo);
    // Goes out as text with two decimals, halves rounded away from zero: 12.345 becomes "12.35"
    // and 12.5 becomes "12.50".
    header["amount"] = slip.amount.roundedHalfAwayFromZero(2).toFixed(2);
    header["supervisor"] = utf8(slip.supervisor);
    header["reason"] = utf8(slip.reason);
    header["shiftNo"] = utf8(slip.shiftNo);
    header["terminalNo"] = std::to_string(slip.terminalNo);
    header["cashier"] = utf8(slip.cashier);
    header["branchName"] = utf8(slip.branchName);
    header["date"] = utf8(slip.paidOutAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));

    ReprintJob job;
    job.kind = ReprintKind::paidOutCardRefund;
    job.payload = ReprintPayload::object();
    job.payload["header"] = header;
    // A default for one slip; a reprint replaces it with the clamped count of its request.
    job.copies = 1;
    job.format = ReprintFormat::slip;
    job.isCopy = isCopy;
    return job;
}

PaidOutCardRefundReprints::PaidOutCardRefundReprints(PaidOutCardRefunds& refunds, SupervisorAuthoriser& supervisors,
                                                     const Clock& clock)
    : refunds_(refunds), supervisors_(supervisors), clock_(clock)
{
}

QCoro::Task<QList<ReprintEntry>> PaidOutCardRefundReprints::list(ReprintKind kind, QString shiftNo)
{
    if (kind != ReprintKind::paidOutCardRefund) co_return {};
    const QString shift = shiftNo.trimmed();
    const QList<PaidOutCardRefundSlip> slips = co_await refunds_.paidOutCardRefunds();
    QList<ReprintEntry> entries;
    for (const PaidOutCardRefundSlip& slip : slips) {
        // A blank shift number selects the slips of every shift within the window; otherwise the
        // shift must match exactly.
        if (!inWindow(slip, clock_) || (!shift.isEmpty() && slip.shiftNo != shift)) continue;
        entries.append(ReprintEntry{slip.transactionId, slip.paidOutAt.toLocalTime(), slip.documentNo,
                                    slip.amount.roundedHalfAwayFromZero(2).toDouble()});
    }
    co_return entries;
}

QCoro::Task<QList<ReprintJob>> PaidOutCardRefundReprints::prepare(ReprintRequest request, QString supervisorCode)
{
    if (request.kind != ReprintKind::paidOutCardRefund) failReprint(ReprintFailure::notFound);
    const QString code = reprintrules::checkedSupervisorCode(supervisorCode);
    try {
        // Runs before any slip is read, and only a refusal becomes unauthorised; other exceptions
        // pass through unchanged.
        supervisors_.authorise(code, reprintrules::supervisorFunction(request.kind));
    } catch (const SupervisorRefusedException&) {
        failReprint(ReprintFailure::unauthorised);
    }
    const QString number = request.number.trimmed();
    if (number.isEmpty()) failReprint(ReprintFailure::notFound);
    const QList<PaidOutCardRefundSlip> slips = co_await refunds_.paidOutCardRefunds();
    for (const PaidOutCardRefundSlip& slip : slips) {
        if (slip.transactionId != number) continue;
        // The first slip with the number decides: one that is too old ends here as outsideWindow,
        // not as notFound.
        if (!inWindow(slip, clock_)) failReprint(ReprintFailure::outsideWindow);
        ReprintJob job = paidOutCardRefundJob(slip, true);
        job.copies = reprintrules::clampedCopies(request.copies);
        co_return QList<ReprintJob>{job};
    }
    failReprint(ReprintFailure::notFound);
}

} // namespace valtora
