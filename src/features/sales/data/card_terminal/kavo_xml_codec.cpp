/*
 * Builds the XML requests for the card terminal and turns its reply into CardPaymentEvidence. A
 * request is one Message element between STX and ETX; purchase and refund pass through
 * paymentRequest, which settles amount and id before any text is joined, and the status query
 * shares transactionRequest with them. Replies are searched with regular expressions instead of an
 * XML parser, so the nesting and order of their elements play no part. A bad amount or id, or a
 * reply without frame or Message element, throws CardTerminalException, while an element absent
 * from a reply merely reads as empty.
 */
#include "features/sales/data/card_terminal/kavo_xml_codec.h"

#include "features/sales/domain/card_terminal_exception.h"

#include <QChar>
#include <QRegularExpression>

#include <array>

namespace valtora {

namespace {

constexpr QChar stx(u'\x02');
constexpr QChar etx(u'\x03');

const QString& messageOpening()
{
    static const QString text = QStringLiteral("<Message><Header><MessageType>TRANSACTION</MessageType></Header>"
                                               "<Body><TransactionType>");
    return text;
}

// The amount the terminal shows the customer: cents, point, no sign, no grouping.
QString wireAmount(const Decimal& amount)
{
    // Rounding comes before the sign test: 0.004 becomes 0.00 and is refused, 0.005 becomes 0.01
    // and is sent.
    const Decimal cents = amount.roundedHalfAwayFromZero(2);
    if (cents.signum() <= 0) throw CardTerminalException();
    return QString::fromStdString(cents.toFixed(2));
}

QString checkedId(const QString& transactionId)
{
    const QString id = transactionId.trimmed();
    // An id that is too long is refused, not cut; terminalTransactionId is the method that
    // shortens. The length is taken before escaping, so the escaped text may be longer.
    if (id.isEmpty() || id.size() > KavoXmlCodec::maxTransactionIdLength) throw CardTerminalException();
    return id;
}

// Only the id is escaped here; type and amountElement go in as they stand and must already be
// valid XML. An empty amountElement leaves the amount out, as the status query does.
QString transactionRequest(const QString& type, const QString& amountElement, const QString& id)
{
    return stx + messageOpening() + type + QStringLiteral("</TransactionType>") + amountElement +
           QStringLiteral("<TransactionID>") + KavoXmlCodec::escapeXml(id) +
           QStringLiteral("</TransactionID></Body></Message>") + etx;
}

QString paymentRequest(const QString& type, const Decimal& amount, const QString& transactionId)
{
    const QString amountText = wireAmount(amount);
    const QString id = checkedId(transactionId);
    return transactionRequest(
        type, QStringLiteral("<TransactionAmount>") + amountText + QStringLiteral("</TransactionAmount>"), id);
}

// The name must end at ">" or at a blank before attributes, so RESPONSE_CODE is not found inside
// ISO_RESPONSE_CODE; the content is the shortest run up to the matching end tag.
QRegularExpression elementPattern(const QString& tag)
{
    // The tag is escaped so that its characters match literally. [\s\S] lets the content run over
    // line breaks, where a plain dot would stop.
    const QString name = QRegularExpression::escape(tag);
    return QRegularExpression(QStringLiteral("<") + name + QStringLiteral("(?:\\s[^>]*)?>([\\s\\S]*?)</") + name +
                                  QStringLiteral(">"),
                              QRegularExpression::CaseInsensitiveOption);
}

// The first match in the payload wins, and an absent element reads the same as an empty one.
// Blanks are trimmed before the entities are resolved.
QString firstElement(const QString& payload, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch match = pattern.match(payload);
    if (!match.hasMatch()) return QString();
    return KavoXmlCodec::unescapeXml(match.captured(1).trimmed());
}

// Indexes the table in replyPattern, so both must keep the same order; a new element goes before
// elementCount, with its pattern at the same position.
enum Element {
    transactionIdElement,
    resultElement,
    isoResponseCodeElement,
    responseCodeElement,
    displayTextElement,
    authCodeElement,
    panElement,
    rrnElement,
    utiElement,
    entryModeElement,
    terminalIdElement,
    terminalNoElement,
    receiptNoElement,
    elementCount
};

const QRegularExpression& replyPattern(Element element)
{
    // Built on the first call and then reused, so replies do not compile the patterns again.
    static const std::array<QRegularExpression, elementCount> patterns = {
        elementPattern(QStringLiteral("TransactionID")), elementPattern(QStringLiteral("RESULT")),
        elementPattern(QStringLiteral("ISO_RESPONSE_CODE")), elementPattern(QStringLiteral("RESPONSE_CODE")),
        elementPattern(QStringLiteral("DISPLAY_TEXT")), elementPattern(QStringLiteral("AUTH_CODE")),
        elementPattern(QStringLiteral("PAN")), elementPattern(QStringLiteral("RRN")),
        elementPattern(QStringLiteral("UTI")), elementPattern(QStringLiteral("ENTRY_MODE")),
        elementPattern(QStringLiteral("TERMINAL_ID")), elementPattern(QStringLiteral("TERMINAL_NO")),
        elementPattern(QStringLiteral("RECEIPT_NO")),
    };
    return patterns[element];
}

// Plain range tests, because QChar's own letter and digit tests also accept other scripts.
bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

} // namespace

// An id within the limit keeps its punctuation and is only trimmed. A longer one is reduced to its
// ASCII letters and digits, cut at the limit; if it has none the result is empty, which checkedId
// then refuses.
QString KavoXmlCodec::terminalTransactionId(const QString& id)
{
    const QString trimmed = id.trimmed();
    if (trimmed.size() <= maxTransactionIdLength) return trimmed;
    QString kept;
    kept.reserve(maxTransactionIdLength);
    for (const QChar c : trimmed) {
        if (!isAsciiLetterOrDigit(c)) continue;
        kept.append(c);
        if (kept.size() == maxTransactionIdLength) break;
    }
    return kept;
}

QString KavoXmlCodec::purchaseRequest(const Decimal& amount, const QString& transactionId)
{
    return paymentRequest(QStringLiteral("PURCHASE"), amount, transactionId);
}

QString KavoXmlCodec::refundRequest(const Decimal& amount, const QString& transactionId)
{
    return paymentRequest(QStringLiteral("REFUND"), amount, transactionId);
}

QString KavoXmlCodec::queryStatusRequest(const QString& transactionId)
{
    return transactionRequest(QStringLiteral("QUERY_STATUS"), QString(), checkedId(transactionId));
}

QString KavoXmlCodec::settlementRequest()
{
    return stx + messageOpening() + QStringLiteral("SETTLEMENT</TransactionType></Body></Message>") + etx;
}

QString KavoXmlCodec::escapeXml(const QString& text)
{
    QString escaped = text;
    // The ampersand goes first; otherwise the one in a fresh "&lt;" would be escaped again into
    // "&amp;lt;".
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    escaped.replace(u'"', QStringLiteral("&quot;"));
    escaped.replace(u'\'', QStringLiteral("&apos;"));
    return escaped;
}

QString KavoXmlCodec::unescapeXml(const QString& text)
{
    QString plain = text;
    plain.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    plain.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    plain.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    plain.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // The ampersand goes last, so "&amp;lt;" ends as the text "&lt;" and not as "<".
    plain.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return plain;
}

QString KavoXmlCodec::elementText(const QString& payload, const QString& tag)
{
    return firstElement(payload, elementPattern(tag));
}

CardPaymentEvidence KavoXmlCodec::parseResponse(const QString& reply, const QString& idSent)
{
    const qsizetype start = reply.indexOf(stx);
    const qsizetype end = reply.lastIndexOf(etx);
    if (start < 0 || end < 0 || end < start) throw CardTerminalException();
    // Takes what lies between the first STX and the last ETX: with STX at 0 and ETX at 5, the four
    // characters from 1 to 4.
    const QString payload = reply.sliced(start + 1, end - start - 1);
    // "<Message" is matched without its ">" so that attributes are accepted. Unlike the element
    // patterns, this test is case-sensitive.
    if (!payload.contains(QLatin1String("<Message")) || !payload.contains(QLatin1String("</Message>")))
        throw CardTerminalException();

    const auto element = [&payload](Element which) { return firstElement(payload, replyPattern(which)); };
    CardPaymentEvidence evidence;
    evidence.transactionId = element(transactionIdElement);
    // Only a missing or empty id is filled in from the request; a different id in the reply is
    // kept and not compared here.
    if (evidence.transactionId.isEmpty()) evidence.transactionId = idSent;
    evidence.result = element(resultElement);
    evidence.isoResponseCode = element(isoResponseCodeElement);
    evidence.responseCode = element(responseCodeElement);
    evidence.displayText = element(displayTextElement);
    evidence.authorizationCode = element(authCodeElement);
    evidence.maskedPan = element(panElement);
    evidence.rrn = element(rrnElement);
    evidence.uti = element(utiElement);
    evidence.entryMode = element(entryModeElement);
    evidence.terminalId = element(terminalIdElement);
    evidence.terminalNo = element(terminalNoElement);
    evidence.receiptNo = element(receiptNoElement);
    // The whole reply is kept, with its STX and ETX and whatever surrounds them.
    evidence.rawResponse = reply;
    return evidence;
}

} // namespace valtora
