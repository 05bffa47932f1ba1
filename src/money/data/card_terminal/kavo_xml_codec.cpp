#include "money/data/card_terminal/kavo_xml_codec.h"

#include "money/domain/card_terminal_exception.h"

#include <QChar>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>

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
    const Decimal cents = amount.roundedHalfAwayFromZero(2);
    if (cents.signum() <= 0) throw CardTerminalException();
    return QString::fromStdString(cents.toFixed(2));
}

QString checkedId(const QString& transactionId)
{
    const QString id = transactionId.trimmed();
    if (id.isEmpty() || id.size() > KavoXmlCodec::maxTransactionIdLength) throw CardTerminalException();
    return id;
}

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
// ISO_RESPONSE_CODE; the content is the shortest run up to the matching end tag. This is the rule
// the scan below follows; the pattern remains for names outside ASCII, whose letter case only the
// regular expression engine folds.
QRegularExpression elementPattern(const QString& tag)
{
    const QString name = QRegularExpression::escape(tag);
    return QRegularExpression(QStringLiteral("<") + name + QStringLiteral("(?:\\s[^>]*)?>([\\s\\S]*?)</") + name +
                                  QStringLiteral(">"),
                              QRegularExpression::CaseInsensitiveOption);
}

QString elementValue(QStringView content)
{
    return KavoXmlCodec::unescapeXml(content.trimmed().toString());
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// One character of a tag name as the reply spells it against the ASCII character `name` of the
// element asked for: letters match in either case, and the long s and the Kelvin sign count as
// s and k, as Unicode case folding has them.
bool sameNameCharacter(char16_t c, char16_t name)
{
    if (c == name) return true;
    const char16_t lower = asciiLower(name);
    if (lower < u'a' || lower > u'z') return false;
    return asciiLower(c) == lower || (lower == u's' && c == u'\u017f') || (lower == u'k' && c == u'\u212a');
}

bool nameAt(QStringView text, qsizetype at, QStringView name)
{
    if (text.size() - at < name.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!sameNameCharacter(text[at + i].unicode(), name[i].unicode())) return false;
    }
    return true;
}

// The blanks that may separate a tag name from its attributes.
bool isTagBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The contents of the first element of each name (ASCII), untrimmed; nothing for a name without
// one. Text that is not valid UTF-16 holds no elements.
//
// One pass over the tags serves every name: at most one name can open (or end) at a "<", because
// a name must be followed by ">" or a blank, never by more letters of a longer name.
template <std::size_t count>
std::array<std::optional<QStringView>, count> elementContents(QStringView payload,
                                                               const std::array<QStringView, count>& names)
{
    std::array<std::optional<QStringView>, count> contents;
    if (!payload.isValidUtf16()) return contents;
    // Where the first opening tag of each name ends; -1 while none has been seen.
    std::array<qsizetype, count> contentStart;
    contentStart.fill(-1);
    // Names whose element is found, or cannot be: a later opening tag's content starts no earlier
    // than an earlier one's, so when one has no end tag (or no ">"), no later one has either.
    std::array<bool, count> settled{};
    std::size_t open = count;
    for (qsizetype at = payload.indexOf(u'<'); at >= 0 && open > 0; at = payload.indexOf(u'<', at + 1)) {
        if (at + 1 < payload.size() && payload[at + 1] == u'/') {
            const qsizetype nameStart = at + 2;
            for (std::size_t i = 0; i < count; ++i) {
                if (settled[i] || contentStart[i] < 0 || at < contentStart[i]) continue;
                const qsizetype afterName = nameStart + names[i].size();
                if (afterName < payload.size() && payload[afterName] == u'>' && nameAt(payload, nameStart, names[i])) {
                    contents[i] = payload.sliced(contentStart[i], at - contentStart[i]);
                    settled[i] = true;
                    --open;
                }
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (settled[i] || contentStart[i] >= 0 || !nameAt(payload, at + 1, names[i])) continue;
            const qsizetype afterName = at + 1 + names[i].size();
            qsizetype tagEnd = -1;
            if (afterName < payload.size()) {
                if (payload[afterName] == u'>') {
                    tagEnd = afterName;
                } else if (isTagBlank(payload[afterName].unicode())) {
                    tagEnd = payload.indexOf(u'>', afterName + 1);
                } else {
                    continue; // another name that starts alike; a later tag may still open this one
                }
            }
            if (tagEnd < 0) {
                settled[i] = true;
                --open;
            } else {
                contentStart[i] = tagEnd + 1;
            }
        }
    }
    return contents;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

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

constexpr std::array<QStringView, elementCount> replyElementNames = {
    u"TransactionID", u"RESULT",      u"ISO_RESPONSE_CODE", u"RESPONSE_CODE", u"DISPLAY_TEXT",
    u"AUTH_CODE",     u"PAN",         u"RRN",               u"UTI",           u"ENTRY_MODE",
    u"TERMINAL_ID",   u"TERMINAL_NO", u"RECEIPT_NO",
};

} // namespace

QString KavoXmlCodec::terminalTransactionId(const QString& id)
{
    return cardTerminalTransactionId(id);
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
    const auto special = [](QChar c) { return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\''; };
    if (std::none_of(text.begin(), text.end(), special)) return text;
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    escaped.replace(u'"', QStringLiteral("&quot;"));
    escaped.replace(u'\'', QStringLiteral("&apos;"));
    return escaped;
}

QString KavoXmlCodec::unescapeXml(const QString& text)
{
    if (!text.contains(u'&')) return text;
    QString plain = text;
    plain.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    plain.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    plain.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    plain.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    plain.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return plain;
}

QString KavoXmlCodec::elementText(const QString& payload, const QString& tag)
{
    if (!isAscii(tag)) {
        const QRegularExpressionMatch match = elementPattern(tag).match(payload);
        return match.hasMatch() ? elementValue(match.capturedView(1)) : QString();
    }
    const std::optional<QStringView> content = elementContents<1>(payload, {QStringView(tag)})[0];
    return content ? elementValue(*content) : QString();
}

CardPaymentEvidence KavoXmlCodec::parseResponse(const QString& reply, const QString& idSent)
{
    const qsizetype start = reply.indexOf(stx);
    const qsizetype end = reply.lastIndexOf(etx);
    if (start < 0 || end < 0 || end < start) throw CardTerminalException();
    const QStringView payload = QStringView(reply).sliced(start + 1, end - start - 1);
    if (!payload.contains(QLatin1String("<Message")) || !payload.contains(QLatin1String("</Message>")))
        throw CardTerminalException();

    const std::array<std::optional<QStringView>, elementCount> contents = elementContents(payload, replyElementNames);
    const auto element = [&contents](Element which) {
        const std::optional<QStringView>& content = contents[which];
        return content ? elementValue(*content) : QString();
    };
    CardPaymentEvidence evidence;
    evidence.transactionId = element(transactionIdElement);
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
    evidence.rawResponse = reply;
    return evidence;
}

} // namespace valtora
