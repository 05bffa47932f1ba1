#include "features/transactions/data/return_answer_reading.h"

#include "features/transactions/domain/return_failures.h"

#include <QStringList>

#include <cmath>

namespace valtora::returnanswers {

const json* exact(const json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const json* read(const json& object, std::initializer_list<const char*> keys)
{
    if (!object.is_object()) return nullptr;
    for (const char* key : keys) {
        if (const json* value = exact(object, key)) return value;
        const QString wanted = QString::fromLatin1(key).toLower();
        for (const auto& [name, value] : object.items()) {
            if (QString::fromStdString(name).toLower() == wanted) return &value;
        }
    }
    return nullptr;
}

QString text(const json* value)
{
    if (!value || value->is_null()) return QString();
    if (value->is_string()) return QString::fromStdString(value->get<std::string>()).trimmed();
    return QString::fromStdString(value->dump()).trimmed();
}

std::optional<QString> optionalText(const json* value)
{
    const QString result = text(value);
    if (result.isEmpty()) return std::nullopt;
    return result;
}

qint64 integer(const json* value)
{
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        return std::isfinite(number) ? static_cast<qint64>(std::trunc(number)) : 0;
    }
    if (!value->is_string()) return 0;
    bool ok = false;
    const qint64 parsed = text(value).toLongLong(&ok);
    return ok ? parsed : 0;
}

Decimal decimal(const json* value)
{
    if (!value || value->is_null()) return Decimal();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        return std::isfinite(number) ? Decimal::fromDouble(number) : Decimal();
    }
    return Decimal::parseLenient(text(value).toStdString()).value_or(Decimal());
}

bool flag(const json* value)
{
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    return integer(value) == 1;
}

std::optional<QDateTime> date(const json* value)
{
    const QString raw = text(value);
    if (raw.isEmpty()) return std::nullopt;
    QDateTime parsed = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!parsed.isValid()) parsed = QDateTime::fromString(raw, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate day = QDate::fromString(raw, Qt::ISODate);
        if (day.isValid()) parsed = day.startOfDay();
    }
    if (!parsed.isValid()) return std::nullopt;
    return parsed;
}

QList<json> objects(const json* value)
{
    QList<json> result;
    if (!value || !value->is_array()) return result;
    for (const json& element : *value) {
        if (element.is_object()) result.append(element);
    }
    return result;
}

json bodyOf(const HttpResponse& response)
{
    if (response.data.is_null()) return json::object();
    return response.data;
}

QString errorMessage(const json& body)
{
    if (!body.is_object()) {
        if (body.is_null()) return QString();
        const QString raw = body.is_string() ? QString::fromStdString(body.get<std::string>()) : QString::fromStdString(body.dump());
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('<'))) return QString();
        if (trimmed.startsWith(QLatin1Char('{'))) {
            const json decoded = json::parse(trimmed.toStdString(), nullptr, false);
            if (!decoded.is_discarded()) return errorMessage(decoded);
        }
        return raw;
    }
    QStringList kept;
    for (const char* key : {"message", "detail", "title"}) {
        const QString value = text(read(body, {key}));
        if (!value.isEmpty() && !kept.contains(value)) kept.append(value);
    }
    if (const json* errors = exact(body, "errors"); errors && errors->is_object()) {
        for (const auto& [key, value] : errors->items()) {
            QString entry;
            if (value.is_array()) {
                QStringList parts;
                for (const json& part : value) parts.append(text(&part));
                entry = parts.join(QStringLiteral("; "));
            } else {
                entry = text(&value);
            }
            kept.append(QString::fromStdString(key) + QStringLiteral(": ") + entry);
        }
    }
    return kept.join(QLatin1Char('\n'));
}

json number(const Decimal& value)
{
    if (const auto whole = value.toInt64()) return *whole;
    return std::stod(value.toString());
}

QString failureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpFailureKind::badResponse:
        return QStringLiteral("badResponse");
    case HttpFailureKind::cancelled:
        return QStringLiteral("cancel");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connectionError");
    case HttpFailureKind::badCertificate:
    case HttpFailureKind::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

bool withoutResponse(const HttpFailure& failure)
{
    return !failure.response().has_value();
}

std::exception_ptr translated(const HttpFailure& failure)
{
    const QString path = failure.request().path;
    if (withoutResponse(failure)) {
        return std::make_exception_ptr(OnlineReturnUnavailableException(path, failureKindName(failure.kind())));
    }
    const HttpResponse& response = *failure.response();
    return std::make_exception_ptr(
        OnlineReturnRejectedException(std::nullopt, errorMessage(bodyOf(response)), response.statusCode, path));
}

} // namespace valtora::returnanswers
