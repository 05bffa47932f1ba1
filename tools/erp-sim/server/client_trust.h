#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace valtora::erpsim {

// Client side: make a TLS configuration trust a development CA (the simulator's) on top of the
// CAs it already trusts. Verification stays on; only the set of trusted roots grows.
//
// With QNetworkAccessManager, apply it before the first request to the host (on the request's
// configuration or the default one): a manager whose handshake with a host failed once keeps
// failing for that host.
void trustCertificateAuthority(QSslConfiguration& configuration, const QSslCertificate& authority);

// Same, from a PEM file holding one or more CA certificates (the terminal's "trusted development
// CA file"). False, leaving the configuration unchanged, when the file cannot be read or holds no
// certificate.
bool trustCertificateAuthorityFile(QSslConfiguration& configuration, const QString& pemFile);

} // namespace valtora::erpsim
