/*
 * Asks the ERP whether a supervisor code authorises a given till function, and turns the answer
 * into a supervisor or an ErpSupervisorRefusedException. Both identify and confirm go through
 * check, which cleans the code, posts it with the function number and passes the response to
 * readAnswer. An ErpSupervisorRules value decides how keys are matched, what counts as a
 * confirmation, where a name is looked for and which of the ERP's words go into a refusal. With
 * identify the ERP must also name an employee; confirm returns just the code that was sent.
 */
#include "till/data/erp_supervisor_authoriser.h"

#include "core/api/erp_answer.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace valtora {

const QString ErpSupervisorAuthoriser::path = QStringLiteral("/api/sales/validate-authorizer");

namespace {

using Json = nlohmann::ordered_json;

// An explicit no wins over any yes: status "error" refuses even beside a true success, and a false
// success refuses even beside status "ok". With neither a yes nor a no, the answer does not
// confirm.
bool confirmedInTransferShape(const ErpAnswer& answer)
{
    const QString status = answer["status"].text().toLower();
    const Json* success = answer["success"].get();
    if (status == QLatin1String("error") || (success != nullptr && success->is_boolean() && !success->get<bool>()))
        return false;
    return status == QLatin1String("ok") || answer["success"].boolean();
}

// A whole number as sent, another number cut to its whole part, or a text that reads as a whole
// number; anything else is no id.
qint64 wholeNumber(const ErpAnswer& value)
{
    const Json* read = value.get();
    if (read == nullptr) return 0;
    if (read->is_number_integer()) return read->get<qint64>();
    if (read->is_number_float()) {
        const double number = read->get<double>();
        // Casting a double beyond the range of qint64 is undefined, and that range ends near
        // 9.22e18, hence the limit just below it. So 12.9 gives 12 and -12.9 gives -12, while 1e19
        // gives 0.
        return std::isfinite(number) && std::abs(number) < 9.2e18 ? static_cast<qint64>(std::trunc(number)) : 0;
    }
    // Texts are stricter than numbers: "17" gives 17, but "12.5" does not parse and gives 0, where
    // the number 12.5 would give 12.
    bool ok = false;
    const qint64 parsed = read->is_string() ? value.text().toLongLong(&ok) : 0;
    return ok ? parsed : 0;
}

// The list is an order of preference: the first source with a non-empty text wins. An empty list,
// or no usable source, gives an empty name and is not an error.
QString nameOf(const ErpAnswer& employee, const QList<ErpSupervisorName>& names)
{
    for (const ErpSupervisorName source : names) {
        QString name;
        switch (source) {
        case ErpSupervisorName::fullName:
            name = employee["fullName"].text();
            break;
        case ErpSupervisorName::displayName:
            name = employee["displayName"].text();
            break;
        case ErpSupervisorName::firstAndSurname:
            // Trimming removes the joining space when one part is empty; when both are, the result
            // is empty and the next source is tried.
            name = (employee["firstName"].text() + QLatin1Char(' ') + employee["surname"].text()).trimmed();
            break;
        case ErpSupervisorName::loginName:
            name = employee["loginName"].text();
            break;
        }
        if (!name.isEmpty()) return name;
    }
    return QString();
}

} // namespace

ErpSupervisorRules ErpSupervisorRules::returns()
{
    // The flag asks for exact matching of the answer's top-level keys; the keys inside the
    // employee still follow the reading.
    return {ErpAnswerReading::returns(), true, ErpSupervisorConfirmation::success,
            {ErpSupervisorName::fullName, ErpSupervisorName::displayName, ErpSupervisorName::loginName},
            ErpSaid::everything};
}

ErpSupervisorRules ErpSupervisorRules::laybys()
{
    return {ErpAnswerReading::laybys(), false, ErpSupervisorConfirmation::success,
            {ErpSupervisorName::fullName, ErpSupervisorName::firstAndSurname}, ErpSaid::messageOrDetail};
}

ErpSupervisorRules ErpSupervisorRules::debtorPayments()
{
    // With no name sources the supervisor's name stays empty, even if the ERP sends an employee;
    // the id is still read.
    return {ErpAnswerReading::debtorPaymentReceipt(), true, ErpSupervisorConfirmation::success, {},
            ErpSaid::firstOfMessageDetailTitle};
}

ErpSupervisorRules ErpSupervisorRules::reprints()
{
    return {ErpAnswerReading::reprints(), false, ErpSupervisorConfirmation::success, {},
            ErpSaid::firstOfMessageDetailTitle};
}

ErpSupervisorRules ErpSupervisorRules::transfers()
{
    // Of these presets, this is the one that also accepts a status of "ok" as confirmation.
    return {ErpAnswerReading::transfers(), false, ErpSupervisorConfirmation::successOrStatus, {},
            ErpSaid::messageOnly};
}

