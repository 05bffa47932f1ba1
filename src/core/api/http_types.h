#pragma once

// The values that travel through the terminal's HTTP clients: requests with their per-request
// flags, decoded responses and the one failure type, which says what kind of failure it was.
//
// Requests carry the bearer token in their headers. None of these types has a debug or text form
// that shows headers or bodies, and HttpFailure::what() names only the kind and the status.

#include "core/api/api_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace valtora {

// Header names compared without case, as HTTP does; the order of first setting is kept.
class HttpHeaders {
public:
    using Entry = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces every value held under the name.
    void set(const QByteArray& name, const QByteArray& value);
    void remove(QByteArrayView name);
    std::optional<QByteArray> value(QByteArrayView name) const;
    bool contains(QByteArrayView name) const { return value(name).has_value(); }
    bool isEmpty() const noexcept { return entries_.empty(); }
    const std::vector<Entry>& entries() const noexcept { return entries_; }

    friend bool operator==(const HttpHeaders&, const HttpHeaders&) = default;

private:
    std::vector<Entry> entries_;
};

// Flags that travel with a request and with its resend.
struct RequestFlags {
    // No bearer token is added, and a 401 answer is not refreshed.
    bool skipBearerToken = false;
    // Set on the one resend after a token refresh; its 401 is not refreshed again.
    bool retriedAfterAccessTokenRefresh = false;

    friend bool operator==(const RequestFlags&, const RequestFlags&) = default;
};

struct HttpRequest {
    QByteArray method = "GET";
    // Relative to the client's base URL ("/api/ping"). Absolute URLs are refused, so a request can
    // never carry the device's bearer token to another host.
    QString path;
    QUrlQuery query;
    HttpHeaders headers;
    // Sent as JSON ("application/json") when present.
    std::optional<nlohmann::ordered_json> body;
    // A JSON body already written out, sent as it stands in place of `body` when not null. Copies
    // of the request share it: a large body is serialised once, however often the request is
    // copied or sent again.
    QByteArray jsonText;
    RequestFlags flags;
    // Replaces the client's receive time-out for this request alone (the synchronisation upload
    // waits longer for the ERP to post a whole batch).
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // Called once the whole body has been handed to the network stack, before the answer comes
    // (again if the request is sent again). A caller with work of its own does it from there
    // while the server answers. Not called for a request without a body or one that fails
    // before it is written.
    std::function<void()> written;

    static HttpRequest get(QString path);
    static HttpRequest post(QString path, nlohmann::ordered_json body);
    // A POST of JSON text the caller has written out (valid JSON, UTF-8).
    static HttpRequest postJsonText(QString path, QByteArray jsonText);
};

struct HttpResponse {
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray rawBody;
    // The decoded body: the JSON value when the body is JSON, the text as a JSON string when it is
    // not, and null when there is no body.
    nlohmann::ordered_json data;

    // Decodes the body as the clients do.
    static nlohmann::ordered_json decodeBody(const QByteArray& body, const QByteArray& contentType);
};

enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse, // an answer whose status lies outside 200 to 299
    cancelled,
    connectionError,
    unknown,
};

QString toText(HttpFailureKind kind);

// A failed HTTP call. The shared ERP client places a NormalizedApiException in the failure as its
// error object; failures of the plain client carry none.
class HttpFailure : public std::exception {
public:
    HttpFailure(HttpFailureKind kind, HttpRequest request, std::optional<HttpResponse> response = std::nullopt);

    HttpFailureKind kind() const noexcept { return kind_; }
    const HttpRequest& request() const noexcept { return *request_; }
    const std::optional<HttpResponse>& response() const noexcept { return *response_; }
    std::optional<int> statusCode() const noexcept;
    // The normalised error, or null when the failure was not normalised.
    const NormalizedApiException* normalizedError() const noexcept { return error_.get(); }

    // A copy with the same kind, request and response and the given error object.
    HttpFailure withError(NormalizedApiException error) const;

    const char* what() const noexcept override { return text_.c_str(); }

private:
    HttpFailureKind kind_;
    std::shared_ptr<const HttpRequest> request_;
    std::shared_ptr<const std::optional<HttpResponse>> response_;
    std::shared_ptr<const NormalizedApiException> error_;
    std::string text_;
};

} // namespace valtora
