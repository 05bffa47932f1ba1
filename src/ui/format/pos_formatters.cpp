/*
 * Turns amounts, numbers and dates into display text that doesn't depend on the system locale.
 * Doubles go through one split into sign, whole digits and cents, which the money and number
 * formats then join in their own ways; Decimal amounts are rounded by their own toFixed instead.
 * Infinities and NaN are caught before that split, and invalid dates give an empty string.
 */
#include "ui/format/pos_formatters.h"

#include <QLocale>

#include <cmath>

namespace valtora {

namespace {

// A finite amount split into its sign, whole part (as decimal digits) and cents, rounded the way
// the till rounds: the fraction scaled by 100 is rounded half away from zero on its floating-point
// value, and 100 cents carry into the whole part.
struct Rounded {
    bool negative = false;
    QString whole;
    int cents = 0;
};

Rounded roundToCents(double value)
{
    Rounded rounded;
    rounded.negative = value < 0;
    double whole = std::trunc(std::fabs(value));
    const double fraction = std::fabs(value) - whole;
    rounded.cents = static_cast<int>(std::round(fraction * 100));
    // A fraction can round up to a full unit: 1.999 gives whole 1 and cents 100, which becomes 2
    // and 0.
    if (rounded.cents >= 100) {
        whole += 1;
        rounded.cents -= 100;
    }
    // Format 'f' with no decimals keeps large values free of an exponent, so grouped() receives
    // digits only.
    rounded.whole = QString::number(whole, 'f', 0);
    return rounded;
}

QString grouped(const QString& digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype length = digits.size();
    for (qsizetype i = 0; i < length; ++i) {
        // A comma goes in wherever a multiple of three digits remains: "1234567" gets one at i = 1
        // and i = 4, giving "1,234,567".
        if (i > 0 && (length - i) % 3 == 0) out += u',';
        out += digits[i];
    }
    return out;
}

QString nonFinite(double value)
{
    if (std::isnan(value)) return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-\u221E") : QStringLiteral("\u221E");
}

} // namespace

QString formatPosMoney(const Decimal& amount, PosMoneyStyle style)
{
    // toFixed rounds half away from zero and never writes "-0.00".
    const QString fixed = QString::fromStdString(amount.toFixed(2));
    // The sale style has no grouping and leaves the minus after the prefix: "R -1234.50", against
    // "-R 1,234.50" below.
    if (style == PosMoneyStyle::sale) return QStringLiteral("R ") + fixed;
    const bool negative = fixed.startsWith(u'-');
    const QString digits = negative ? fixed.mid(1) : fixed;
    const qsizetype point = digits.indexOf(u'.');
    return (negative ? QStringLiteral("-R ") : QStringLiteral("R ")) + grouped(digits.left(point)) + digits.mid(point);
}

QString formatPosMoney(double amount)
{
    if (!std::isfinite(amount)) {
        const QString text = nonFinite(amount);
        return text.startsWith(u'-') ? QStringLiteral("-R ") + text.mid(1) : QStringLiteral("R ") + text;
    }
    const Rounded rounded = roundToCents(amount);
    return (rounded.negative ? QStringLiteral("-R ") : QStringLiteral("R ")) + grouped(rounded.whole) + u'.' +
           QStringLiteral("%1").arg(rounded.cents, 2, 10, QChar(u'0'));
}

QString formatPosNumber(double value)
{
    if (!std::isfinite(value)) return nonFinite(value);
    const Rounded rounded = roundToCents(value);
    QString text = (rounded.negative ? QStringLiteral("-") : QString()) + rounded.whole;
    if (rounded.cents == 0) return text;
    QString decimals = QStringLiteral("%1").arg(rounded.cents, 2, 10, QChar(u'0'));
    // One chop is enough, as zero cents returned above: 2.5 gives "50", then "2.5", while 2.05
    // keeps "05".
    if (decimals.endsWith(u'0')) decimals.chop(1);
    return text + u'.' + decimals;
}

QString formatPosDate(const QDateTime& value)
{
    if (!value.isValid()) return QString();
    return QLocale::c().toString(value.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString formatPosDay(const QDateTime& value)
{
    if (!value.isValid()) return QString();
    // Uses the date in the value's own time zone, without the local conversion of formatPosDate.
    return formatPosDay(value.date());
}

QString formatPosDay(const QDate& value)
{
    if (!value.isValid()) return QString();
    return QLocale::c().toString(value, QStringLiteral("yyyy-MM-dd"));
}

} // namespace valtora
