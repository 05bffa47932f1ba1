/*
 * Creates a customer in the ERP with a single POST and accepts the reply only if it proves to
 * belong to that request. create() checks the request id and the draft before sending, sorts
 * transport failures into refused and unanswered, and passes the body to readAnswer(). The request
 * id ties the two ends together: it goes out in the body and must come back as the customer's
 * GUID.
 */
#include "features/sales/data/api/http_online_customer_creation.h"

#include "core/api/erp_answer.h"
#include "features/sales/domain/local_sales_exception.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>
#include <string>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

const QString customersPath = QStringLiteral("/api/native-pos/customers");

// Wants the plain hyphenated form, in either case and without braces, and turns down the all-zero
// UUID.
bool isRequestId(const QString& id)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(id).hasMatch() && id != QLatin1String("00000000-0000-0000-0000-000000000000");
}

Json text(const QString& value)
{
    return value.trimmed().toStdString();
}

// The answer's members by key compared without case; of keys that differ only by case the first wins.
const Json* memberIgnoringCase(const Json& object, const char* key)
{
    return ErpAnswer::find(object, key, ErpAnswerReading::customerCreation());
}

enum class Sent { answered, noAnswer, refused };

QCoro::Task<HttpResponse> post(std::shared_ptr<HttpClient> client, Json body)
{
    co_return co_await client->send(HttpRequest::post(customersPath, std::move(body)));
}

} // namespace

// Every text is trimmed, and an empty field is sent as "" rather than left out.
Json HttpOnlineCustomerCreation::requestBody(const LocalCustomerDraft& d, const QString& requestId)
{
    Json o = Json::object();
    o["requestId"] = text(requestId);
    o["firstName"] = text(d.firstName);
    o["surname"] = text(d.surname);
    o["company"] = text(d.company);
    o["email"] = text(d.email);
    o["cell"] = text(d.cell);
    o["address"] = text(d.address);
    o["city"] = text(d.city);
    o["state"] = text(d.state);
    o["country"] = text(d.country);
    o["postalCode"] = text(d.postalCode);
    o["phone"] = text(d.phone);
    o["vatNo"] = text(d.vatNo);
    o["crn"] = text(d.crn);
    o["withoutVat"] = d.withoutVat;
    return o;
}

CreatedCustomerIdentity HttpOnlineCustomerCreation::readAnswer(const Json& body, const QString& requestId)
{
    const auto invalid = [] { return OnlineCustomerCreationException(OnlineCustomerCreationFailure::invalidResponse); };
    if (!body.is_object()) throw invalid();
    const Json* success = memberIgnoringCase(body, "success");
    // Checked before the other members, so a refusal that carries no customer data is reported as
    // rejected, not as an invalid response.
    if (success != nullptr && *success == Json(false)) {
        throw OnlineCustomerCreationException(OnlineCustomerCreationFailure::rejected);
    }
    const Json* id = memberIgnoringCase(body, "id");
    const Json* customerNo = memberIgnoringCase(body, "customerno");
    const Json* guid = memberIgnoringCase(body, "guidcustomer");
    if (success == nullptr || !ErpAnswer(*success, ErpAnswerReading::customerCreation()).boolean() || id == nullptr ||
        !id->is_number() || customerNo == nullptr || !customerNo->is_string() || guid == nullptr ||
        !guid->is_string()) {
        throw invalid();
    }
    std::optional<qint64> idValue;
    if (id->is_number_integer()) {
        // An unsigned value above the signed 64-bit maximum leaves idValue empty, and the answer
        // is then invalid.
        if (id->is_number_unsigned() ? id->get<std::uint64_t>() <= std::uint64_t(INT64_MAX) : true) {
            idValue = id->get<std::int64_t>();
        }
    } else {
        const double d = id->get<double>();
        // A whole number written as a decimal is accepted: 42.0 gives 42, while 42.5 leaves
        // idValue empty.
        if (std::isfinite(d) && d == std::floor(d) && d < 9.2e18) idValue = static_cast<qint64>(d);
    }
    const QString number = QString::fromStdString(customerNo->get<std::string>()).trimmed();
    const QString guidText = QString::fromStdString(guid->get<std::string>()).trimmed();
    // The GUID must equal the request id apart from case; otherwise the answer describes some
    // other customer and its id must not be used.
    if (!idValue || *idValue <= 0 || number.isEmpty() ||
        guidText.compare(requestId.trimmed(), Qt::CaseInsensitive) != 0) {
        throw invalid();
    }
    return CreatedCustomerIdentity{*idValue, number, guidText.toLower()};
}

QCoro::Task<CreatedCustomerIdentity> HttpOnlineCustomerCreation::create(LocalCustomerDraft draft, QString requestId)
{
    const QString id = requestId.trimmed();
    // An id of the wrong form ends the call here, with nothing sent.
    if (!isRequestId(id)) throw InvalidCheckoutException();
    checkCustomerDraft(draft);

    std::optional<HttpResponse> response;
    Sent sent = Sent::answered;
    try {
        response = co_await post(client_.sharedClient(), requestBody(draft, id));
    } catch (const HttpFailure& failure) {
        // Any failure that carries a response counts as refused, whatever its status; one without
        // a response is unavailable. Exceptions of other types pass on to the caller.
        sent = failure.response() ? Sent::refused : Sent::noAnswer;
    }
    if (sent == Sent::noAnswer) throw OnlineCustomerCreationException(OnlineCustomerCreationFailure::unavailable);
    if (sent == Sent::refused) throw OnlineCustomerCreationException(OnlineCustomerCreationFailure::rejected);
    // The trimmed id that was sent is also the one the answer is compared with.
    co_return readAnswer(response->data, id);
}

} // namespace valtora
