#pragma once

#include <QSslCertificate>
#include <QSslKey>

#include <chrono>

namespace valtora::erpsim {

// What the stand-in serves TLS with: a throw-away certificate authority and a server certificate
// it signed for 127.0.0.1 and localhost. Everything lives in memory; a caller that needs the CA on
// disk (the demo's terminal) writes caCertificate.toPem() itself.
struct ServerCredentials {
    QSslCertificate caCertificate;
    QSslCertificate serverCertificate;
    QSslKey serverKey;
};

// Makes fresh EC P-256 keys and both certificates, valid from a few minutes ago (clock skew) for
// the given time. Throws std::runtime_error when OpenSSL or Qt refuses any step.
ServerCredentials makeThrowAwayCredentials(std::chrono::seconds validity = std::chrono::hours(24));

} // namespace valtora::erpsim
