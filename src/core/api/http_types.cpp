/*
 * Builds and reads the values that pass between the HTTP clients and their callers. The request
 * factories fill in method, path and one form of body; headers are matched without case. An
 * answer's bytes become a JSON value through decodeBody, which never rejects a body for its
 * content. A call that fails travels as an HttpFailure, to which withError later attaches the
 * normalised error.
 */
#include "core/api/http_types.h"

#include <algorithm>

namespace valtora {

namespace {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isJsonContentType(const QByteArray& contentType)
{
    // Parameters and case are dropped before the comparison: "Application/Problem+JSON;
    // charset=utf-8" becomes "application/problem+json" and counts as JSON through its "+json"
    // ending.
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    return mediaType == "application/json" || mediaType.endsWith("+json") || mediaType == "text/json";
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    for (const auto& [name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QByteArray& name, const QByteArray& value)
{
    // Removing first leaves one entry per name in whatever case it was set, so value() may stop at
    // the first match.
    remove(name);
    entries_.emplace_back(name, value);
}

void HttpHeaders::remove(QByteArrayView name)
{
    std::erase_if(entries_, [name](const Entry& entry) { return sameName(entry.first, name); });
}

std::optional<QByteArray> HttpHeaders::value(QByteArrayView name) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [name](const Entry& entry) { return sameName(entry.first, name); });
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

HttpRequest HttpRequest::get(QString path)
{
    HttpRequest request;
    request.method = "GET";
    request.path = std::move(path);
    return request;
}

HttpRequest HttpRequest::post(QString path, nlohmann::ordered_json body)
{
    HttpRequest request;
    request.method = "POST";
    request.path = std::move(path);
    request.body = std::move(body);
    return request;
}

HttpRequest HttpRequest::postJsonText(QString path, QByteArray jsonText)
{
    HttpRequest request;
    request.method = "POST";
    request.path = std::move(path);
    // The body member stays unset, as the text is sent in its place.
    request.jsonText = std::move(jsonText);
    return request;
}

nlohmann::ordered_json HttpResponse::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    // An empty body gives null whatever its content type; NativeAppRefreshResponse::fromJson
    // relies on this to recognise an empty answer.
    if (body.isEmpty()) return nullptr;
    if (isJsonContentType(contentType)) {
        // The last argument turns parse exceptions off: malformed JSON comes back as a discarded
        // value, and the text fallback below takes over.
        auto parsed = nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
        if (!parsed.is_discarded()) return parsed;
    }
    // Not JSON, or JSON that does not parse: callers see the text and read it as such.
    return body.toStdString();
}

QString toText(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("connection time-out");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("send time-out");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receive time-out");
    case HttpFailureKind::badCertificate:
        return QStringLiteral("bad certificate");
    case HttpFailureKind::badResponse:
        return QStringLiteral("bad response");
    case HttpFailureKind::cancelled:
        return QStringLiteral("cancelled");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connection error");
    case HttpFailureKind::unknown:
        return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return QStringLiteral("unknown");
}

// Request and response sit behind shared pointers to const, so copies of the failure, as made when
// it is caught and stored, share them instead of duplicating bodies.
HttpFailure::HttpFailure(HttpFailureKind kind, HttpRequest request, std::optional<HttpResponse> response)
    : kind_(kind), request_(std::make_shared<const HttpRequest>(std::move(request))),
      response_(std::make_shared<const std::optional<HttpResponse>>(std::move(response)))
{
    std::string text = "HTTP request failed: " + toText(kind_).toStdString();
    // With a response the text reads, for example, "HTTP request failed: bad response (status
    // 503)"; without one it ends after the kind.
    if (const auto status = statusCode()) text += " (status " + std::to_string(*status) + ")";
    text_ = std::move(text);
}

std::optional<int> HttpFailure::statusCode() const noexcept
{
    if (!response_->has_value()) return std::nullopt;
    return (*response_)->statusCode;
}

HttpFailure HttpFailure::withError(NormalizedApiException error) const
{
    HttpFailure copy = *this;
    // The text must be taken before the next line moves the error away. From here on what() of the
    // copy gives the normalised error's message, while the original failure keeps its own.
    copy.text_ = error.what();
    copy.error_ = std::make_shared<const NormalizedApiException>(std::move(error));
    return copy;
}

} // namespace valtora
