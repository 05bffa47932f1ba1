/*
 * Stateless helpers for run ids, text trimming, progress reports and the journalling of failed
 * steps.
 */
#include "features/sync/application/sync_run_support.h"

#include "core/support/logging.h"
#include "features/sync/domain/sync_journal.h"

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
    // Trimming goes through QString, so Unicode white space goes too, and a text of nothing but
    // white space comes back empty.
    return QString::fromStdString(text).trimmed().toStdString();
}

void reportSyncProgress(const SyncProgressCallback& onProgress, SyncRunPhase phase, SyncRunMode mode,
                        std::optional<std::string> table, std::int64_t processed, std::int64_t batchSize)
{
    if (onProgress) onProgress(SyncRunProgress{phase, mode, std::move(table), processed, batchSize});
}

void journalSyncFailure(SyncJournal& journal, SyncDirection direction, const std::string& text,
                        const std::string& runId, const std::optional<std::string>& table, bool updatesSyncFreshness)
{
    // Swallows a std::exception from the journal, so a caller that is handling the step's failure
    // can still pass that one on.
    try {
        journal.recordRun(direction, text, runId, SyncLogStatus::failed, table, updatesSyncFreshness);
    } catch (const std::exception& bookkeeping) {
        qCWarning(logging::sync) << "Journalling a failed synchronization step did not succeed:" << bookkeeping.what();
    }
}

} // namespace valtora
