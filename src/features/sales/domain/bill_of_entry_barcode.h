#pragma once

// A duty-free item scanned with its bill of entry: the product's barcode, "-", the bill-of-entry
// reference, "-" and the line on that bill, for example "600-BOE77-3". Only duty-free branches read
// it; elsewhere the same text is an ordinary barcode.

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace valtora {

struct BillOfEntryBarcode {
    QString barcode;    // the leading digits
    QString boeRef;     // the reference, trimmed, never empty; may itself hold dashes
    qint64 boeLine = 0; // 0 to 2147483647

    // The parts, or nothing when the scan is not of this form (it may still be another kind of
    // code). The barcode runs to the first "-" and the line starts after the last. Never throws.
    static std::optional<BillOfEntryBarcode> parse(QStringView scannedText);

    friend bool operator==(const BillOfEntryBarcode&, const BillOfEntryBarcode&) = default;
};

} // namespace valtora
