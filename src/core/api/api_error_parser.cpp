/*
 * Maps a transport failure or an error body to one ApiError. parseHttpException() settles
 * timeouts, cancellation and connection errors by itself and hands a bad response with its data to
 * parse(), which gathers the texts, asks classify() for the code and picks the message. Code and
 * message are chosen independently: an unknown code still leaves the body's own words to show. No
 * call changes any state, so the order of calls does not matter.
 */
#include "core/api/api_error_parser.h"

#include "core/api/erp_answer.h"

#include <array>
#include <utility>

namespace valtora {

namespace {

struct KnownCode {
    const char* code;
    Recoverability recoverability;
};

// Codes must be in upper case here, since classify() compares them with the upper-cased input; a
// lower-case entry would not match. The array size is part of the type and must grow with a new
// entry.
constexpr std::array<KnownCode, 12> knownCodes{{
    {"TRANSIENT_SERVER", Recoverability::retry},
    {"TIMEOUT", Recoverability::retry},
    {"AUTH_EXPIRED", Recoverability::retry},
    {"AUTH_INVALID", Recoverability::retry},
    {"STALE_REFERENCE_DATA", Recoverability::retry},
    {"ORIGIN_CONTEXT_INVALID", Recoverability::permanent},
    {"INVALID_PAYMENT_TYPE", Recoverability::permanent},
    {"PRICING_MISMATCH", Recoverability::permanent},
    {"RECOVERABLE_CONFLICT", Recoverability::backendSupportRequired},
    {"PERMANENT_REJECTION", Recoverability::permanent},
    {"DUPLICATE_SUCCESS", Recoverability::success},
    {"UNKNOWN", Recoverability::retry},
}};

std::optional<QString> nonEmpty(QString text)
{
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The text under `key`, or, only when that key is absent or null, under the key with its first
// letter in upper case. The value is turned into text and trimmed; empty counts as absent.
std::optional<QString> readText(const nlohmann::ordered_json& object, const std::string& key)
{
    const ErpAnswer body(object, ErpAnswerReading::errorBodies());
    ErpAnswer value = body[key];
    if (value.isNull()) {
        // Only the first letter changes: "code" leads to "Code", not "CODE". The key must not be
        // empty, and the cast keeps toupper() off negative char values.
        std::string capitalised = key;
        capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
        value = body[capitalised];
        if (value.isNull()) return std::nullopt;
    }
    return nonEmpty(value.text());
}

} // namespace

QString ApiErrorParser::timeoutMessage()
{
    return QStringLiteral("The request timed out.");
}
QString ApiErrorParser::cancelledMessage()
{
    return QStringLiteral("The request was cancelled.");
}
QString ApiErrorParser::unreachableMessage()
{
    return QStringLiteral("The server could not be reached.");
}

QString ApiErrorParser::fallbackMessage(std::optional<int> httpStatus)
{
    if (httpStatus) return QStringLiteral("The request failed with status %1.").arg(*httpStatus);
    return QStringLiteral("The request could not be completed.");
}

ApiError ApiErrorParser::parseHttpException(const HttpFailure& failure) const
{
    switch (failure.kind()) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
        return ApiError(QStringLiteral("TIMEOUT"), timeoutMessage(), std::nullopt, Recoverability::retry);
    case HttpFailureKind::badResponse:
        // A bad response without its data falls through to the fallback below, which still uses
        // the failure's status if it has one.
        if (const auto& response = failure.response()) return parse(response->data, response->statusCode);
        break;
    case HttpFailureKind::cancelled:
        return ApiError(QStringLiteral("UNKNOWN"), cancelledMessage(), std::nullopt, Recoverability::retry);
    case HttpFailureKind::connectionError:
        return ApiError(QStringLiteral("TRANSIENT_SERVER"), unreachableMessage(), std::nullopt, Recoverability::retry);
    case HttpFailureKind::badCertificate:
    case HttpFailureKind::unknown:
        break;
    }
    const auto status = failure.statusCode();
    return ApiError(QStringLiteral("UNKNOWN"), fallbackMessage(status), status, Recoverability::retry);
}

ApiError ApiErrorParser::parse(const nlohmann::ordered_json& body, std::optional<int> httpStatus) const
{
    std::optional<QString> code, title, detail, message, bodyText;
    if (body.is_object()) {
        code = readText(body, "code");
        title = readText(body, "title");
        detail = readText(body, "detail");
        message = readText(body, "message");
    } else if (body.is_string()) {
        bodyText = nonEmpty(QString::fromStdString(body.get<std::string>()));
    }
    auto classification = classify(code, httpStatus);
    // The first one present wins: with detail absent, message "Declined" and title "Error", the
    // text is "Declined". The strings are copied, so title can still be moved into the error below
    // even when it also served as the message.
    QString text = detail     ? *detail
                   : message  ? *message
                   : title    ? *title
                   : bodyText ? *bodyText
                              : fallbackMessage(httpStatus);
    return ApiError(std::move(classification.code), std::move(text), httpStatus, classification.recoverability,
                    std::move(title), std::move(classification.rawCode));
}

ApiErrorClassification ApiErrorParser::classify(const std::optional<QString>& code, std::optional<int> httpStatus) const
{
    // A blank code counts as none, so the status decides: 403 gives AUTH_INVALID, 503
    // TRANSIENT_SERVER, and 404 stays UNKNOWN.
    const std::optional<QString> trimmed = code ? nonEmpty(*code) : std::nullopt;
    if (!trimmed) {
        QString byStatus = QStringLiteral("UNKNOWN");
        if (httpStatus) {
            const int status = *httpStatus;
            if (status == 401 || status == 403) {
                byStatus = QStringLiteral("AUTH_INVALID");
            } else if (status == 408) {
                byStatus = QStringLiteral("TIMEOUT");
            } else if (status >= 500) {
                byStatus = QStringLiteral("TRANSIENT_SERVER");
            }
        }
        return {byStatus, Recoverability::retry, std::nullopt};
    }
    const QString upper = trimmed->toUpper();
    for (const auto& known : knownCodes) {
        if (upper == QLatin1String(known.code)) return {upper, known.recoverability, std::nullopt};
    }
    // The status is not consulted once a code is present: "abc_1" with 401 gives UNKNOWN and not
    // AUTH_INVALID, and "abc_1" is kept in its own case as rawCode.
    return {QStringLiteral("UNKNOWN"), Recoverability::retry, trimmed};
}

} // namespace valtora
