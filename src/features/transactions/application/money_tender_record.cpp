/*
 * Turns a tender into a JSON object and back, so that a payment can be rebuilt from its record.
 * Amounts and the pay type id go out as text and come back through decimalOf and integerOf, which
 * answer none for another JSON type. Writer and reader each spell out their keys, so a key renamed
 * on one side reads as missing on the other. Reading gives none when the id, the amount or a
 * credit note's money cannot be read; other missing values fall back to empty, false or unset.
 */
#include "features/transactions/application/money_tender_record.h"

namespace valtora {

QString decimalText(const Decimal& value)
{
    return QString::fromStdString(value.toString());
}

std::optional<Decimal> decimalOf(const QJsonValue& value)
{
    // A JSON number is refused even when its value would fit, because it may already have lost
    // digits as a floating-point value.
    if (!value.isString()) return std::nullopt;
    return Decimal::parse(value.toString().toStdString());
}

std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isString()) return std::nullopt;
    bool ok = false;
    // The whole text has to be one integer within the 64-bit range: "42" reads as 42, while "42.5"
    // and "9223372036854775808" clear ok and read as none.
    const qint64 number = value.toString().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return number;
}

namespace {

// The terminal's evidence, element by element, as it answered.
QJsonObject evidenceObject(const CardPaymentEvidence& evidence)
{
    // These keys are the ones evidenceOf looks up; an element added here has to be added there
    // too, or it is lost when the record is read.
    return QJsonObject{
        {QStringLiteral("transactionId"), evidence.transactionId},
        {QStringLiteral("result"), evidence.result},
        {QStringLiteral("isoResponseCode"), evidence.isoResponseCode},
        {QStringLiteral("responseCode"), evidence.responseCode},
        {QStringLiteral("displayText"), evidence.displayText},
        {QStringLiteral("authorizationCode"), evidence.authorizationCode},
        {QStringLiteral("maskedPan"), evidence.maskedPan},
        {QStringLiteral("rrn"), evidence.rrn},
        {QStringLiteral("uti"), evidence.uti},
        {QStringLiteral("entryMode"), evidence.entryMode},
        {QStringLiteral("terminalId"), evidence.terminalId},
        {QStringLiteral("terminalNo"), evidence.terminalNo},
        {QStringLiteral("receiptNo"), evidence.receiptNo},
        {QStringLiteral("rawResponse"), evidence.rawResponse},
    };
}

// No element is required: a key that is missing or holds something other than text gives an empty
// string, so partial evidence is still read rather than refused.
CardPaymentEvidence evidenceOf(const QJsonObject& object)
{
    CardPaymentEvidence evidence;
    evidence.transactionId = object[QStringLiteral("transactionId")].toString();
    evidence.result = object[QStringLiteral("result")].toString();
    evidence.isoResponseCode = object[QStringLiteral("isoResponseCode")].toString();
    evidence.responseCode = object[QStringLiteral("responseCode")].toString();
    evidence.displayText = object[QStringLiteral("displayText")].toString();
    evidence.authorizationCode = object[QStringLiteral("authorizationCode")].toString();
    evidence.maskedPan = object[QStringLiteral("maskedPan")].toString();
    evidence.rrn = object[QStringLiteral("rrn")].toString();
    evidence.uti = object[QStringLiteral("uti")].toString();
    evidence.entryMode = object[QStringLiteral("entryMode")].toString();
    evidence.terminalId = object[QStringLiteral("terminalId")].toString();
    evidence.terminalNo = object[QStringLiteral("terminalNo")].toString();
    evidence.receiptNo = object[QStringLiteral("receiptNo")].toString();
    evidence.rawResponse = object[QStringLiteral("rawResponse")].toString();
    return evidence;
}

} // namespace

QJsonObject tenderRecord(const LocalSalePayment& tender)
{
    QJsonObject object{
        {QStringLiteral("payTypeId"), QString::number(tender.payType.id)},
        {QStringLiteral("payTypeCode"), tender.payType.code},
        {QStringLiteral("payTypeDescription"), tender.payType.description},
        {QStringLiteral("payTypeCash"), tender.payType.isCash},
        {QStringLiteral("amount"), decimalText(tender.amount)},
        {QStringLiteral("reference"), tender.reference},
    };
    // The capture mode, the evidence and the credit note are left out when the tender has none,
    // not written as null, and the reader takes a missing key as unset.
    if (tender.cardCaptureMode) object[QStringLiteral("captureMode")] = toText(*tender.cardCaptureMode);
    if (tender.cardEvidence) object[QStringLiteral("cardEvidence")] = evidenceObject(*tender.cardEvidence);
    if (const auto& note = tender.creditNote) {
        object[QStringLiteral("creditNote")] = QJsonObject{{QStringLiteral("number"), note->number},
                                                           {QStringLiteral("amount"), decimalText(note->amount)},
                                                           {QStringLiteral("balance"), decimalText(note->balance)},
                                                           {QStringLiteral("used"), note->used},
                                                           {QStringLiteral("invoiceNo"), note->invoiceNo}};
    }
    return object;
}

std::optional<LocalSalePayment> tenderFromRecord(const QJsonObject& object)
{
    // The id and the amount are checked before anything is built, since a tender without either
    // could not be told from one with a real zero.
    const auto payTypeId = integerOf(object[QStringLiteral("payTypeId")]);
    const auto amount = decimalOf(object[QStringLiteral("amount")]);
    if (!payTypeId || !amount) return std::nullopt;
    LocalSalePayment tender;
    tender.payType.id = *payTypeId;
    tender.payType.code = object[QStringLiteral("payTypeCode")].toString();
    tender.payType.description = object[QStringLiteral("payTypeDescription")].toString();
    tender.payType.isCash = object[QStringLiteral("payTypeCash")].toBool();
    tender.amount = *amount;
    tender.reference = object[QStringLiteral("reference")].toString();
    // An absent mode gives an empty text. A text that matches neither known mode leaves
    // cardCaptureMode unset and does not refuse the record.
    const QString mode = object[QStringLiteral("captureMode")].toString();
    if (mode == toText(CardCaptureMode::terminal)) tender.cardCaptureMode = CardCaptureMode::terminal;
    if (mode == toText(CardCaptureMode::manual)) tender.cardCaptureMode = CardCaptureMode::manual;
    if (const QJsonValue evidence = object[QStringLiteral("cardEvidence")]; evidence.isObject())
        tender.cardEvidence = evidenceOf(evidence.toObject());
    // A missing note is fine, but one that is present with an unreadable amount or balance refuses
    // the whole tender: dropping just the note would turn a credit note payment into a plain one.
    if (const QJsonValue note = object[QStringLiteral("creditNote")]; note.isObject()) {
        const QJsonObject read = note.toObject();
        const auto noteAmount = decimalOf(read[QStringLiteral("amount")]);
        const auto balance = decimalOf(read[QStringLiteral("balance")]);
        if (!noteAmount || !balance) return std::nullopt;
        tender.creditNote =
            ValidatedCreditNote{read[QStringLiteral("number")].toString(), *noteAmount, *balance,
                                read[QStringLiteral("used")].toBool(), read[QStringLiteral("invoiceNo")].toString()};
    }
    return tender;
}

} // namespace valtora
