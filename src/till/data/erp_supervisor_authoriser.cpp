#include "till/data/erp_supervisor_authoriser.h"

#include "core/api/erp_answer.h"
#include "till/pos_functions.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace valtora {

const QString ErpSupervisorAuthoriser::path = QStringLiteral("/api/sales/validate-authorizer");

namespace {

using Json = nlohmann::ordered_json;

bool answersInTransferShape(int posFunction)
{
    return posFunction == PosFunction::sendTransfer || posFunction == PosFunction::confirmTransfer;
}

bool confirmedInSalesShape(const ErpAnswer& answer)
{
    return answer["success"].boolean();
}

bool confirmedInTransferShape(const ErpAnswer& answer)
{
    const QString status = answer["status"].text().toLower();
    const Json* success = answer["success"].get();
    if (status == QLatin1String("error") || (success != nullptr && success->is_boolean() && !success->get<bool>()))
        return false;
    return status == QLatin1String("ok") || answer["success"].boolean();
}

QString saidIn(const Json& body, const ErpAnswerReading& reading)
{
    if (body.is_string()) {
        // An HTML page (a proxy's, say) says nothing a cashier could read.
        const QString text = QString::fromStdString(body.get<std::string>()).trimmed();
        return text.startsWith(QLatin1Char('<')) ? QString() : text;
    }
    if (!body.is_object()) return body.is_null() ? QString() : QString::fromStdString(body.dump());
    const ErpAnswer answer(body, reading);
    for (const char* key : {"message", "detail", "title"}) {
        const ErpAnswer value = answer[key];
        if (!value.isNull()) return value.text();
    }
    return QString();
}

// A whole number, as a JSON number or as text; anything else is no id.
qint64 wholeNumber(const ErpAnswer& value)
{
    const std::optional<Decimal> read = value.decimal();
    return read ? read->toInt64().value_or(0) : 0;
}

QString nameOf(const ErpAnswer& employee)
{
    QStringList names;
    for (const char* key : {"firstName", "surname"}) {
        const QString name = employee[key].text();
        if (!name.isEmpty()) names.append(name);
    }
    for (const QString& name : {employee["fullName"].text(), employee["displayName"].text(),
                                names.join(QLatin1Char(' ')), employee["loginName"].text()}) {
        if (!name.isEmpty()) return name;
    }
    return QString();
}

} // namespace

ErpSupervisorRefusedException::ErpSupervisorRefusedException(ErpSupervisorRefusal reason, QString message,
                                                             QString answer, std::optional<int> statusCode)
    : std::runtime_error("The ERP confirmed no supervisor for the code."), reason_(reason),
      message_(std::move(message)), answer_(std::move(answer)), statusCode_(statusCode)
{
}

QString ErpSupervisorAuthoriser::codeOf(const QString& typed)
{
    return typed.section(QLatin1Char(','), 0, 0).trimmed();
}

ErpSupervisor ErpSupervisorAuthoriser::readAnswer(const HttpResponse& response, int posFunction, Wanted wanted)
{
    const Json& body = response.data;
    const bool transferShape = answersInTransferShape(posFunction);
    const ErpAnswerReading reading =
        transferShape ? ErpAnswerReading::transfers() : ErpAnswerReading::supervisorCheck();
    const auto refusal = [&](ErpSupervisorRefusal reason) {
        return ErpSupervisorRefusedException(reason, saidIn(body, reading), QString::fromStdString(body.dump()),
                                             response.statusCode);
    };
    if (!body.is_object()) throw refusal(ErpSupervisorRefusal::unreadableAnswer);
    const ErpAnswer answer(body, reading);
    if (!(transferShape ? confirmedInTransferShape(answer) : confirmedInSalesShape(answer)))
        throw refusal(ErpSupervisorRefusal::refused);
    ErpSupervisor supervisor;
    const ErpAnswer employee = answer["employee"];
    supervisor.named = employee.isObject();
    if (!supervisor.named && wanted == Wanted::identity) throw refusal(ErpSupervisorRefusal::unnamed);
    if (supervisor.named) {
        supervisor.employeeId = wholeNumber(employee.firstOf({"employeeId", "id"}));
        supervisor.name = nameOf(employee);
    }
    return supervisor;
}

QCoro::Task<ErpSupervisor> ErpSupervisorAuthoriser::check(QString code, int posFunction, Wanted wanted,
                                                          std::optional<std::chrono::milliseconds> receiveTimeout) const
{
    const QString sent = codeOf(code);
    if (sent.isEmpty()) throw ErpSupervisorRefusedException(ErpSupervisorRefusal::blankCode, {}, {}, std::nullopt);
    HttpRequest request = HttpRequest::post(
        path, Json{{"authCode", (sent + QLatin1Char(',') + QString::number(posFunction)).toStdString()}});
    request.receiveTimeout = receiveTimeout;
    const HttpResponse response = co_await client_.send(std::move(request));
    ErpSupervisor supervisor = readAnswer(response, posFunction, wanted);
    supervisor.code = sent;
    co_return supervisor;
}

QCoro::Task<QString> ErpSupervisorAuthoriser::confirm(QString code, int posFunction,
                                                      std::optional<std::chrono::milliseconds> receiveTimeout) const
{
    const ErpSupervisor supervisor = co_await check(std::move(code), posFunction, Wanted::confirmation, receiveTimeout);
    co_return supervisor.code;
}

QCoro::Task<ErpSupervisor> ErpSupervisorAuthoriser::identify(QString code, int posFunction) const
{
    co_return co_await check(std::move(code), posFunction, Wanted::identity, std::nullopt);
}

} // namespace valtora
