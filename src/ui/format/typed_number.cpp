/*
 * Checks the trimmed text character by character, turning a comma into a point, before the decimal
 * parser sees it.
 */
#include "ui/format/typed_number.h"

namespace valtora {

std::optional<Decimal> readTypedNumber(const QString& text)
{
    QString plain = text.trimmed();
    int separators = 0;
    bool digits = false;
    for (QChar& c : plain) {
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' || c == u',') {
            ++separators;
            c = u'.';
        } else {
            return std::nullopt;
        }
    }
    // A lone "," passes the loop but holds no digit.
    if (!digits || separators > 1) return std::nullopt;
    return Decimal::parse(plain.toStdString());
}

} // namespace valtora
