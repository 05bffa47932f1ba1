#pragma once

#include <QString>
#include <QTemporaryDir>

namespace valtora::test {

// The schema asset as the build made it, and the older schema files derived from it.
QString schemaAssetFile();
QString legacySchemaFile(const QString& name);

// Copies a file into the folder under a name; fails the calling test when the copy fails.
QString copyInto(const QString& source, const QTemporaryDir& folder, const QString& name);

} // namespace valtora::test
