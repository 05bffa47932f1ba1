/*
 * Turns a payment command into compact JSON text and back, so that a payment can be rebuilt from
 * the text alone. Ids travel as strings, amounts and the rate as decimal text, and the date in ISO
 * form with milliseconds; tenders go through the shared tender record helpers. Reading is all or
 * nothing: one unreadable id, amount, date or tender makes the whole payload count as no command.
 * The transaction UUID is not part of the text, so the caller has to set it after reading.
 */
#include "features/transactions/application/debtor_payment_command_record.h"

#include "features/transactions/application/money_tender_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace valtora {

QString debtorPaymentPayload(const DebtorPaymentCommand& command)
{
    QJsonArray allocations;
    for (const DebtorAllocation& allocation : command.allocations) {
        // A 64-bit id written as a string keeps all its digits, also for a reader that takes JSON
        // numbers as doubles.
        QJsonObject object{{QStringLiteral("invoiceHeaderId"), QString::number(allocation.invoiceHeaderId)},
                           {QStringLiteral("balance"), decimalText(allocation.balance)},
                           {QStringLiteral("invoiceNo"), allocation.invoiceNo}};
        if (allocation.branchId) object[QStringLiteral("branchId")] = QString::number(*allocation.branchId);
        allocations.append(object);
    }
    QJsonArray tenders;
    for (const LocalSalePayment& tender : command.payments)
        tenders.append(tenderRecord(tender));
    const QJsonObject payload{
        {QStringLiteral("customerId"), QString::number(command.customerId)},
        {QStringLiteral("allocations"), allocations},
        {QStringLiteral("payments"), tenders},
        {QStringLiteral("paymentDate"), command.paymentDate.toString(Qt::ISODateWithMs)},
        {QStringLiteral("currencyId"), QString::number(command.currencyId)},
        {QStringLiteral("rate"), decimalText(command.rate)},
    };
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

std::optional<DebtorPaymentCommand> debtorPaymentCommandOf(const QString& payloadJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(payloadJson.toUtf8());
    // Malformed text gives a null document, which is no object either.
    if (!document.isObject()) return std::nullopt;
    const QJsonObject payload = document.object();
    const auto customerId = integerOf(payload[QStringLiteral("customerId")]);
    const auto currencyId = integerOf(payload[QStringLiteral("currencyId")]);
    const auto rate = decimalOf(payload[QStringLiteral("rate")]);
    // A missing date reads as an empty string, which parses to an invalid QDateTime and is turned
    // away by the check below.
    const QDateTime paymentDate =
        QDateTime::fromString(payload[QStringLiteral("paymentDate")].toString(), Qt::ISODateWithMs);
    if (!customerId || !currencyId || !rate || !paymentDate.isValid()) return std::nullopt;
    DebtorPaymentCommand command;
    command.customerId = *customerId;
    command.currencyId = *currencyId;
    command.rate = *rate;
    command.paymentDate = paymentDate;
    for (const QJsonValue value : payload[QStringLiteral("allocations")].toArray()) {
        const QJsonObject object = value.toObject();
        const auto invoiceHeaderId = integerOf(object[QStringLiteral("invoiceHeaderId")]);
        const auto balance = decimalOf(object[QStringLiteral("balance")]);
        if (!invoiceHeaderId || !balance) return std::nullopt;
        // A missing invoice number is tolerated and reads as an empty string.
        DebtorAllocation allocation{*invoiceHeaderId, *balance, object[QStringLiteral("invoiceNo")].toString(),
                                    std::nullopt};
        // No key means no branch; a key whose value is not an integer spoils the payload instead
        // of passing as no branch.
        if (object.contains(QStringLiteral("branchId"))) {
            allocation.branchId = integerOf(object[QStringLiteral("branchId")]);
            if (!allocation.branchId) return std::nullopt;
        }
        command.allocations.append(allocation);
    }
    for (const QJsonValue value : payload[QStringLiteral("payments")].toArray()) {
        const std::optional<LocalSalePayment> tender = tenderFromRecord(value.toObject());
        if (!tender) return std::nullopt;
        command.payments.append(*tender);
    }
    // toArray() gives an empty array for a missing key, so this also catches a payload without
    // either list.
    if (command.allocations.isEmpty() || command.payments.isEmpty()) return std::nullopt;
    return command;
}

} // namespace valtora
