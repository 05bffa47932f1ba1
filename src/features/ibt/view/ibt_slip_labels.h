#pragma once

#include "features/ibt/domain/ibt_slip_document.h"

namespace valtora {

class AppLocalizations;

// The slip's labels in the language of `localizations`.
IbtSlipLabels ibtSlipLabels(const AppLocalizations& localizations);
// The labels of the active language.
IbtSlipLabels ibtSlipLabels();

} // namespace valtora
