/*
 * Turns loosely typed database values into counters, times and decimal amounts, and formats times
 * for writing. Each reader branches on the stored type and ends in a default (0, or none for a
 * time) instead of failing. Counters share integer(), which positiveSequence() builds on.
 */
#include "features/shift/data/shift_row_values.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace valtora::shift_row {

namespace {

// Casting NaN, an infinity or an out-of-range double to an integer is undefined, so these are
// sorted out before the cast. The largest qint64 rounds up to 2^63 as a double, hence the
// inclusive comparison. -2.7 gives -2.
qint64 truncated(double value)
{
    if (!std::isfinite(value)) return 0;
    const double whole = std::trunc(value);
    // Beyond the range of 64 bits nothing sensible is left; such a counter reads as 0.
    if (whole <= static_cast<double>(std::numeric_limits<qint64>::min()) ||
        whole >= static_cast<double>(std::numeric_limits<qint64>::max())) {
        return 0;
    }
    return static_cast<qint64>(whole);
}

} // namespace

qint64 integer(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return value.integer();
    case sqlite::Value::Type::real:
        return truncated(value.real());
    case sqlite::Value::Type::text: {
        const QString text = QString::fromStdString(value.text()).trimmed();
        bool ok = false;
        // Tried before the double, which is exact only up to 2^53: "9007199254740993" would lose
        // its last digit. "12.0" fails here and reaches 12 through the double.
        const qint64 whole = text.toLongLong(&ok);
        if (ok) return whole;
        const double number = text.toDouble(&ok);
        return ok ? truncated(number) : 0;
    }
    default:
        return 0;
    }
}

qint64 positiveSequence(const sqlite::Value& value)
{
    const qint64 stored = integer(value);
    return stored <= 0 ? 1 : stored;
}

std::optional<QDateTime> time(const sqlite::Value& value)
{
    if (value.type() != sqlite::Value::Type::text) return std::nullopt;
    QString text = QString::fromStdString(value.text()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0) text[blank] = u'T';
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return parsed;
}

Decimal amount(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return Decimal::fromInt(value.integer());
    case sqlite::Value::Type::real:
        return std::isfinite(value.real()) ? Decimal::fromDouble(value.real()) : Decimal();
    case sqlite::Value::Type::text: {
        const std::string text = QString::fromStdString(value.text()).trimmed().toStdString();
        return Decimal::parseLenient(text).value_or(Decimal());
    }
    default:
        return Decimal();
    }
}

// Without a zone the text is read back by time() as local time. The C locale keeps the digits
// independent of the system's language.
QString localTimestamp(const QDateTime& instant)
{
    return QLocale::c().toString(instant.toLocalTime(), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace valtora::shift_row
