/*
 * Converts between raw bytes and the forms the handlers work with: header lookup, JSON body
 * parsing, the standard answer bodies and the final HTTP/1.1 text. error() and duplicateSuccess()
 * build a JSON object and pass it to json(), which stores it as compact bytes; encode() then puts
 * the status line and headers in front of those bytes. Nothing here keeps state between calls.
 */
#include "erp_sim_http.h"

#include <QJsonDocument>

namespace valtora::erpsim {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // A status outside the list still gets a phrase: 418 goes out as "HTTP/1.1 418 Status".
    default:
        return "Status";
    }
}

} // namespace

QByteArray methodName(Method method)
{
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Put:
        return "PUT";
    case Method::Delete:
        return "DELETE";
    case Method::Post:
        return "POST";
    case Method::Head:
        return "HEAD";
    case Method::Options:
        return "OPTIONS";
    case Method::Patch:
        return "PATCH";
    case Method::Connect:
        return "CONNECT";
    case Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

QByteArray headerValue(const HeaderList& headers, const QByteArray& name)
{
    // The first match wins when a header is repeated. An absent header and one with an empty value
    // both give an empty array; hasHeader() tells them apart.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

bool hasHeader(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

std::optional<QJsonObject> ErpSimRequest::jsonObject() const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body is a parse error, and a top-level array is valid JSON but no object; both give
    // nullopt, while "{}" gives an empty object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

ErpSimResponse ErpSimResponse::json(int status, const QJsonObject& body)
{
    return {status, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

ErpSimResponse ErpSimResponse::error(int status, const QString& code, const QString& message)
{
    QJsonObject body{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
    if (!code.isEmpty()) body.insert(QStringLiteral("code"), code);
    return json(status, body);
}

ErpSimResponse ErpSimResponse::duplicateSuccess(const QJsonObject& extra, int status)
{
    // success and code are inserted after `extra` is copied, so they overwrite keys of the same
    // name in it, whereas a message in `extra` is kept.
    QJsonObject body = extra;
    body.insert(QStringLiteral("success"), true);
    body.insert(QStringLiteral("code"), QStringLiteral("DUPLICATE_SUCCESS"));
    if (!body.contains(QStringLiteral("message")))
        body.insert(QStringLiteral("message"), QStringLiteral("The operation was already recorded."));
    return json(status, body);
}

QByteArray ErpSimResponse::encode() const
{
    QByteArray message = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty()) message += "Content-Type: " + contentType + "\r\n";
    // size() counts the bytes of the encoded body, not characters, as Content-Length requires. The
    // second CRLF is the blank line that ends the headers.
    message += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    message += body;
    return message;
}

} // namespace valtora::erpsim
