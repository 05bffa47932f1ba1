#pragma once

#include "features/reprints/domain/reprints.h"

namespace valtora {

class AppLocalizations;

// The printed captions of every reprinted document and payment receipt: the 48 shift slip captions
// first, in their order, then those of invoices, transfers and payment documents; Spanish with the
// Spanish localisation, English with any other. Each call answers a new map of its own.
ReprintLabels reprintLabels(const AppLocalizations& localizations);

} // namespace valtora
