/*
 * Converts loosely typed database cells and JSON values into integers, texts and decimals, and
 * turns JSON and decimals back into values to bind. The readers fall back to zero or an empty text
 * where a value is null or unreadable, so a caller that must tell these apart has to test the
 * value first. Integer texts from both sources go through parseInteger and follow the same rules.
 */
#include "features/transactions/data/transaction_row_values.h"

#include <cmath>

namespace valtora::transactionvalues {

namespace {

// The whole trimmed text must be an integer in range: " 12 " gives 12, while "12.5", "12a" and an
// overflowing number give 0.
std::int64_t parseInteger(const QString& text)
{
    bool ok = false;
    const qlonglong parsed = text.trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

} // namespace

std::int64_t integerOf(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return value.integer();
    case sqlite::Value::Type::real:
        // Cuts towards zero: 2.7 gives 2 and -2.7 gives -2.
        return static_cast<std::int64_t>(std::trunc(value.real()));
    case sqlite::Value::Type::null:
        return 0;
    default:
        return parseInteger(QString::fromStdString(value.toText().value_or(std::string())));
    }
}

QString textOf(const sqlite::Value& value)
{
    if (value.isNull()) return QString();
    return QString::fromStdString(value.toText().value_or(std::string())).trimmed();
}

bool switchOf(const sqlite::Value& value)
{
    // Only 1 is on, after conversion: the text "1" is on, while 2 and the text "true" are off.
    return integerOf(value) == 1;
}

std::int64_t integerOf(const nlohmann::ordered_json& value)
{
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? static_cast<std::int64_t>(std::trunc(number)) : 0;
    }
    return parseInteger(textOf(value));
}

QString textOf(const nlohmann::ordered_json& value)
{
    if (value.is_null()) return QString();
    if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed();
    // Other kinds become their JSON text, such as 5 or true. integerOf therefore reads a JSON true
    // as 0, because that text is not a number.
    return QString::fromStdString(value.dump()).trimmed();
}

Decimal decimalOf(const nlohmann::ordered_json& value)
{
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? Decimal::fromDouble(number) : Decimal();
    }
    // Integers arrive here too and are parsed from their digits, so they do not pass through a
    // double.
    return Decimal::parseLenient(textOf(value).toStdString()).value_or(Decimal());
}

QString shownOf(const nlohmann::ordered_json& object, const char* key)
{
    // A missing key, a null and a value that is not an object all show as the word null, where
    // textOf gives an empty text for a null.
    if (!object.is_object() || !object.contains(key) || object.at(key).is_null()) return QStringLiteral("null");
    return textOf(object.at(key));
}

sqlite::Value bindableOf(const nlohmann::ordered_json& value)
{
    if (value.is_null()) return sqlite::Value();
    if (value.is_boolean()) return sqlite::Value(value.get<bool>() ? 1 : 0);
    if (value.is_object() || value.is_array()) return sqlite::Value(value.dump());
    // Must come before the next test, because is_number_integer is also true for unsigned numbers.
    if (value.is_number_unsigned()) return sqlite::Value(static_cast<long long>(value.get<std::uint64_t>()));
    if (value.is_number_integer()) return sqlite::Value(static_cast<long long>(value.get<std::int64_t>()));
    if (value.is_number_float()) return sqlite::Value(value.get<double>());
    return sqlite::Value(value.get<std::string>());
}

sqlite::Value bindableOf(const Decimal& value)
{
    // A whole amount such as 120 is bound as an integer; 120.5 is bound as a double.
    if (const auto whole = value.toInt64()) return sqlite::Value(static_cast<long long>(*whole));
    return sqlite::Value(value.toDouble());
}

} // namespace valtora::transactionvalues
