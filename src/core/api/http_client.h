#pragma once

// The HTTP client port the ERP gateways send through, and the options of its network
// implementation.

#include "core/api/http_types.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>

namespace valtora {

struct HttpTimeouts {
    // Until the connection (and its TLS handshake) stands.
    std::chrono::milliseconds connect{std::chrono::seconds(10)};
    // Until the request has been written.
    std::chrono::milliseconds send{std::chrono::seconds(20)};
    // Until the answer begins, and between two parts of it.
    std::chrono::milliseconds receive{std::chrono::seconds(20)};
};

struct HttpClientOptions {
    QUrl baseUrl;
    HttpTimeouts timeouts;
    // Development and test setting: certificate authorities trusted besides the system's own
    // (erp-sim's, for one). Certificate verification itself is never switched off.
    QList<QSslCertificate> trustedCaCertificates;
};

// Reads PEM certificates from a development CA file; throws std::runtime_error("The trusted CA
// file could not be read.") when the file is missing or holds no certificate.
QList<QSslCertificate> loadTrustedCaFile(const QString& path);

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Answers a response whose status lies in 200 to 299; every other outcome throws HttpFailure.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;

    // Closes forcibly: requests in flight fail as cancelled, and so do requests sent later.
    virtual void close() = 0;
};

} // namespace valtora
