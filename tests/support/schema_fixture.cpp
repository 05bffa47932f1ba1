/*
 * Finds the schema files through paths fixed at compile time and gives a test a writable copy of
 * its own, so that the originals stay unchanged.
 */
#include "support/schema_fixture.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace valtora::test {

QString schemaAssetFile() { return QStringLiteral(VALTORA_SCHEMA_ASSET_FILE); }

QString legacySchemaFile(const QString& name)
{
    return QDir(QStringLiteral(VALTORA_LEGACY_SCHEMA_DIR)).filePath(name + QStringLiteral(".sqlite3"));
}

QString copyInto(const QString& source, const QTemporaryDir& folder, const QString& name)
{
    const QString target = folder.filePath(name);
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        throw std::runtime_error("could not copy " + source.toStdString() + " to " + target.toStdString());
    }
    // The copy takes over the source's permissions, which may be read-only.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

} // namespace valtora::test
