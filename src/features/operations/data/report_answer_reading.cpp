/*
 * Applies the strict reading rules that the report and stock clients share. Each reader takes the
 * pointer that member returns, null included, so a missing key is handled by the reader and not by
 * the caller. Numeric readers build on number, and a broken rule throws UnreadableReportAnswer.
 */
#include "features/operations/data/report_answer_reading.h"

#include "core/api/erp_answer.h"

#include <QList>

#include <cmath>

namespace valtora::reportanswers {

namespace {

// Whole numbers beyond this are not ids or counts the ERP sends, and would lose their last digits
// as doubles.
constexpr double largestWhole = 9007199254740991.0; // 2^53 - 1

[[noreturn]] void unreadable()
{
    throw UnreadableReportAnswer();
}

// Checks the range and the missing fraction before the cast, so the result is exact.
qint64 whole(double value, double least)
{
    if (value < least || value > largestWhole || std::trunc(value) != value) unreadable();
    return static_cast<qint64>(value);
}

ErpAnswer answer(const json* value)
{
    return value ? ErpAnswer(*value, ErpAnswerReading::reports()) : ErpAnswer(ErpAnswerReading::reports());
}

} // namespace

json answerObject(const json& value)
{
    if (!value.is_object()) unreadable();
    return value;
}

const json* member(const json& object, const char* key)
{
    return ErpAnswer::find(object, key, ErpAnswerReading::reports());
}

QString text(const json* value)
{
    return answer(value).text();
}

double number(const json* value)
{
    const std::optional<double> read = answer(value).real();
    if (!read) unreadable();
    return *read;
}

std::optional<double> optionalNumber(const json* value)
{
    if (!value || value->is_null()) return std::nullopt;
    return number(value);
}

qint64 count(const json* value)
{
    // is_number_integer is also true for unsigned values, so this branch must come first; a huge
    // unsigned number is then compared before it is narrowed to a signed type.
    if (value && value->is_number_unsigned()) {
        const auto raw = value->get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(largestWhole)) unreadable();
        return static_cast<qint64>(raw);
    }
    if (value && value->is_number_integer()) {
        const auto raw = value->get<std::int64_t>();
        if (raw < 0 || raw > static_cast<std::int64_t>(largestWhole)) unreadable();
        return raw;
    }
    // Floats and numeric strings end up here.
    return whole(number(value), 0);
}

qint64 positiveWhole(const json* value)
{
    // Going through a double cannot slip a rounded id past the limit: 9007199254740993 becomes
    // 9007199254740992, which is above the limit and refused.
    return whole(number(value), 1);
}

QDateTime dateTime(const json* value)
{
    QString written = text(value);
    const qsizetype blank = written.indexOf(QLatin1Char(' '));
    // A leading blank is left alone and makes the parse fail, as the text is not trimmed.
    if (blank > 0) written[blank] = QLatin1Char('T');
    const QDateTime parsed = QDateTime::fromString(written, Qt::ISODateWithMs);
    if (!parsed.isValid()) unreadable();
    return parsed;
}

QList<json> answerObjects(const json* value)
{
    // An empty array is valid and gives an empty list; a missing key is not.
    if (!value || !value->is_array()) unreadable();
    QList<json> objects;
    objects.reserve(static_cast<qsizetype>(value->size()));
    for (const json& element : *value)
        objects.append(answerObject(element));
    return objects;
}

} // namespace valtora::reportanswers
