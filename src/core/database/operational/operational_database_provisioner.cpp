/*
 * Settles which database file to open. A configured path is returned at once, without a look at
 * the disk. Otherwise the file in the application-support folder is used, and if it is absent the
 * asset is written under a temporary name, synced and renamed. The final name therefore appears
 * only on a fully written copy, which is why an existing file can be returned without reading it.
 */
#include "core/database/operational/operational_database_provisioner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace valtora {

OperationalDatabaseProvisioner::OperationalDatabaseProvisioner(QString configuredPath,
                                                               FolderSource applicationSupportFolder,
                                                               AssetLoader assetLoader)
    : configuredPath_(std::move(configuredPath)), applicationSupportFolder_(std::move(applicationSupportFolder)),
      assetLoader_(std::move(assetLoader))
{
}

QCoro::Task<QString> OperationalDatabaseProvisioner::resolve() const
{
    const QString configured = configuredPath_.trimmed();
    if (!configured.isEmpty()) co_return configured;

    const QString folder = co_await applicationSupportFolder_();
    if (!QDir().mkpath(folder)) {
        throw ProvisioningException("The application-support folder could not be created: " + folder.toStdString());
    }
    const QString target = QDir(folder).filePath(QString::fromLatin1(fileName));
    // An existing file is never replaced from the asset, whatever it holds.
    if (QFileInfo::exists(target)) co_return target;

    const QByteArray bytes = assetLoader_(QString::fromLatin1(assetKey));
    // Lies beside the target, so that the rename stays within one file system.
    const QString installing = target + QStringLiteral(".installing");
    {
        // Truncate clears what an interrupted start may have left under this name.
        QFile out(installing);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw ProvisioningException("The database copy could not be created: " + out.errorString().toStdString());
        }
        // The order matters: write may only fill Qt's buffer, flush hands it to the system and
        // fsync waits for the disk. Without the sync, a power loss after the rename could leave
        // the final name on an incomplete file. A short write counts as a failure.
        if (out.write(bytes) != bytes.size() || !out.flush() || ::fsync(out.handle()) != 0) {
            throw ProvisioningException("The database copy could not be written: " + out.errorString().toStdString());
        }
        out.close();
    }
    // QFile::rename never replaces an existing target, so a copy finished by another start wins.
    QFile copy(installing);
    if (!copy.rename(target)) {
        if (QFileInfo::exists(target)) {
            QFile::remove(installing);
            co_return target;
        }
        throw ProvisioningException("The database copy could not be renamed: " + copy.errorString().toStdString());
    }
    co_return target;
}

QByteArray OperationalDatabaseProvisioner::loadEmbeddedAsset(const QString& key)
{
    // The ":/" prefix addresses Qt's compiled-in resources.
    QFile asset(QStringLiteral(":/") + key);
    if (!asset.open(QIODevice::ReadOnly)) {
        throw ProvisioningException("The application asset " + key.toStdString() + " could not be loaded.");
    }
    return asset.readAll();
}

} // namespace valtora