// The exception's what() is a fixed sentence; the ERP's own words, its whole answer and the HTTP
// status are kept apart from it.
ErpSupervisorRefusedException::ErpSupervisorRefusedException(ErpSupervisorRefusal reason, QString message,
                                                             QString answer, std::optional<int> statusCode)
    : std::runtime_error("The ERP confirmed no supervisor for the code."), reason_(reason),
      message_(std::move(message)), answer_(std::move(answer)), statusCode_(statusCode)
{
}

// The comma separates code and function number in the request, so anything typed after one is
// dropped: "1234,7" gives "1234". A text starting with a comma gives an empty code, which check
// refuses.
QString ErpSupervisorAuthoriser::codeOf(const QString& typed)
{
    return typed.section(QLatin1Char(','), 0, 0).trimmed();
}

ErpSupervisor ErpSupervisorAuthoriser::readAnswer(const HttpResponse& response, const ErpSupervisorRules& rules,
                                                 Wanted wanted)
{
    // A null body is read as an empty object and so ends as unconfirmed; an array or a bare text
    // is refused as unreadable.
    const Json body = response.data.is_null() ? Json::object() : response.data;
    const auto refusal = [&](ErpSupervisorRefusal reason) {
        return ErpSupervisorRefusedException(reason, erpSaid(body, rules.reading, rules.said),
                                             QString::fromStdString(body.dump()), response.statusCode);
    };
    if (!body.is_object()) throw refusal(ErpSupervisorRefusal::unreadableAnswer);
    // The exact matching goes into a copy, because rules.reading is needed unchanged for the
    // employee further down.
    ErpAnswerReading topKeys = rules.reading;
    if (rules.exactKeys) topKeys.keys = ErpKeyMatch::exact;
    const ErpAnswer answer(body, topKeys);
    const ErpAnswer success = answer["success"];
    // A success that is literally false is reported as denied; one that is missing or does not
    // confirm becomes refused below. Callers can tell the two apart by the reason.
    if (success.get() != nullptr && success.get()->is_boolean() && !success.get()->get<bool>())
        throw refusal(ErpSupervisorRefusal::denied);
    const bool confirmed = rules.confirmation == ErpSupervisorConfirmation::successOrStatus
                               ? confirmedInTransferShape(answer)
                               : success.boolean();
    if (!confirmed) throw refusal(ErpSupervisorRefusal::refused);
    ErpSupervisor supervisor;
    const Json* employee = answer["employee"].get();
    // Only an object counts as an employee. Without one, a wanted identity is refused, while a
    // plain confirmation passes with named false and no name read.
    supervisor.named = employee != nullptr && employee->is_object();
    if (!supervisor.named && wanted == Wanted::identity) throw refusal(ErpSupervisorRefusal::unnamed);
    if (supervisor.named) {
        const ErpAnswer named(*employee, rules.reading);
        supervisor.employeeId = wholeNumber(named.firstOf({"employeeId", "id"}));
        supervisor.name = nameOf(named, rules.names);
    }
    return supervisor;
}

// The code and rules are taken by value because the coroutine uses them after waiting for the ERP,
// when a caller's own objects may be gone.
QCoro::Task<ErpSupervisor> ErpSupervisorAuthoriser::check(QString code, int posFunction, ErpSupervisorRules rules,
                                                          Wanted wanted,
                                                          std::optional<std::chrono::milliseconds> receiveTimeout) const
{
    const QString sent = codeOf(code);
    // Thrown before any request is made, so this refusal carries no answer and no status code.
    if (sent.isEmpty()) throw ErpSupervisorRefusedException(ErpSupervisorRefusal::blankCode, {}, {}, std::nullopt);
    // Code 1234 for function 7 is sent as "1234,7".
    HttpRequest request = HttpRequest::post(
        path, Json{{"authCode", (sent + QLatin1Char(',') + QString::number(posFunction)).toStdString()}});
    request.receiveTimeout = receiveTimeout;
    const HttpResponse response = co_await client_.send(std::move(request));
    ErpSupervisor supervisor = readAnswer(response, rules, wanted);
    // readAnswer never sees the code, so it is filled in here, once the answer has been accepted.
    supervisor.code = sent;
    co_return supervisor;
}

QCoro::Task<QString> ErpSupervisorAuthoriser::confirm(QString code, int posFunction, ErpSupervisorRules rules,
                                                      std::optional<std::chrono::milliseconds> receiveTimeout) const
{
    const ErpSupervisor supervisor = co_await check(std::move(code), posFunction, std::move(rules), Wanted::confirmation, receiveTimeout);
    // This is the cleaned code from codeOf, which can differ from what was typed.
    co_return supervisor.code;
}

QCoro::Task<ErpSupervisor> ErpSupervisorAuthoriser::identify(QString code, int posFunction,
                                                             ErpSupervisorRules rules) const
{
    co_return co_await check(std::move(code), posFunction, std::move(rules), Wanted::identity, std::nullopt);
}

} // namespace valtora
