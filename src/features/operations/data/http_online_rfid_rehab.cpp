/*
 * Asks the ERP to make an RFID tag usable again and turns its answer into a result or a typed
 * exception. rehab normalises the input and posts it; an HTTP failure that carries a response goes
 * to reject, and a success status goes to readAnswer, which itself falls back to reject when
 * "success" is not true. The small readers look up one key each and throw invalidResponse when its
 * rule is broken, so one bad field fails the whole answer. Both static methods work from their
 * arguments alone.
 */
#include "features/operations/data/http_online_rfid_rehab.h"

#include "core/api/erp_answer.h"
#include "features/operations/domain/operations_exceptions.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <optional>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

// Never returns, which is why the readers can dereference a value straight after the check that
// calls this.
[[noreturn]] void invalid()
{
    throw OnlineRfidRehabException(OnlineRfidRehabFailure::invalidResponse);
}

// The value when it is an object; anything else reads as an empty object.
Json objectOf(const Json& value)
{
    return value.is_object() ? value : Json::object();
}

// The member under the key compared without case; of keys that differ only by case the first wins.
const Json* member(const Json& object, const char* key)
{
    return ErpAnswer::find(object, key, ErpAnswerReading::rfidRehabilitation());
}

bool present(const Json* value)
{
    return value && !value->is_null();
}

bool isTrue(const Json* value)
{
    return value && ErpAnswer(*value, ErpAnswerReading::rfidRehabilitation()).boolean();
}

// A missing key, null or the string "false" is not false here, so reject gives such answers its
// general failure instead of a specific one.
bool isFalse(const Json* value)
{
    return value && value->is_boolean() && !value->get<bool>();
}

// A JSON number without a fraction (a float with zero fraction counts).
std::optional<qint64> wholeNumber(const Json& value)
{
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Doubles hold whole numbers exactly up to about 9.007e15, so the 9.0e15 limit keeps the
        // cast exact and within qint64. 12.0 gives 12, while 12.5 gives none.
        if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15) return std::nullopt;
        return static_cast<qint64>(number);
    }
    return std::nullopt;
}

// Missing, null, zero, negative and fractional values all fail the answer; 7 and 7.0 both give 7.
qint64 requiredPositive(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!present(value)) invalid();
    const std::optional<qint64> number = wholeNumber(*value);
    if (!number || *number <= 0) invalid();
    return *number;
}

// Only a missing key or null means "none". A value that is there must still be positive, so 0
// throws and is not read as absent.
std::optional<qint64> optionalPositive(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!present(value)) return std::nullopt;
    const std::optional<qint64> number = wholeNumber(*value);
    if (!number || *number <= 0) invalid();
    return number;
}

// A check without a result: zero and negative numbers pass, a fraction or a string throws.
void optionalWhole(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (present(value) && !wholeNumber(*value)) invalid();
}

QString requiredText(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_string()) invalid();
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!present(value)) return std::nullopt;
    if (!value->is_string()) invalid();
    return QString::fromStdString(value->get<std::string>());
}

bool requiredBoolean(const Json& object, const char* key)
{
    const Json* value = member(object, key);
    if (!value || !value->is_boolean()) invalid();
    return value->get<bool>();
}

// A text of exactly ten characters is read as a day and gives the start of that day in local time;
// other lengths must parse as an ISO date-time. The empty text is not "none": it fails to parse
// and throws.
std::optional<QDateTime> optionalDate(const Json& object, const char* key)
{
    const std::optional<QString> text = optionalText(object, key);
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.size() == 10) {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (day.isValid()) return day.startOfDay();
        invalid();
    }
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid()) invalid();
    return parsed;
}

} // namespace

// The specific exceptions need an explicit "success" false as well as the status. A 403 is split
// by "authoriser": an object together with a "tag" object means the transit branch case, null
// means the authoriser was not accepted. Every other mix, such as a 403 with no "authoriser" key
// or a body that is not an object, ends in the general rejected failure.
void HttpOnlineRfidRehab::reject(const Json& body, int statusCode)
{
    const Json answer = objectOf(body);
    if (isFalse(member(answer, "success"))) {
        const Json* tag = member(answer, "tag");
        const Json* authoriser = member(answer, "authoriser");
        const bool authoriserObject = authoriser && authoriser->is_object();
        if (statusCode == 404 && authoriserObject) throw RfidTagNotFoundException();
        if (statusCode == 403 && authoriserObject && tag && tag->is_object()) throw RfidTransitBranchException();
        // The key must be there and hold null; a missing "authoriser" does not blame the code that
        // was entered.
        if ((statusCode == 401 || statusCode == 403) && authoriser && authoriser->is_null())
            throw InvalidOperationsAuthoriserException();
    }
    throw OnlineRfidRehabException(OnlineRfidRehabFailure::rejected);
}

