#pragma once

// The ERP's session endpoint: "POST /api/native-apps/refresh" with the device's refresh token
// answers a new access token. It is called through the plain client, without tenant headers and
// without a bearer token. The refresh token and the access token are credentials: they never
// reach a log or an exception text.

#include "core/api/http_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace valtora {

struct NativeAppRefreshRequest {
    QString refreshToken;

    // {"refreshToken": ...}
    nlohmann::ordered_json toJson() const;
};

struct NativeAppRefreshResponse {
    bool success = false;
    QString accessToken;
    QDateTime accessTokenExpiresUtc;

    // Reads success (a JSON boolean), accessToken (non-empty text) and accessTokenExpiresUtc
    // (non-empty ISO-8601 text with a zone), in that order, whatever success says. Throws
    // NativeAppResponseFormatException("Empty native-app response.") for a null body and
    // ("Invalid native-app response field: <name>.") for the first member that does not read.
    static NativeAppRefreshResponse fromJson(const nlohmann::ordered_json& body);
};

// The ERP refused the device session (401, or success false), or there is no config row.
class InvalidNativeAppSessionException final : public std::runtime_error {
public:
    InvalidNativeAppSessionException() : std::runtime_error("The ERP refused the device session.") {}
};

// The session endpoint failed in another way: no answer, a time-out, another error status.
class NativeAppServiceUnavailableException final : public std::runtime_error {
public:
    NativeAppServiceUnavailableException() : std::runtime_error("The ERP session service is unavailable.") {}
};

// The session endpoint's answer was empty or malformed.
class NativeAppResponseFormatException final : public std::runtime_error {
public:
    explicit NativeAppResponseFormatException(const std::string& message) : std::runtime_error(message) {}
};

class NativeAppAuthApi {
public:
    virtual ~NativeAppAuthApi() = default;
    virtual QCoro::Task<NativeAppRefreshResponse> refresh(NativeAppRefreshRequest request) = 0;
};

class HttpNativeAppAuthApi final : public NativeAppAuthApi {
public:
    // Borrows the plain client (see createPlainApiClient).
    explicit HttpNativeAppAuthApi(HttpClient& plainClient) : client_(plainClient) {}

    QCoro::Task<NativeAppRefreshResponse> refresh(NativeAppRefreshRequest request) override;

private:
    HttpClient& client_;
};

} // namespace valtora
