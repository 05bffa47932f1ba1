#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace valtora {

// Decides which operational database file is used and, when the application manages its own copy,
// writes that copy once from the schema asset.
class OperationalDatabaseProvisioner {
public:
    static constexpr auto fileName = "valtora_pos.sqlite3";
    static constexpr auto assetKey = "database/schema/valtora_pos.sqlite3";

    using FolderSource = std::function<QCoro::Task<QString>()>;
    using AssetLoader = std::function<QByteArray(const QString& key)>;

    OperationalDatabaseProvisioner(QString configuredPath, FolderSource applicationSupportFolder,
                                   AssetLoader assetLoader);

    // The path of the file to open. A configured path is used as it is (trimmed) and never
    // created; otherwise the copy in the application-support folder, provisioned on first use.
    QCoro::Task<QString> resolve() const;

    // Loads an asset from the application's embedded resources; throws when it is missing.
    static QByteArray loadEmbeddedAsset(const QString& key);

private:
    QString configuredPath_;
    FolderSource applicationSupportFolder_;
    AssetLoader assetLoader_;
};

// A file-system step of provisioning failed; carries what and where.
class ProvisioningException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace valtora