// Checks run in a fixed order: the body's shape, then "success", then the two nested objects, then
// their fields. A refusal is therefore reported as such even when "tag" or "authoriser" is missing
// or malformed.
RfidMutationResult HttpOnlineRfidRehab::readAnswer(const Json& body, int statusCode, const QString& requestedTagId)
{
    if (!body.is_object()) invalid();
    const Json answer = objectOf(body);
    if (!isTrue(member(answer, "success"))) reject(body, statusCode);
    const Json* tagValue = member(answer, "tag");
    const Json* authoriserValue = member(answer, "authoriser");
    if (!tagValue || !tagValue->is_object() || !authoriserValue || !authoriserValue->is_object()) invalid();
    const Json tag = objectOf(*tagValue);
    const Json authoriser = objectOf(*authoriserValue);

    // Several reads below drop their result; they are there for the check, so removing one loosens
    // what counts as a valid answer.
    requiredPositive(tag, "id");
    RfidTagSnapshot snapshot;
    snapshot.tagId = requiredText(tag, "tagid");
    snapshot.ean = optionalText(tag, "ean");
    snapshot.enabled = requiredBoolean(tag, "enabled");
    snapshot.disabled = requiredBoolean(tag, "disabled");
    optionalText(tag, "disabledreason");
    optionalDate(tag, "dateenabled");
    snapshot.dateDisabled = optionalDate(tag, "datedisabled");
    snapshot.branchId = optionalPositive(tag, "branchid");
    optionalPositive(tag, "productid");
    optionalText(tag, "binno");
    snapshot.soldDate = optionalDate(tag, "solddate");
    optionalPositive(tag, "clientid");
    optionalDate(tag, "printeddate");
    const bool rehabbed = requiredBoolean(answer, "rehabbed");
    requiredPositive(authoriser, "id");
    const QString fullName = requiredText(authoriser, "fullname");
    requiredBoolean(authoriser, "administrator");
    optionalWhole(authoriser, "level");

    // The returned tag id is upper-cased but not trimmed, so "ab12" matches a requested "AB12" and
    // " ab12" does not. requestedTagId must already be in upper case, as rehab passes it.
    const bool usable = snapshot.tagId.toUpper() == requestedTagId && !snapshot.disabled && snapshot.enabled &&
                        !snapshot.dateDisabled && !snapshot.soldDate;
    if (!usable) invalid();
    return RfidMutationResult{rehabbed ? RfidMutationOutcome::rehabbed : RfidMutationOutcome::alreadyActive,
                              std::move(snapshot), OperationsAuthoriser{fullName}};
}

QCoro::Task<RfidMutationResult> HttpOnlineRfidRehab::rehab(QString authCode, QString tagId)
{
    const QString tag = tagId.trimmed().toUpper();
    const QString code = authCode.trimmed();
    if (tag.isEmpty() || code.isEmpty()) throw InvalidOperationsInputException();

    Json body = Json::object();
    body["tagId"] = tag.toStdString();
    body["authCode"] = code.toStdString();
    // This local copy keeps the client alive while the request is suspended, and nothing after the
    // co_await reads a member of this object.
    const std::shared_ptr<HttpClient> client = client_.sharedClient();
    std::optional<HttpResponse> answered;
    std::optional<HttpResponse> refused;
    try {
        answered = co_await client->send(HttpRequest::post(rehabPath, std::move(body)));
    } catch (const HttpFailure& failure) {
        // No response means there is no body to interpret, so this case never reaches reject.
        if (!failure.response()) throw OnlineRfidRehabException(OnlineRfidRehabFailure::unavailable);
        refused = *failure.response();
    }
    // reject does not return, so answered holds a value on the next line. A failure status is
    // never read as success, even if its body says "success" true.
    if (refused) reject(refused->data, refused->statusCode);
    co_return readAnswer(answered->data, answered->statusCode, tag);
}

} // namespace valtora
