#pragma once

// Small helpers that the engine and its units share: a run's id, its progress reports and the
// trimming of texts received or passed in.

#include "features/sync/domain/sync_enums.h"
#include "features/sync/domain/sync_run.h"

#include <cstdint>
#include <optional>
#include <string>

namespace valtora {

class SyncJournal;

// A new run id: a UUID without braces.
std::string newSyncRunId();

// The text without leading and trailing white space.
std::string trimmedSyncText(const std::string& text);

// Reports the progress to the callback, when there is one.
void reportSyncProgress(const SyncProgressCallback& onProgress, SyncRunPhase phase, SyncRunMode mode,
                        std::optional<std::string> table, std::int64_t processed, std::int64_t batchSize);

// Journals a failed step. A failure of the journal itself is only logged: the step's own failure
// is what the caller must see.
void journalSyncFailure(SyncJournal& journal, SyncDirection direction, const std::string& text,
                        const std::string& runId, const std::optional<std::string>& table = std::nullopt,
                        bool updatesSyncFreshness = true);

} // namespace valtora
