/*
 * Supplies the ERP base URL and the extra CA certificates from build-time macros; both
 * erpApiBaseUri() overloads pass requireHttpsBaseUrl() before they return.
 */
#include "core/config/erp_api_base_url.h"

#include "core/api/http_client.h"

namespace valtora {

void requireHttpsBaseUrl(const QUrl& url)
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty()) {
        throw InvalidErpApiBaseUrlException();
    }
}

QUrl erpApiBaseUri(const QString& text)
{
    // StrictMode leaves malformed text invalid instead of repairing it, so the check below refuses
    // it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    requireHttpsBaseUrl(url);
    return url;
}

QUrl erpApiBaseUri()
{
    return erpApiBaseUri(QStringLiteral(VALTORA_ERP_API_BASE_URL));
}

QList<QSslCertificate> erpTrustedCaCertificates()
{
#ifdef VALTORA_ERP_TRUSTED_CA_FILE
    const QString file = QStringLiteral(VALTORA_ERP_TRUSTED_CA_FILE);
    if (!file.isEmpty()) return loadTrustedCaFile(file);
#endif
    return {};
}

} // namespace valtora
