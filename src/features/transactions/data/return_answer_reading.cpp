/*
 * Turns the loosely typed JSON of the ERP's return answers into Qt and Decimal values, and
 * transport failures into the failures of the return domain. The value readers accept a null
 * pointer, so the result of read or exact can go straight into text, integer or objects, and a
 * missing key ends as an empty value. The two coroutines at the end build on these pieces: they
 * await the ERP, translate an HttpFailure, check the answer through refuse and return only what
 * passed.
 */
#include "features/transactions/data/return_answer_reading.h"

#include "core/api/erp_answer.h"
#include "features/transactions/domain/return_failures.h"
#include "till/pos_functions.h"

#include <QStringList>
#include <QUrlQuery>

#include <cmath>

namespace valtora::returnanswers {

namespace {

// A null pointer becomes an ErpAnswer without a value, so text, decimal and flag need no null test
// of their own.
ErpAnswer answer(const json* value)
{
    return value ? ErpAnswer(*value, ErpAnswerReading::returns()) : ErpAnswer(ErpAnswerReading::returns());
}

} // namespace

const json* exact(const json& object, const char* key)
{
    // Only the key match is narrowed; the other settings stay those that read uses.
    ErpAnswerReading spelt = ErpAnswerReading::returns();
    spelt.keys = ErpKeyMatch::exact;
    return ErpAnswer::find(object, key, spelt);
}

const json* read(const json& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (const json* value = ErpAnswer::find(object, key, ErpAnswerReading::returns())) return value;
    }
    return nullptr;
}

QString text(const json* value)
{
    return answer(value).text();
}

std::optional<QString> optionalText(const json* value)
{
    // A missing value and an empty text both end as nullopt, so a caller cannot tell them apart.
    const QString result = text(value);
    if (result.isEmpty()) return std::nullopt;
    return result;
}

qint64 integer(const json* value)
{
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_float()) {
        // The cut goes towards zero: 2.9 gives 2 and -2.9 gives -2. NaN and infinity have no
        // integer form and give 0.
        const double number = value->get<double>();
        return std::isfinite(number) ? static_cast<qint64>(std::trunc(number)) : 0;
    }
    // Booleans, arrays and objects stop here with 0, so a JSON true reads as 0, unlike in flag.
    if (!value->is_string()) return 0;
    bool ok = false;
    // The whole text must be an integer: "12" gives 12, while "12.5" fails and gives 0. A caller
    // that must notice a bad value has to test for 0 itself, as findReturnableInvoice does with
    // the id.
    const qint64 parsed = text(value).toLongLong(&ok);
    return ok ? parsed : 0;
}

Decimal decimal(const json* value)
{
    return answer(value).decimal().value_or(Decimal());
}

bool flag(const json* value)
{
    return answer(value).boolean();
}

std::optional<QDateTime> date(const json* value)
{
    const QString raw = text(value);
    if (raw.isEmpty()) return std::nullopt;
    // The forms are tried in turn until one is valid. A text with a day alone ends as the start of
    // that day in local time, and an unreadable text gives nullopt just like a missing one.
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
        // Elements are copied, so the list does not depend on the JSON it was read from. Other
        // elements, such as numbers or nulls, are dropped without an error.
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
    return erpSaid(body, ErpAnswerReading::returns(), ErpSaid::everything);
}

json number(const Decimal& value)
{
    // 12 is sent as the integer 12 and 12.5 as a double. A double holds only about 15 to 17
    // significant digits, so use decimalText where a longer value must stay exact.
    if (const auto whole = value.toInt64()) return *whole;
    return std::stod(value.toString());
}

