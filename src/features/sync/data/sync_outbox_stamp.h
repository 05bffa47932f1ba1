#pragma once

// The outbox stamp: how a feature marks a row it wrote as the terminal's work waiting for upload.
// The upload queue takes every row whose stamp says PENDING and tells a newer local write by its
// sync_version, so every feature writes the stamp through these fragments, never by hand.

#include <string>

namespace valtora::syncstamp {

// For the SET list of an UPDATE: the row is pending upload at its next local version, last
// changed by the terminal, with no error left from an earlier attempt.
inline const std::string pendingUpdate = "sync_status = 'PENDING', sync_version = COALESCE(sync_version, 0) + 1, "
                                         "last_modified_source = 'TERMINAL', sync_error = NULL";

// For an INSERT: the stamp's columns, and their values in the same order. A new row is pending
// upload at version 1.
inline const std::string insertColumns = "sync_status, sync_version, last_modified_source";
inline const std::string insertValues = "'PENDING', 1, 'TERMINAL'";

} // namespace valtora::syncstamp
