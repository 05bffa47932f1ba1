#pragma once

#include "core/support/decimal.h"

#include <optional>

namespace valtora {

// The measured quantity of a weighed or measured item as the measurement dialog hands it back.
struct MeasurementInput {
    Decimal measure;                    // above 0
    Decimal base;                       // above 0
    std::optional<Decimal> sellingPrice; // above 0; only for a manually priced product

    friend bool operator==(const MeasurementInput&, const MeasurementInput&) = default;
};

} // namespace valtora
