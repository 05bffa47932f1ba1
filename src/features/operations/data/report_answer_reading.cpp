#include "features/operations/data/report_answer_reading.h"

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

qint64 whole(double value, double least)
{
    if (value < least || value > largestWhole || std::trunc(value) != value) unreadable();
    return static_cast<qint64>(value);
}

} // namespace

json folded(const json& value)
{
    if (!value.is_object()) unreadable();
    json result = json::object();
    for (const auto& [key, item] : value.items()) {
        const std::string lowered = QString::fromStdString(key).toLower().toStdString();
        // Assigning keeps the first position of the key; the later value wins.
        result[lowered] = item;
    }
    return result;
}

const json* member(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

QString text(const json* value)
{
    if (!value || value->is_null()) return QString();
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

double number(const json* value)
{
    if (!value || value->is_null()) unreadable();
    double result = 0;
    if (value->is_number()) {
        result = value->get<double>();
    } else {
        bool ok = false;
        result = text(value).trimmed().toDouble(&ok);
        if (!ok) unreadable();
    }
    if (!std::isfinite(result)) unreadable();
    return result;
}

std::optional<double> optionalNumber(const json* value)
{
    if (!value || value->is_null()) return std::nullopt;
    return number(value);
}

qint64 count(const json* value)
{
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
    return whole(number(value), 0);
}

qint64 positiveWhole(const json* value)
{
    return whole(number(value), 1);
}

QDateTime dateTime(const json* value)
{
    QString written = text(value);
    const qsizetype blank = written.indexOf(QLatin1Char(' '));
    if (blank > 0) written[blank] = QLatin1Char('T');
    const QDateTime parsed = QDateTime::fromString(written, Qt::ISODateWithMs);
    if (!parsed.isValid()) unreadable();
    return parsed;
}

QList<json> foldedObjects(const json* value)
{
    if (!value || !value->is_array()) unreadable();
    QList<json> objects;
    objects.reserve(static_cast<qsizetype>(value->size()));
    for (const json& element : *value)
        objects.append(folded(element));
    return objects;
}

} // namespace valtora::reportanswers
