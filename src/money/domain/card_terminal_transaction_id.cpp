/*
 * Brings a transaction id into the form the card terminal takes, filtering its characters only
 * when the trimmed id is too long.
 */
#include "money/domain/card_terminal_transaction_id.h"

namespace valtora {

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

} // namespace

QString cardTerminalTransactionId(const QString& id)
{
    const QString trimmed = id.trimmed();
    // Short ids keep their punctuation. Once filtered, an id can end up below the limit: 31
    // characters with 4 hyphens leave 27.
    if (trimmed.size() <= maxCardTerminalTransactionIdLength) return trimmed;
    QString kept;
    kept.reserve(maxCardTerminalTransactionIdLength);
    for (const QChar c : trimmed) {
        if (!isAsciiLetterOrDigit(c)) continue;
        kept.append(c);
        if (kept.size() == maxCardTerminalTransactionIdLength) break;
    }
    return kept;
}

} // namespace valtora
