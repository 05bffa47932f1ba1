#pragma once

#include "features/sync/domain/sync_failure.h"
#include "l10n/app_localizations.h"

#include <QString>

namespace valtora {

// A synchronisation failure in words, in the language of `localizations`: the ERP's refusal with
// its HTTP status and its own message, the other kinds in the terminal's words.
QString syncFailureText(const AppLocalizations& localizations, const SyncFailure& failure);

} // namespace valtora
