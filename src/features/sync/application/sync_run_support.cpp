#include "features/sync/application/sync_run_support.h"

#include <QString>
#include <QUuid>

#include <utility>

namespace valtora {

std::string newSyncRunId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string trimmedSyncText(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

void reportSyncProgress(const SyncProgressCallback& onProgress, SyncRunPhase phase, SyncRunMode mode,
                        std::optional<std::string> table, std::int64_t processed, std::int64_t batchSize)
{
    if (onProgress) onProgress(SyncRunProgress{phase, mode, std::move(table), processed, batchSize});
}

} // namespace valtora
