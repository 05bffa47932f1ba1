/*
 * Converts SQLite column values to Qt and C++ types for the operations store. Numbers fall back to
 * 0 when they cannot be read, dates fall back to none unless requiredDate is used, and text
 * columns throw on a wrong type. The nullable readers test for NULL first and then share the
 * conversion of the plain ones.
 */
#include "features/operations/data/operations_row_values.h"

#include <cmath>
#include <limits>

namespace valtora::operations_values {

namespace {

// Drops the fraction toward zero, so -3.9 gives -3; a value that qint64 cannot hold gives 0.
qint64 truncated(double value)
{
    if (!std::isfinite(value)) return 0;
    const double whole = std::trunc(value);
    // The largest qint64 rounds up to 2^63 as a double, which no longer fits, so the upper
    // comparison must include equality; casting such a value would be undefined.
    if (whole <= static_cast<double>(std::numeric_limits<qint64>::min()) ||
        whole >= static_cast<double>(std::numeric_limits<qint64>::max())) {
        return 0;
    }
    return static_cast<qint64>(whole);
}

std::optional<double> parsedNumber(const std::string& stored)
{
    const QString text = QString::fromStdString(stored).trimmed();
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

} // namespace

qint64 asInt(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return value.integer();
    case sqlite::Value::Type::real:
        return truncated(value.real());
    case sqlite::Value::Type::text: {
        bool ok = false;
        // Whole numbers are tried first because a double would lose digits: "9007199254740993"
        // stays exact here. " 12.7 " fails this step and becomes 12 through the decimal path.
        const qint64 whole = QString::fromStdString(value.text()).trimmed().toLongLong(&ok);
        if (ok) return whole;
        return truncated(parsedNumber(value.text()).value_or(0.0));
    }
    default:
        return 0;
    }
}

std::optional<qint64> nullableInt(const sqlite::Value& value)
{
    if (value.isNull()) return std::nullopt;
    return asInt(value);
}

double asDouble(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return static_cast<double>(value.integer());
    case sqlite::Value::Type::real:
        return value.real();
    case sqlite::Value::Type::text:
        return parsedNumber(value.text()).value_or(0.0);
    default:
        return 0.0;
    }
}

std::optional<double> nullableDouble(const sqlite::Value& value)
{
    if (value.isNull()) return std::nullopt;
    return asDouble(value);
}

std::optional<QDateTime> asUtcDate(const sqlite::Value& value)
{
    if (value.isNull()) return std::nullopt;
    QString text = QString::fromStdString(value.toText().value_or(std::string())).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0) text[blank] = u'T';
    // Ten characters can only be a plain day, such as "2024-03-05", and give its start in local
    // time; ten characters that are no valid date give none.
    if (text.size() == 10) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid()) return day.startOfDay();
        return std::nullopt;
    }
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return parsed;
}

QDateTime requiredDate(const sqlite::Value& value, const char* column)
{
    const std::optional<QDateTime> date = asUtcDate(value);
    if (!date) throw StoredOperationsRowException(column);
    return *date;
}

std::optional<QString> optionalText(const sqlite::Value& value, const char* column)
{
    if (value.isNull()) return std::nullopt;
    if (value.type() != sqlite::Value::Type::text) throw StoredOperationsRowException(column);
    return QString::fromStdString(value.text());
}

QString text(const sqlite::Value& value, const char* column)
{
    return optionalText(value, column).value_or(QString());
}

// Writes the clock fields of the value as they are, without conversion, so the caller must pass
// local time; asUtcDate reads a text without a zone back as local time.
QString localTimestamp(const QDateTime& localNow)
{
    return localNow.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace valtora::operations_values
