#pragma once

// A weighed or measured item scanned from a scale label: "W", the product's barcode, "-" and the
// quantity, for example "W600-0.75" (the "W" may be lower case). The sale keeps the whole scan as
// the line's temporary barcode, so the quantity sold can be traced back to the label.

#include "core/support/decimal.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace valtora {

struct WeightedBarcode {
    QString barcode;  // the product's barcode, trimmed, never empty
    Decimal quantity; // greater than 0, exactly as printed
    QString text;     // the whole scan, trimmed, letter case kept

    // The label's parts, or nothing when the scan is not a weighted barcode (it may still be
    // another kind of code). The barcode ends at the last "-", because the quantity never holds
    // one; the quantity is ASCII digits, optionally a point and more digits ("1." and ".5" are
    // refused). Never throws.
    static std::optional<WeightedBarcode> parse(QStringView scannedText);

    friend bool operator==(const WeightedBarcode&, const WeightedBarcode&) = default;
};

} // namespace valtora
