/*
 * Looks up entries in a JSON answer and converts them to text, flag or number by a set of rules
 * carried with each value. A named set from ErpAnswerReading enters an ErpAnswer; operator[]
 * passes it on to the entry it finds through find(), and the conversions consult it. An absent key
 * yields a missing value, which converts to the empty text, false or none, so lookups can be
 * chained. erpSaid() builds on the same lookups to collect the words of an answer.
 */
#include "core/api/erp_answer.h"

#include <QStringList>

#include <cmath>
#include <string>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7f) return false;
    }
    return true;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Keys are nearly always plain ASCII, compared here without building a QString; anything else
// goes through Qt's case folding.
bool equalWithoutCase(std::string_view key, std::string_view wanted)
{
    // Sizes may be compared only here: outside ASCII, a letter and its folded form can take
    // different numbers of bytes.
    if (isAscii(key) && isAscii(wanted)) {
        if (key.size() != wanted.size()) return false;
        for (std::size_t i = 0; i < key.size(); ++i) {
            if (lowerAscii(key[i]) != lowerAscii(wanted[i])) return false;
        }
        return true;
    }
    const QString written = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    const QString asked = QString::fromUtf8(wanted.data(), static_cast<qsizetype>(wanted.size()));
    return written.compare(asked, Qt::CaseInsensitive) == 0;
}

std::string withoutUnderscores(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '_') out.push_back(c);
    }
    return out;
}

bool equalWithoutCaseAndUnderscores(std::string_view key, std::string_view wanted)
{
    // Underscores are dropped byte by byte, which works for UTF-8 too: the byte of "_" never
    // occurs inside a longer character.
    if (!isAscii(key) || !isAscii(wanted)) return equalWithoutCase(withoutUnderscores(key), withoutUnderscores(wanted));
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        while (i < key.size() && key[i] == '_')
            ++i;
        while (j < wanted.size() && wanted[j] == '_')
            ++j;
        // Both sides have skipped their underscores, so they match only if both are used up:
        // "invoice_no_" and "InvoiceNo" end together, while "invoice_no" against "invoice" still
        // has "no" left.
        if (i == key.size() || j == wanted.size()) return i == key.size() && j == wanted.size();
        if (lowerAscii(key[i]) != lowerAscii(wanted[j])) return false;
        ++i;
        ++j;
    }
}

bool matches(std::string_view key, std::string_view wanted, ErpKeyMatch rule)
{
    switch (rule) {
    case ErpKeyMatch::exact:
        return key == wanted;
    case ErpKeyMatch::withoutCase:
        return equalWithoutCase(key, wanted);
    case ErpKeyMatch::withoutCaseAndUnderscores:
        return equalWithoutCaseAndUnderscores(key, wanted);
    }
    return false;
}

// An ordered object is searched in order anyway; comparing views spares building a string per lookup.
const Json* exactEntry(const Json& object, std::string_view key)
{
    for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
        if (name == key) return &value;
    }
    return nullptr;
}

QString trimmedText(const std::string& text)
{
    return QString::fromStdString(text).trimmed();
}

} // namespace

ErpAnswerReading ErpAnswerReading::transfers()
{
    // The braces fill the fields in the order of their declaration: keys, duplicates, booleans,
    // numbers, texts.
    return {ErpKeyMatch::withoutCaseAndUnderscores, ErpDuplicateKeys::firstWins, ErpBooleans::trueOneOrTrueText,
            ErpNumbers::jsonOrNumericText, ErpTexts::trimmed};
}

ErpAnswerReading ErpAnswerReading::reports()
{
    // The only set with lastWins, which makes find() search to the end of the object.
    return {ErpKeyMatch::withoutCase, ErpDuplicateKeys::lastWins, ErpBooleans::jsonTrueOnly,
            ErpNumbers::jsonOrNumericText, ErpTexts::asWritten};
}

ErpAnswerReading ErpAnswerReading::rfidRehabilitation()
{
    // jsonOnly makes decimal() and real() give none for the text "12", while text() still hands it
    // back.
    return {ErpKeyMatch::withoutCase, ErpDuplicateKeys::firstWins, ErpBooleans::jsonTrueOnly, ErpNumbers::jsonOnly,
            ErpTexts::asWritten};
}

ErpAnswerReading ErpAnswerReading::returns()
{
    return {ErpKeyMatch::withoutCase, ErpDuplicateKeys::exactThenFirst, ErpBooleans::trueOrWholeOne,
            ErpNumbers::jsonOrNumericText, ErpTexts::trimmed};
}

ErpAnswerReading ErpAnswerReading::debtorPaymentReceipt()
{
    return {ErpKeyMatch::exact, ErpDuplicateKeys::firstWins, ErpBooleans::jsonTrueOnly, ErpNumbers::jsonOrNumericText,
            ErpTexts::trimmed};
}

