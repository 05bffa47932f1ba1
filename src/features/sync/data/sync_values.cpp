/*
 * Converts loosely typed SQLite values into C++ and JSON values. Numbers and booleans are read
 * leniently: what cannot be understood becomes an empty optional, the caller's fallback or false.
 * identifier and jsonObject are strict by contrast and throw on an unsafe name or malformed JSON.
 */
#include "features/sync/data/sync_values.h"

#include "features/sync/domain/sync_errors.h"

#include <charconv>
#include <cmath>

namespace valtora::syncsql {

std::string identifier(std::string_view name)
{
    if (!sqlite::isPlainIdentifier(name)) throw SyncArgumentError("Unsafe SQL identifier");
    return sqlite::quoteIdentifier(name);
}

// The result is a view into the caller's text and must not outlive it. The fixed set of blanks
// keeps the outcome independent of the locale.
std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

// The whole text has to be one integer: " +42 " gives 42, while "42.0", "4x" and a number beyond
// 64 bits give nothing. The plus sign is removed by hand because from_chars does not accept it.
std::optional<std::int64_t> parseInteger(std::string_view text)
{
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Same rules as parseInteger, but fractions and exponents are accepted: "1e3" gives 1000.
std::optional<double> parseReal(std::string_view text)
{
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> truncate(double d)
{
    // Casting a double outside the 64-bit range is undefined, so the limits sit just inside it.
    // Within them the fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

} // namespace

std::int64_t asInt(const sqlite::Value& value, std::int64_t fallback)
{
    return asNullableInt(value).value_or(fallback);
}

// The stored type matters: a real 3.7 gives 3, but the text "3.7" gives nothing. Nulls and blobs
// give nothing either.
std::optional<std::int64_t> asNullableInt(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return value.integer();
    case sqlite::Value::Type::real:
        return truncate(value.real());
    case sqlite::Value::Type::text:
        return parseInteger(value.text());
    default:
        return std::nullopt;
    }
}

double asDouble(const sqlite::Value& value, double fallback)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        // Integers beyond 2^53 may lose their lowest digits here.
        return static_cast<double>(value.integer());
    case sqlite::Value::Type::real:
        return value.real();
    case sqlite::Value::Type::text:
        return parseReal(value.text()).value_or(fallback);
    default:
        return fallback;
    }
}

bool asBool(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return value.integer() != 0;
    case sqlite::Value::Type::real:
        return value.real() != 0.0;
    case sqlite::Value::Type::text: {
        std::string text(trim(value.text()));
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        // Text is compared with this list after trimming and lower-casing, so the text "2" is
        // false although the integer 2 is true.
        return text == "1" || text == "true" || text == "t" || text == "yes" || text == "y";
    }
    default:
        return false;
    }
}

nlohmann::ordered_json jsonObject(const sqlite::Value& value)
{
    if (value.type() == sqlite::Value::Type::text && !trim(value.text()).empty()) {
        // Malformed text throws the library's parse error, whereas valid JSON that is not an
        // object, such as an array, yields an empty object like blank text does.
        auto parsed = nlohmann::ordered_json::parse(value.text());
        if (parsed.is_object()) return parsed;
    }
    return nlohmann::ordered_json::object();
}

std::optional<std::string> textOf(const sqlite::Value& value)
{
    return value.toText();
}

bool isBlank(const sqlite::Value& value)
{
    const auto text = value.toText();
    return !text || trim(*text).empty();
}

const sqlite::Value& column(const sqlite::Row& row, std::string_view name)
{
    // A shared null lets a missing column be returned by reference and read like a stored NULL.
    // For a column that is found, the reference depends on the row staying alive.
    static const sqlite::Value null;
    // One pass over the names: payloads look up some sixty columns of rows about as wide.
    const auto& names = row.names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // If a name occurs twice in the row, the first column wins.
        if (names[i] == name) return row.at(i);
    }
    return null;
}

nlohmann::ordered_json jsonOf(const sqlite::Value& value)
{
    switch (value.type()) {
    case sqlite::Value::Type::integer:
        return value.integer();
    case sqlite::Value::Type::real:
        return value.real();
    case sqlite::Value::Type::text:
        return value.text();
    case sqlite::Value::Type::blob: {
        // Each byte becomes two lower-case hex digits, high half first: the bytes 10 and 255 give
        // \x0aff.
        static constexpr char digits[] = "0123456789abcdef";
        std::string text = "\\x";
        for (auto byte : value.blob().bytes) {
            text.push_back(digits[byte >> 4]);
            text.push_back(digits[byte & 0x0f]);
        }
        return text;
    }
    default:
        return nullptr;
    }
}

} // namespace valtora::syncsql
