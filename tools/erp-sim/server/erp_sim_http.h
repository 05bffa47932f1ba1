#pragma once

#include <QByteArray>
#include <QHash>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace valtora::erpsim {

using Method = QHttpServerRequest::Method;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// "GET", "POST", ... for journals and messages.
QByteArray methodName(Method method);

// Case-insensitive lookup; an empty array when the header is absent.
QByteArray headerValue(const HeaderList& headers, const QByteArray& name);
bool hasHeader(const HeaderList& headers, const QByteArray& name);

// Who may call an endpoint. Device-session endpoints pass the common guard first: the bearer
// token must be one the simulator issued and has not expired, and the three tenant headers must
// name the tenant of the device the token was issued to.
enum class Access { anonymous, deviceSession };

struct ErpSimTenant {
    QString databaseName;
    QString databaseHost;
    int databasePort = 0;

    bool operator==(const ErpSimTenant&) const = default;
};

// The device on whose session a guarded request came.
struct ErpSimCaller {
    int accessTokenId = 0;
    ErpSimTenant tenant;
};

// A request as the handlers see it: a copy, so it can outlive the connection (delayed answers).
struct ErpSimRequest {
    Method method = Method::Unknown;
    QString path;
    QUrlQuery query;
    HeaderList headers;
    QByteArray body;
    QHash<QString, QString> pathParameters; // "{id}" segments of the endpoint's pattern
    std::optional<ErpSimCaller> caller;     // set on device-session endpoints

    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
    // The body as a JSON object, or none when it is not one.
    std::optional<QJsonObject> jsonObject() const;
};

struct ErpSimResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;

    static ErpSimResponse json(int status, const QJsonObject& body);
    // The error body the terminal's error parser reads: {"success":false,"code":...,"message":...};
    // an empty code is left out, so that the client classifies by status.
    static ErpSimResponse error(int status, const QString& code, const QString& message);
    // The ERP's answer for an operation it already holds: {"success":true,"code":"DUPLICATE_SUCCESS",
    // "message":...} with `extra` merged in. The status is not 2xx; the client treats it as success.
    static ErpSimResponse duplicateSuccess(const QJsonObject& extra = {}, int status = 409);

    // The full HTTP/1.1 message: status line, Content-Type, Content-Length and body.
    QByteArray encode() const;
};

using Handler = std::function<ErpSimResponse(const ErpSimRequest&)>;

} // namespace valtora::erpsim
