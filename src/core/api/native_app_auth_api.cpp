/*
 * Exchanges the device's refresh token for a new access token and checks the answer strictly
 * before anyone uses it. The request is posted through the borrowed client, and a failed call is
 * translated into one of two exceptions: session refused or service unavailable. A successful call
 * goes through fromJson, where a missing or malformed field throws a format exception. These
 * messages name the field but never its value, since the values are credentials.
 */
#include "core/api/native_app_auth_api.h"

#include "core/api/erp_answer.h"

#include "core/config/utc_time.h"
#include "core/support/logging.h"

#include <optional>

namespace valtora {

namespace {

[[noreturn]] void invalidField(const char* name)
{
    throw NativeAppResponseFormatException(std::string("Invalid native-app response field: ") + name + ".");
}

// The member under its own name, or else under a name that differs only in case.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& body, const std::string& name)
{
    return ErpAnswer::find(body, name, ErpAnswerReading::deviceSession());
}

QString nonEmptyText(const nlohmann::ordered_json& body, const char* name)
{
    const auto* value = member(body, name);
    if (!value || !value->is_string()) invalidField(name);
    QString text = QString::fromStdString(value->get<std::string>());
    // Trimming serves the check only: text of nothing but blanks is refused, while other text is
    // returned with its surrounding blanks intact.
    if (text.trimmed().isEmpty()) invalidField(name);
    return text;
}

} // namespace

nlohmann::ordered_json NativeAppRefreshRequest::toJson() const
{
    return nlohmann::ordered_json{{"refreshToken", refreshToken.toStdString()}};
}

NativeAppRefreshResponse NativeAppRefreshResponse::fromJson(const nlohmann::ordered_json& body)
{
    if (body.is_null()) throw NativeAppResponseFormatException("Empty native-app response.");
    NativeAppRefreshResponse response;
    const auto* success = member(body, "success");
    if (!success || !success->is_boolean()) invalidField("success");
    // A false value does not stop the reading; the caller decides what it means.
    response.success = success->get<bool>();
    response.accessToken = nonEmptyText(body, "accessToken");
    // nonEmptyText returns the text untrimmed, so blanks around the time are removed here before
    // parsing.
    const auto expiry = parseIsoTimeWithZone(nonEmptyText(body, "accessTokenExpiresUtc").trimmed());
    if (!expiry) invalidField("accessTokenExpiresUtc");
    response.accessTokenExpiresUtc = *expiry;
    return response;
}

QCoro::Task<NativeAppRefreshResponse> HttpNativeAppAuthApi::refresh(NativeAppRefreshRequest request)
{
    HttpRequest post = HttpRequest::post(QStringLiteral("/api/native-apps/refresh"), request.toJson());
    std::optional<HttpResponse> response;
    std::optional<HttpFailure> failure;
    try {
        response = co_await client_.send(std::move(post));
    } catch (const HttpFailure& e) {
        failure = e;
    }
    if (failure) {
        qCWarning(logging::api) << "native-app session refresh failed:" << failure->what();
        // Only a 401 means the session itself was refused. A failure without an answer, such as a
        // time-out, has no status, compares unequal to 401 and counts as unavailable.
        if (failure->statusCode() == 401) throw InvalidNativeAppSessionException();
        throw NativeAppServiceUnavailableException();
    }
    co_return NativeAppRefreshResponse::fromJson(response->data);
}

} // namespace valtora