QString failureKindName(HttpFailureKind kind)
{
    // Without a default label the compiler can warn when a new kind is not handled. A bad
    // certificate shares the name "unknown", and the return after the switch covers values outside
    // the enumeration.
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

namespace {

OnlineReturnUnavailableException unavailable(const HttpFailure& failure)
{
    return OnlineReturnUnavailableException(failure.request().path, failureKindName(failure.kind()));
}

OnlineReturnRejectedException rejected(const HttpFailure& failure)
{
    // The response is dereferenced unchecked, so callers must have ruled out withoutResponse
    // first.
    const HttpResponse& response = *failure.response();
    return OnlineReturnRejectedException(std::nullopt, errorMessage(bodyOf(response)), response.statusCode,
                                         failure.request().path);
}

} // namespace

void throwTranslated(const HttpFailure& failure)
{
    if (withoutResponse(failure)) throw unavailable(failure);
    throw rejected(failure);
}

// Builds the same exception that throwTranslated would throw, but takes its cause instead of
// throwing it. Both must keep the same test, or a wrapped failure would report another cause than
// a direct one.
ReturnFailureCause translatedCause(const HttpFailure& failure)
{
    if (withoutResponse(failure)) return returnFailureCause(unavailable(failure));
    return returnFailureCause(rejected(failure));
}

void refuse(const QString& field, const QString& expected, const QString& actual)
{
    throw OnlineReturnRejectedException::invalid(InvalidReturnException(field, expected, actual));
}

QString decimalText(const Decimal& value)
{
    // One eighth terminates and gives 0.125; two thirds does not and is cut, not rounded, to
    // 0.666666666666.
    return QString::fromStdString(value.isTerminating() ? value.toString() : value.truncated(12).toString());
}

HttpRequest getWith(const QString& path, QList<QPair<QString, QString>> items)
{
    HttpRequest request = HttpRequest::get(path);
    QUrlQuery query;
    for (const auto& [key, value] : items)
        query.addQueryItem(key, value);
    request.query = query;
    return request;
}

// The texts and the query are taken by value because the coroutine uses them after it has been
// suspended. The client is only referenced and must outlive the task.
QCoro::Task<std::optional<FoundReturnInvoice>> findReturnableInvoice(HttpClient& client, QString typed, QString type,
                                                                     QList<QPair<QString, QString>> searchQuery)
{
    std::optional<HttpResponse> search;
    bool notFound = false;
    try {
        search = co_await client.send(getWith(searchPath, std::move(searchQuery)));
    } catch (const HttpFailure& failure) {
        // Any status but 404 leaves through throwTranslated, which never returns, so past the
        // notFound test below the search holds a response.
        if (failure.statusCode() != 404) throwTranslated(failure);
        notFound = true;
    }
    if (notFound) co_return std::nullopt;

    std::optional<json> item;
    // The body is a temporary that is gone once the list is built; the loop works because objects
    // returns copies.
    for (const json& candidate : objects(exact(bodyOf(*search), "items"))) {
        // Both texts must match in full apart from case: a typed "inv12" accepts "INV12" but not
        // "INV123". The first match ends the search.
        if (text(read(candidate, {"invoiceNo", "invoice_no"})).compare(typed, Qt::CaseInsensitive) == 0 &&
            text(read(candidate, {"type"})).compare(type, Qt::CaseInsensitive) == 0) {
            item = candidate;
            break;
        }
    }
    if (!item) co_return std::nullopt;
    // A missing or unreadable id reads as 0, so the one test below refuses it together with
    // negative ids.
    const qint64 invoiceId = integer(read(*item, {"id"}));
    if (invoiceId <= 0) refuse(QStringLiteral("lookup.invoiceId"), QStringLiteral("> 0"), QString::number(invoiceId));

    std::optional<HttpResponse> found;
    try {
        // The number is sent as the search item spells it, not as it was typed.
        found = co_await client.send(
            getWith(byNumberPath, {{QStringLiteral("invoiceNo"), text(read(*item, {"invoiceNo", "invoice_no"}))},
                                   {QStringLiteral("returnableOnly"), QStringLiteral("true")}}));
    } catch (const HttpFailure& failure) {
        if (failure.statusCode() != 404) throwTranslated(failure);
        notFound = true;
    }
    if (notFound) co_return std::nullopt;

    json answer = bodyOf(*found);
    const json* header = exact(answer, "header");
    if (!header || !header->is_object()) {
        refuse(QStringLiteral("lookup.header"), QStringLiteral("object"),
               header ? QString::fromLatin1(header->type_name()) : QStringLiteral("null"));
    }
    // The header points into answer, so everything needed from it is read before answer is moved
    // into the result.
    const QString headerNo = text(read(*header, {"invoiceNo", "invoice_no"}));
    if (headerNo.compare(typed, Qt::CaseInsensitive) != 0) refuse(QStringLiteral("lookup.invoiceNo"), typed, headerNo);
    co_return FoundReturnInvoice{std::move(*item), std::move(answer)};
}

QCoro::Task<ConfirmedAuthoriser> confirmReturnAuthoriser(HttpClient& client, QString supervisorCode, QString nameField)
{
    ErpSupervisor supervisor;
    try {
        supervisor =
            co_await ErpSupervisorAuthoriser(client).identify(std::move(supervisorCode), PosFunction::returnSale,
                                                              ErpSupervisorRules::returns());
    } catch (const HttpFailure& failure) {
        throwTranslated(failure);
    } catch (const ErpSupervisorRefusedException& refusal) {
        // A blank code is reported as invalid input of length 0; other refusals keep the message
        // and status they came with.
        if (refusal.reason() == ErpSupervisorRefusal::blankCode)
            refuse(QStringLiteral("authorisation.code.length"), QStringLiteral("> 0"), QStringLiteral("0"));
        throw OnlineReturnRejectedException(std::nullopt, refusal.message(), refusal.statusCode(), authoriserPath);
    }
    // An identified supervisor must also have a positive id and a name. The id is tested first, so
    // an answer lacking both is reported under the id.
    if (supervisor.employeeId <= 0) {
        refuse(QStringLiteral("authorisation.employee.id"), QStringLiteral("> 0"),
               QString::number(supervisor.employeeId));
    }
    if (supervisor.name.isEmpty()) refuse(nameField, QStringLiteral("> 0"), QStringLiteral("0"));
    co_return ConfirmedAuthoriser{supervisor.employeeId, supervisor.name};
}

} // namespace valtora::returnanswers
