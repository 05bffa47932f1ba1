/*
 * Adds development CA certificates, given in memory or read from a PEM file, to the CA list of the
 * caller's TLS configuration.
 */
#include "client_trust.h"

#include <QFile>

namespace valtora::erpsim {

void trustCertificateAuthority(QSslConfiguration& configuration, const QSslCertificate& authority)
{
    // A null certificate, such as a default-constructed one, makes the call a no-op.
    if (!authority.isNull()) configuration.addCaCertificate(authority);
}

bool trustCertificateAuthorityFile(QSslConfiguration& configuration, const QString& pemFile)
{
    QFile file(pemFile);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (authorities.isEmpty()) return false;
    configuration.addCaCertificates(authorities);
    return true;
}

} // namespace valtora::erpsim
