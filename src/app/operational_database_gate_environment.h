#pragma once

// Where the start-up attempt finds its folder, files, ERP address, certificate authorities, secret
// store and HTTP clients. The defaults are the terminal's own; tests replace single seams.

#include "app/operational_resources.h"
#include "core/api/erp_http_client.h"
#include "core/api/http_client.h"
#include "core/config/erp_api_base_url.h"
#include "core/database/operational/operational_database_provisioner.h"
#include "core/storage/secret_store.h"
#include "core/support/transaction_id_source.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace valtora {

// The per-user application-support folder (the platform's application-local data folder).
QCoro::Task<QString> platformApplicationSupportFolder();
// The operational database file named at build time (OPERATIONAL_DATABASE_PATH); empty when none.
QString buildTimeOperationalDatabasePath();
// A secret store on the platform's protected storage.
std::shared_ptr<SecretStore> createPlatformSecretStore();

struct OperationalDatabaseGateEnvironment {
    using FolderSource = OperationalDatabaseProvisioner::FolderSource;
    using AssetLoader = OperationalDatabaseProvisioner::AssetLoader;
    using CertificateSource = std::function<QList<QSslCertificate>()>;
    using SecretStoreFactory = std::function<std::shared_ptr<SecretStore>()>;
    // createPlainApiClient's form.
    using PlainClientFactory =
        std::function<std::unique_ptr<HttpClient>(const QUrl& baseUrl, HttpTimeouts, QList<QSslCertificate>)>;
    // createApiClient's form.
    using ErpClientFactory = std::function<std::unique_ptr<HttpClient>(
        AccessTokenGetter, AccessTokenRefresher, const QUrl& baseUrl, SessionInvalidator, TenantProfileSource,
        HttpTimeouts, QList<QSslCertificate>)>;
    // Told at the end of every attempt which handles it opened; on failure they are closed again
    // by then. For diagnostics and tests; none by default.
    using AttemptObserver = std::function<void(const OperationalGateHandles& opened, bool succeeded)>;
    // The source of transaction keys the wiring shares among the sale screen and the money
    // workflows; asked once, when the wiring is made.
    using TransactionIdSourceFactory = std::function<std::shared_ptr<TransactionIdSource>()>;

    FolderSource applicationSupportFolder = platformApplicationSupportFolder;
    // Trimmed; empty means the copy in the application-support folder, provisioned from the asset.
    QString configuredDatabasePath = buildTimeOperationalDatabasePath();
    AssetLoader assetLoader = OperationalDatabaseProvisioner::loadEmbeddedAsset;
    // The ERP base URL as text; none means the build-time ERP_API_BASE_URL.
    std::optional<QString> erpBaseUrl;
    CertificateSource trustedCaCertificates = erpTrustedCaCertificates;
    SecretStoreFactory secretStore = createPlatformSecretStore;
    HttpTimeouts httpTimeouts;
    PlainClientFactory plainClient = createPlainApiClient;
    ErpClientFactory erpClient = createApiClient;
    AttemptObserver attemptEnded;
    TransactionIdSourceFactory transactionIds = [] { return std::make_shared<RandomTransactionIdSource>(); };
};

} // namespace valtora
