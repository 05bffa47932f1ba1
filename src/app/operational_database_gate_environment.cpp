/*
 * Supplies the start-up environment's default folder, database path and secret store.
 */
#include "app/operational_database_gate_environment.h"

#include "core/storage/platform_secret_store.h"

#include <QStandardPaths>

#include <stdexcept>

namespace valtora {

QCoro::Task<QString> platformApplicationSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Thrown inside a coroutine, so the caller meets it at co_await, not at the call.
    if (folder.isEmpty()) throw std::runtime_error("The platform has no application-support folder.");
    co_return folder;
}

QString buildTimeOperationalDatabasePath()
{
    // QStringLiteral needs the macro to expand to a string literal.
    return QStringLiteral(VALTORA_OPERATIONAL_DATABASE_PATH);
}

std::shared_ptr<SecretStore> createPlatformSecretStore()
{
    return std::make_shared<PlatformSecretStore>();
}

} // namespace valtora
