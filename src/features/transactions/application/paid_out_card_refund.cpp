#include "features/transactions/application/paid_out_card_refund.h"

#include "core/support/logging.h"
#include "money/domain/money_journal.h"

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

} // namespace

ReprintJob paidOutCardRefundSlip(const PaidOutCardRefund& paidOut)
{
    Json header = Json::object();
    header["payoutNo"] = paidOut.refund.terminalTransactionId.toStdString();
    header["shiftNo"] = paidOut.shiftNo.toStdString();
    header["terminalNo"] = std::to_string(paidOut.terminalNo);
    header["date"] = paidOut.at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
    header["amount"] = paidOut.refund.amount.roundedHalfAwayFromZero(2).toFixed(2);
    header["type"] = "EXPENSE";
    header["reference"] = paidOut.refund.commandUuid.toStdString();
    header["supplier"] = paidOut.supervisor.toStdString();
    header["cashier"] = paidOut.cashier.toStdString();

    ReprintJob job;
    job.kind = ReprintKind::payout;
    job.payload = Json::object();
    job.payload["header"] = header;
    job.copies = 1;
    job.format = ReprintFormat::slip;
    job.isCopy = false;
    return job;
}

QCoro::Task<bool> recordPaidOutCardRefund(MoneyJournal& journal, ReprintSlipPrinter& printer, PaidOutCardRefund paidOut,
                                          ReprintLabels labels, std::optional<QString> printerName)
{
    co_await journal.recordPaidOut(paidOut.refund.terminalTransactionId,
                                   CardMoneyPaidOut{paidOut.supervisor, paidOut.at.toUTC()});
    try {
        co_await printer.printJobs({paidOutCardRefundSlip(paidOut)}, std::move(labels), std::move(printerName));
    } catch (...) {
        qCWarning(logging::returns) << "Printing the slip of the paid-out card refund"
                                    << paidOut.refund.terminalTransactionId << "failed.";
        co_return false;
    }
    co_return true;
}

} // namespace valtora
