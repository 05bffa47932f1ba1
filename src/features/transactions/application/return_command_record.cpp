/*
 * Turns a return command and its original invoice into JSON text and back. Writing and reading
 * mirror each other key by key, so a key changed on one side must change on the other, and
 * payloads already in the journal must still be readable. Ids and amounts travel as text. Reading
 * is all or nothing for the numbers it needs: one that cannot be read refuses the whole payload,
 * while a missing descriptive text becomes an empty string. The transaction UUID is not in the
 * payload; it comes back from the journal key when the command is reopened.
 */
#include "features/transactions/application/return_command_record.h"

#include "features/transactions/application/money_tender_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace valtora {

namespace {

// Ids are written as text because a JSON reader that holds numbers as doubles is exact only up to
// 2^53: 9007199254740993 would come back as 9007199254740992.
QString integerText(qint64 value)
{
    return QString::number(value);
}

// Amounts go through decimalText and not as JSON numbers, since a value such as 0.1 has no exact
// binary form. lineOf reads the same keys, so a new field belongs in both.
QJsonObject lineObject(const ReturnInvoiceLine& line)
{
    return QJsonObject{
        {QStringLiteral("lineId"), integerText(line.lineId)},
        {QStringLiteral("originalInvoiceDetNo"), line.originalInvoiceDetNo},
        {QStringLiteral("productId"), integerText(line.productId)},
        {QStringLiteral("ean"), line.ean},
        {QStringLiteral("description"), line.description},
        {QStringLiteral("quantity"), decimalText(line.quantity)},
        {QStringLiteral("unitPrice"), decimalText(line.unitPrice)},
        {QStringLiteral("lineTotalBt"), decimalText(line.lineTotalBt)},
        {QStringLiteral("vatAmount"), decimalText(line.vatAmount)},
        {QStringLiteral("lineTotalAt"), decimalText(line.lineTotalAt)},
        {QStringLiteral("cost"), decimalText(line.cost)},
        {QStringLiteral("vatId"), integerText(line.vatId)},
        {QStringLiteral("rfidTagId"), integerText(line.rfidTagId)},
    };
}

// Reads all the numbers before filling the line, so a line is never handed back half read. A
// missing EAN or description merely becomes empty, but a missing quantity, price or id refuses the
// line, and with it the whole payload.
std::optional<ReturnInvoiceLine> lineOf(const QJsonObject& object)
{
    ReturnInvoiceLine line;
    const auto lineId = integerOf(object[QStringLiteral("lineId")]);
    const auto productId = integerOf(object[QStringLiteral("productId")]);
    const auto vatId = integerOf(object[QStringLiteral("vatId")]);
    const auto rfidTagId = integerOf(object[QStringLiteral("rfidTagId")]);
    const auto quantity = decimalOf(object[QStringLiteral("quantity")]);
    const auto unitPrice = decimalOf(object[QStringLiteral("unitPrice")]);
    const auto lineTotalBt = decimalOf(object[QStringLiteral("lineTotalBt")]);
    const auto vatAmount = decimalOf(object[QStringLiteral("vatAmount")]);
    const auto lineTotalAt = decimalOf(object[QStringLiteral("lineTotalAt")]);
    const auto cost = decimalOf(object[QStringLiteral("cost")]);
    if (!lineId || !productId || !vatId || !rfidTagId || !quantity || !unitPrice || !lineTotalBt || !vatAmount ||
        !lineTotalAt || !cost)
        return std::nullopt;
    line.lineId = *lineId;
    line.originalInvoiceDetNo = object[QStringLiteral("originalInvoiceDetNo")].toString();
    line.productId = *productId;
    line.ean = object[QStringLiteral("ean")].toString();
    line.description = object[QStringLiteral("description")].toString();
    line.quantity = *quantity;
    line.unitPrice = *unitPrice;
    line.lineTotalBt = *lineTotalBt;
    line.vatAmount = *vatAmount;
    line.lineTotalAt = *lineTotalAt;
    line.cost = *cost;
    line.vatId = *vatId;
    line.rfidTagId = *rfidTagId;
    return line;
}

// An absent text becomes JSON null, while an empty one stays a string, so the two can be told
// apart when read back.
QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

// Null, a missing key and a value of another type all read as none.
std::optional<QString> optionalTextOf(const QJsonValue& value)
{
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// These words are stored in the journal, so changing one makes the entries written with it
// unreadable. A value outside the enum gives an empty text, which dispositionOf matches to
// nothing.
QString dispositionText(ReturnDisposition disposition)
{
    switch (disposition) {
    case ReturnDisposition::refund:
        return QStringLiteral("refund");
    case ReturnDisposition::creditNote:
        return QStringLiteral("creditNote");
    case ReturnDisposition::debtorReturn:
        return QStringLiteral("debtorReturn");
    }
    return {};
}

// Searches by way of dispositionText, so that the spelling lives in one place. A new disposition
// must join this list as well as the switch, or it could be written but not read.
std::optional<ReturnDisposition> dispositionOf(const QString& text)
{
    for (const ReturnDisposition disposition :
         {ReturnDisposition::refund, ReturnDisposition::creditNote, ReturnDisposition::debtorReturn})
        if (dispositionText(disposition) == text) return disposition;
    return std::nullopt;
}

} // namespace

// Called for the first journal entry, when the return number may still be absent and is written as
// null, and again by keepReturnNumber with the number filled in. The supervisor code, terminal,
// employee and shift of the command are not written.
QString returnCommandPayload(const ReturnCommand& command, const ReturnInvoice& invoice)
{
    QJsonArray lineIds;
    for (const qint64 id : command.selectedLineIds)
        lineIds.append(integerText(id));
    QJsonArray lines;
    for (const ReturnInvoiceLine& line : invoice.lines)
        lines.append(lineObject(line));
    // The invoice is stored in full, so that reading it back needs no new lookup. Its date is
    // converted to UTC, which keeps the instant the same whatever the time zone at the restart; no
    // date is written as null.
    QJsonObject original{
        {QStringLiteral("invoiceId"), integerText(invoice.invoiceId)},
        {QStringLiteral("originalInvoiceNo"), invoice.originalInvoiceNo},
        {QStringLiteral("invoiceType"), invoice.invoiceType},
        {QStringLiteral("invoiceStatus"), invoice.invoiceStatus},
        {QStringLiteral("invoiceDate"),
         invoice.invoiceDate ? QJsonValue(invoice.invoiceDate->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue()},
        {QStringLiteral("customerId"), integerText(invoice.customerId)},
        {QStringLiteral("customerName"), invoice.customerName},
        {QStringLiteral("customerFirstName"), invoice.customerFirstName},
        {QStringLiteral("customerSurname"), invoice.customerSurname},
        {QStringLiteral("customerPhone"), invoice.customerPhone},
        {QStringLiteral("employeeId"), integerText(invoice.employeeId)},
        {QStringLiteral("branchId"), integerText(invoice.branchId)},
        {QStringLiteral("lines"), lines},
    };
    QJsonObject payload;
    payload[QStringLiteral("originalInvoiceNo")] = invoice.originalInvoiceNo;
    payload[QStringLiteral("originalInvoiceId")] = integerText(command.originalInvoiceId);
    payload[QStringLiteral("lineIds")] = lineIds;
    payload[QStringLiteral("disposition")] = dispositionText(command.disposition);
    payload[QStringLiteral("invoice")] = original;
    payload[QStringLiteral("creditNoteNumber")] = optionalText(command.creditNoteNumber);
    payload[QStringLiteral("returnInvoiceNo")] = optionalText(command.returnInvoiceNo);
    // Left out when there is no quantity, not written as null: the reader takes only a missing key
    // as none.
    if (command.returnQuantity) payload[QStringLiteral("returnQuantity")] = decimalText(*command.returnQuantity);
    if (const auto& recipient = command.customerDetails) {
        payload[QStringLiteral("recipient")] = QJsonObject{{QStringLiteral("firstName"), recipient->firstName},
                                                           {QStringLiteral("surname"), recipient->surname},
                                                           {QStringLiteral("phone"), recipient->phone}};
    }
    // Holds the pay type and amount of the tender but no card evidence. A credit note or debtor
    // return without a tender simply has no refund key.
    if (const auto& tender = command.refundPayment) {
        QJsonObject refund{
            {QStringLiteral("payTypeId"), integerText(tender->payType.id)},
            {QStringLiteral("payTypeCode"), tender->payType.code},
            {QStringLiteral("payTypeDescription"), tender->payType.description},
            {QStringLiteral("payTypeCash"), tender->payType.isCash},
            {QStringLiteral("amount"), decimalText(tender->amount)},
            {QStringLiteral("reference"), tender->reference},
        };
        if (tender->cardCaptureMode) refund[QStringLiteral("captureMode")] = toText(*tender->cardCaptureMode);
        payload[QStringLiteral("refund")] = refund;
    }
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

// Checks the ids and the disposition before building anything, then fills the invoice and the
// command. Each refusal is a plain nullopt without a reason, so a caller that wants a trace must
// log it, as openReturnToTakeUp does.
std::optional<ReturnCommandRecord> returnCommandRecord(const QString& payloadJson)
{
    // Malformed JSON gives a null document, which is not an object, so it is refused here along
    // with arrays.
    const QJsonDocument document = QJsonDocument::fromJson(payloadJson.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject payload = document.object();
    // A missing invoice yields an empty object, whose ids then fail the check below.
    const QJsonObject original = payload[QStringLiteral("invoice")].toObject();
    const auto disposition = dispositionOf(payload[QStringLiteral("disposition")].toString());
    const auto originalInvoiceId = integerOf(payload[QStringLiteral("originalInvoiceId")]);
    const auto invoiceId = integerOf(original[QStringLiteral("invoiceId")]);
    const auto customerId = integerOf(original[QStringLiteral("customerId")]);
    const auto employeeId = integerOf(original[QStringLiteral("employeeId")]);
    const auto branchId = integerOf(original[QStringLiteral("branchId")]);
    if (!disposition || !originalInvoiceId || !invoiceId || !customerId || !employeeId || !branchId)
        return std::nullopt;

    ReturnCommandRecord record;
    ReturnInvoice& invoice = record.invoice;
    invoice.invoiceId = *invoiceId;
    invoice.originalInvoiceNo = original[QStringLiteral("originalInvoiceNo")].toString();
    invoice.invoiceType = original[QStringLiteral("invoiceType")].toString();
    invoice.invoiceStatus = original[QStringLiteral("invoiceStatus")].toString();
    // Null or missing means the invoice had no date; a string that does not parse refuses the
    // payload, so a damaged date is not mistaken for an absent one.
    if (const QJsonValue date = original[QStringLiteral("invoiceDate")]; date.isString()) {
        const QDateTime parsed = QDateTime::fromString(date.toString(), Qt::ISODateWithMs);
        if (!parsed.isValid()) return std::nullopt;
        invoice.invoiceDate = parsed;
    }
    invoice.customerId = *customerId;
    invoice.customerName = original[QStringLiteral("customerName")].toString();
    invoice.customerFirstName = original[QStringLiteral("customerFirstName")].toString();
    invoice.customerSurname = original[QStringLiteral("customerSurname")].toString();
    invoice.customerPhone = original[QStringLiteral("customerPhone")].toString();
    invoice.employeeId = *employeeId;
    invoice.branchId = *branchId;
    // An entry that is not an object turns into an empty one, which lineOf refuses for its missing
    // numbers.
    for (const QJsonValue line : original[QStringLiteral("lines")].toArray()) {
        const std::optional<ReturnInvoiceLine> read = lineOf(line.toObject());
        if (!read) return std::nullopt;
        invoice.lines.append(*read);
    }

    ReturnCommand& command = record.command;
    command.originalInvoiceId = *originalInvoiceId;
    command.disposition = *disposition;
    for (const QJsonValue id : payload[QStringLiteral("lineIds")].toArray()) {
        const auto lineId = integerOf(id);
        if (!lineId) return std::nullopt;
        command.selectedLineIds.insert(*lineId);
    }
    // A command that selects no lines has nothing to return, so a missing or empty lineIds refuses
    // the payload.
    if (command.selectedLineIds.empty()) return std::nullopt;
    command.creditNoteNumber = optionalTextOf(payload[QStringLiteral("creditNoteNumber")]);
    command.returnInvoiceNo = optionalTextOf(payload[QStringLiteral("returnInvoiceNo")]);
    // This test relies on payload being const: on a non-const QJsonObject, operator[] would create
    // a missing key with a null value, and isUndefined would never hold. A key that is present
    // must read as a decimal, otherwise the payload is refused rather than resumed without its
    // quantity.
    if (const QJsonValue quantity = payload[QStringLiteral("returnQuantity")]; !quantity.isUndefined()) {
        command.returnQuantity = decimalOf(quantity);
        if (!command.returnQuantity) return std::nullopt;
    }
    if (const QJsonValue recipient = payload[QStringLiteral("recipient")]; recipient.isObject()) {
        const QJsonObject details = recipient.toObject();
        command.customerDetails = ReturnCustomerDetails{details[QStringLiteral("firstName")].toString(),
                                                        details[QStringLiteral("surname")].toString(),
                                                        details[QStringLiteral("phone")].toString()};
    }
    // A missing refund key leaves the command without a tender, but a refund object with an
    // unreadable pay type id or amount refuses everything, so that no return comes back with its
    // tender silently dropped.
    if (const QJsonValue refund = payload[QStringLiteral("refund")]; refund.isObject()) {
        const QJsonObject tender = refund.toObject();
        const auto payTypeId = integerOf(tender[QStringLiteral("payTypeId")]);
        const auto amount = decimalOf(tender[QStringLiteral("amount")]);
        if (!payTypeId || !amount) return std::nullopt;
        LocalSalePayment payment;
        payment.payType.id = *payTypeId;
        payment.payType.code = tender[QStringLiteral("payTypeCode")].toString();
        payment.payType.description = tender[QStringLiteral("payTypeDescription")].toString();
        payment.payType.isCash = tender[QStringLiteral("payTypeCash")].toBool();
        payment.amount = *amount;
        payment.reference = tender[QStringLiteral("reference")].toString();
        const QString mode = tender[QStringLiteral("captureMode")].toString();
        // Compared with the same toText that wrote it. A missing or unknown mode leaves
        // cardCaptureMode unset and does not refuse the payload.
        if (mode == toText(CardCaptureMode::terminal)) payment.cardCaptureMode = CardCaptureMode::terminal;
        if (mode == toText(CardCaptureMode::manual)) payment.cardCaptureMode = CardCaptureMode::manual;
        command.refundPayment = payment;
    }
    return record;
}

std::optional<ReturnCommandRecord> reopenedReturnCommand(const MoneyCommand& open, const TerminalRegistration& terminal,
                                                         const LocalEmployee& employee, const LocalShift& shift)
{
    std::optional<ReturnCommandRecord> record = returnCommandRecord(open.payloadJson);
    if (!record) return std::nullopt;
    // The journal key is the transaction UUID the command was first written under. Putting it back
    // makes this the same return again and not a new one. The terminal, employee and shift are
    // those of the present session, and the supervisor code stays unset until it is asked for
    // again.
    record->command.transactionUuid = open.key;
    record->command.terminal = terminal;
    record->command.employee = employee;
    record->command.shift = shift;
    return record;
}

} // namespace valtora
