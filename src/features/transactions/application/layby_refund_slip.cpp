#include "features/transactions/application/layby_refund_slip.h"

#include <string>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

// Two places, as a JSON number: the slip reads its amounts as numbers.
Json money(const Decimal& amount)
{
    return Json::parse(amount.roundedHalfAwayFromZero(2).toFixed(2));
}

Json textOrNull(const QString& text)
{
    return text.trimmed().isEmpty() ? Json(nullptr) : Json(text.trimmed().toStdString());
}

} // namespace

std::optional<ReprintJob> laybyRefundSlip(const LaybyRefundSlipParts& parts)
{
    if (!parts.result.refundedAmount) return std::nullopt;
    const Decimal refunded = *parts.result.refundedAmount;
    // What was paid on the lay-by before the refund; without the lay-by, all of it was refunded.
    const Decimal paidBefore = parts.layby ? parts.layby->total - parts.layby->balance : refunded;

    Json header = Json::object();
    header["invoiceNo"] = parts.result.invoiceNo.toStdString();
    header["paymentNo"] = textOrNull(parts.result.refundPaymentNo.value_or(QString()));
    header["customerName"] = textOrNull(parts.layby ? parts.layby->customerName : QString());
    header["customerNo"] = textOrNull(parts.layby ? parts.layby->customerNo : QString());
    header["shiftNo"] = textOrNull(parts.command.shift.shiftNo);
    header["terminalNo"] = parts.command.terminal.terminalNo;
    header["cashier"] = textOrNull(parts.cashier);
    header["date"] = parts.date.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
    header["amountPaid"] = money(-refunded);
    header["totalPaid"] = money(paidBefore - refunded);
    // The refund voids the lay-by: nothing is owed on it any more.
    header["remainingBalance"] = money(Decimal());
    header["fullyPaid"] = false;

    Json payment = Json::object();
    payment["description"] = parts.command.payType ? parts.command.payType->description.toStdString() : std::string();
    payment["amount"] = money(-refunded);
    payment["reference"] = textOrNull(parts.command.reference);

    ReprintJob job;
    job.kind = ReprintKind::laybyPayment;
    job.payload = Json::object();
    job.payload["header"] = header;
    job.payload["payments"] = Json::array({payment});
    job.copies = 1;
    job.format = ReprintFormat::slip;
    job.isCopy = false;
    return job;
}

} // namespace valtora