ErpAnswerReading ErpAnswerReading::reprints()
{
    return {ErpKeyMatch::withoutCase, ErpDuplicateKeys::firstWins, ErpBooleans::jsonTrueOnly,
            ErpNumbers::jsonOrNumericText, ErpTexts::trimmed};
}

ErpAnswerReading ErpAnswerReading::creditNote()
{
    return {ErpKeyMatch::exact, ErpDuplicateKeys::firstWins, ErpBooleans::jsonTrueOnly, ErpNumbers::jsonOrNumericText,
            ErpTexts::trimmed};
}

ErpAnswerReading ErpAnswerReading::customerCreation()
{
    return {ErpKeyMatch::withoutCase, ErpDuplicateKeys::firstWins, ErpBooleans::jsonTrueOnly, ErpNumbers::jsonOnly,
            ErpTexts::trimmed};
}

ErpAnswerReading ErpAnswerReading::shiftClose()
{
    return {ErpKeyMatch::withoutCase, ErpDuplicateKeys::firstWins, ErpBooleans::jsonTrueOnly,
            ErpNumbers::jsonOrNumericText, ErpTexts::trimmed};
}

ErpAnswerReading ErpAnswerReading::synchronisation()
{
    // asWritten governs text() alone; a numeric text is still trimmed before it is read as a
    // number.
    return {ErpKeyMatch::exact, ErpDuplicateKeys::firstWins, ErpBooleans::jsonTrueOnly, ErpNumbers::jsonOrNumericText,
            ErpTexts::asWritten};
}

ErpAnswerReading ErpAnswerReading::errorBodies()
{
    return {ErpKeyMatch::exact, ErpDuplicateKeys::firstWins, ErpBooleans::jsonTrueOnly, ErpNumbers::jsonOrNumericText,
            ErpTexts::asWritten};
}

ErpAnswerReading ErpAnswerReading::deviceSession()
{
    return {ErpKeyMatch::withoutCase, ErpDuplicateKeys::exactThenFirst, ErpBooleans::jsonTrueOnly, ErpNumbers::jsonOnly,
            ErpTexts::asWritten};
}

ErpAnswerReading ErpAnswerReading::laybys()
{
    return {ErpKeyMatch::withoutCase, ErpDuplicateKeys::firstWins, ErpBooleans::jsonTrueOnly,
            ErpNumbers::jsonOrNumericText, ErpTexts::trimmed};
}

const Json* ErpAnswer::find(const Json& object, std::string_view key, const ErpAnswerReading& reading)
{
    if (!object.is_object()) return nullptr;
    // The duplicate rule plays no part with exact keys, as a spelling occurs at most once in a
    // parsed object.
    if (reading.keys == ErpKeyMatch::exact) return exactEntry(object, key);
    // Searched in full first, so that an exact spelling wins even when a looser match stands
    // before it.
    if (reading.duplicates == ErpDuplicateKeys::exactThenFirst) {
        if (const Json* spelt = exactEntry(object, key)) return spelt;
    }
    // For {"InvoiceNo": 1, "INVOICENO": 2} and the wanted "invoiceNo", firstWins stops at 1,
    // lastWins goes on to 2, and exactThenFirst, having found no exact key, also gives 1.
    const Json* found = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!matches(it.key(), key, reading.keys)) continue;
        found = &it.value();
        if (reading.duplicates != ErpDuplicateKeys::lastWins) break;
    }
    return found;
}

ErpAnswer ErpAnswer::operator[](std::string_view key) const
{
    // A missing value stays missing and keeps its rules, so answer["a"]["b"] needs no check in
    // between.
    if (value_ == nullptr) return ErpAnswer(reading_);
    const Json* found = find(*value_, key, reading_);
    return found == nullptr ? ErpAnswer(reading_) : ErpAnswer(*found, reading_);
}

ErpAnswer ErpAnswer::firstOf(std::initializer_list<std::string_view> keys) const
{
    for (const std::string_view key : keys) {
        ErpAnswer entry = (*this)[key];
        // An entry holding the JSON null is there, so it ends the search; later keys are tried
        // only when the key itself is absent.
        if (!entry.isMissing()) return entry;
    }
    return ErpAnswer(reading_);
}

QString ErpAnswer::text() const
{
    if (isNull()) return QString();
    if (value_->is_string()) {
        const auto& written = value_->get_ref<const std::string&>();
        return reading_.texts == ErpTexts::trimmed ? trimmedText(written) : QString::fromStdString(written);
    }
    // Numbers, booleans, arrays and objects come as compact JSON; the text rule does not touch
    // them.
    return QString::fromStdString(value_->dump());
}

