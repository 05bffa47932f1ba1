// Feeds arbitrary scans to the weighted-barcode reader and checks what every answer must satisfy:
// a non-empty barcode, a positive exact quantity, and a reading that the label's own parts give back.

#include "features/sales/domain/codes/weighted_barcode.h"
#include "fuzz_text.h"

#include <cstddef>
#include <cstdint>

using valtora::WeightedBarcode;
using valtora::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = valtora::fuzz::scannedText(data, size);
    const auto weighted = WeightedBarcode::parse(text);
    if (!weighted) return 0;

    require(!weighted->barcode.isEmpty() && weighted->barcode == weighted->barcode.trimmed());
    require(weighted->quantity.signum() > 0);
    require(weighted->text == text.trimmed());
    require(weighted->text.front() == u'W' || weighted->text.front() == u'w');

    // The kept text reads the same again, and so does a label printed from the parts.
    require(WeightedBarcode::parse(weighted->text) == weighted);
    const QString reprinted = QStringLiteral("W") + weighted->barcode + QStringLiteral("-") +
                              QString::fromStdString(weighted->quantity.toString());
    const auto again = WeightedBarcode::parse(reprinted);
    require(again && again->barcode == weighted->barcode && again->quantity == weighted->quantity);
    return 0;
}
