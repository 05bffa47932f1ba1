#pragma once

// The ERP API base URL, fixed at build time (ERP_API_BASE_URL). Only an absolute https URL with a
// host is accepted, in every build: the device's bearer token and the tenant headers never travel
// in clear text.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace valtora {

class InvalidErpApiBaseUrlException final : public std::runtime_error {
public:
    InvalidErpApiBaseUrlException() : std::runtime_error("ERP_API_BASE_URL must be HTTPS in release builds.") {}
};

// The build-time setting, checked.
QUrl erpApiBaseUri();
// The given text, checked the same way.
QUrl erpApiBaseUri(const QString& text);
// Throws InvalidErpApiBaseUrlException unless the URL is absolute https with a host.
void requireHttpsBaseUrl(const QUrl& url);

// Development and test setting: the certificate authorities of the PEM file named at build time by
// VALTORA_ERP_TRUSTED_CA_FILE (a local ERP stand-in's CA), trusted besides the system's own; empty
// when the build names no file. Throws std::runtime_error when the named file cannot be read.
QList<QSslCertificate> erpTrustedCaCertificates();

} // namespace valtora