bool ErpAnswer::boolean() const
{
    if (value_ == nullptr) return false;
    if (value_->is_boolean()) return value_->get<bool>();
    switch (reading_.booleans) {
    case ErpBooleans::jsonTrueOnly:
        return false;
    case ErpBooleans::trueOneOrTrueText:
        if (value_->is_number()) return value_->get<double>() == 1.0;
        return value_->is_string() && value_->get_ref<const std::string&>() == "true";
    case ErpBooleans::trueOrWholeOne:
        if (value_->is_number_integer()) return value_->get<std::int64_t>() == 1;
        if (value_->is_number_float()) {
            const double number = value_->get<double>();
            // The fraction is cut off, not rounded: 1.9 is true, 0.9 and 2.0 are false.
            return std::isfinite(number) && std::trunc(number) == 1.0;
        }
        if (value_->is_string()) {
            bool ok = false;
            // toLongLong() takes whole numbers only: " 1 " is true, while "1.0" fails to convert
            // and is false, unlike the JSON number 1.0.
            const qlonglong whole = trimmedText(value_->get_ref<const std::string&>()).toLongLong(&ok);
            return ok && whole == 1;
        }
        return false;
    }
    return false;
}

std::optional<Decimal> ErpAnswer::decimal() const
{
    if (value_ == nullptr) return std::nullopt;
    // The unsigned test must come before the integer test, which is true for unsigned values as
    // well: 18446744073709551615 does not fit in int64_t and would turn negative there. Going
    // through text keeps each digit.
    if (value_->is_number_unsigned()) return Decimal::parse(std::to_string(value_->get<std::uint64_t>()));
    if (value_->is_number_integer()) return Decimal::fromInt(value_->get<std::int64_t>());
    if (value_->is_number_float()) {
        const double number = value_->get<double>();
        if (!std::isfinite(number)) return std::nullopt;
        return Decimal::fromDouble(number);
    }
    if (value_->is_string() && reading_.numbers == ErpNumbers::jsonOrNumericText) {
        return Decimal::parseLenient(trimmedText(value_->get_ref<const std::string&>()).toStdString());
    }
    return std::nullopt;
}

std::optional<double> ErpAnswer::real() const
{
    if (value_ == nullptr) return std::nullopt;
    double number = 0;
    if (value_->is_number()) {
        number = value_->get<double>();
    } else if (value_->is_string() && reading_.numbers == ErpNumbers::jsonOrNumericText) {
        bool ok = false;
        number = trimmedText(value_->get_ref<const std::string&>()).toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Texts such as "inf" and "nan" convert successfully, so the check is needed for texts as well
    // as for JSON numbers.
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

QString erpSaid(const Json& body, const ErpAnswerReading& reading, ErpSaid said)
{
    if (!body.is_object()) {
        if (body.is_null()) return QString();
        const QString raw =
            body.is_string() ? QString::fromStdString(body.get<std::string>()) : QString::fromStdString(body.dump());
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('<'))) return QString();
        if (body.is_string() && trimmed.startsWith(QLatin1Char('{'))) {
            // Parsing without exceptions gives a discarded value on bad input, which is no object,
            // so a text that merely starts with "{" falls through and is returned as its words.
            // The recursion goes one level deep, as its body is an object.
            const Json decoded = Json::parse(trimmed.toStdString(), nullptr, false);
            if (decoded.is_object()) return erpSaid(decoded, reading, said);
        }
        return said == ErpSaid::everything ? raw : trimmed;
    }
    const ErpAnswer answer(body, reading);
    switch (said) {
    case ErpSaid::messageOnly:
        return answer["message"].text();
    case ErpSaid::messageOrDetail:
        return answer["message"].isNull() ? answer["detail"].text() : answer["message"].text();
    case ErpSaid::firstOfMessageDetailTitle:
        for (const char* key : {"message", "detail", "title"}) {
            if (!answer[key].isNull()) return answer[key].text();
        }
        return QString();
    case ErpSaid::everything:
        break;
    }
    // With "message" and "detail" both "Invalid" and "errors" {"qty": ["Too low", "Not whole"]},
    // the result is "Invalid" and, on the next line, "qty: Too low; Not whole".
    QStringList kept;
    for (const char* key : {"message", "detail", "title"}) {
        const QString value = answer[key].text();
        if (!value.isEmpty() && !kept.contains(value)) kept.append(value);
    }
    // "errors" is looked up by its exact spelling whatever the reading; only the copy is changed,
    // so the texts inside still follow the caller's rules.
    ErpAnswerReading spelt = reading;
    spelt.keys = ErpKeyMatch::exact;
    if (const Json* errors = ErpAnswer::find(body, "errors", spelt); errors != nullptr && errors->is_object()) {
        for (const auto& [key, value] : errors->items()) {
            QString entry;
            if (value.is_array()) {
                QStringList parts;
                for (const Json& part : value)
                    parts.append(ErpAnswer(part, reading).text());
                entry = parts.join(QStringLiteral("; "));
            } else {
                entry = ErpAnswer(value, reading).text();
            }
            // Added without the empty and duplicate checks above, so an entry with no text still
            // shows its key.
            kept.append(QString::fromStdString(key) + QStringLiteral(": ") + entry);
        }
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace valtora
