#pragma once

#include "core/support/decimal.h"
#include "features/sales/domain/local_rfid_tag.h"
#include "features/sales/domain/local_sale_product.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// What a scanned code resolved to: the product to add, and with it whatever the code itself
// carried (a tag, a weighed quantity, a bill of entry).
struct LocalScanResult {
    LocalSaleProduct product;
    std::optional<LocalRfidTag> rfidTag; // when a tag was scanned
    // The product's free tags at this branch, when the branch uses RFID; the cashier must pick one.
    QList<LocalRfidTag> availableTags;
    std::optional<Decimal> quantity;         // from a weighted barcode
    std::optional<QString> temporaryBarcode; // the whole weighted barcode, trimmed
    std::optional<QString> boeRef;           // from a bill-of-entry barcode or the scanned tag
    std::optional<qint64> boeLine;

    // What the cashier must still give before the scan becomes a line: one of the offered tags; the
    // measure of a weighted product the code did not weigh; the selling price of a manually priced
    // product (asked with the measure when both are needed).
    bool requiresRfidSelection() const { return !availableTags.isEmpty(); }
    bool requiresMeasurement() const { return product.weighted && !quantity; }
    bool requiresTypedPrice() const { return product.manualPricing; }

    friend bool operator==(const LocalScanResult&, const LocalScanResult&) = default;
};

// The cashier's answer to a scan: the scan with what it required, and the quantity typed beside it.
struct ScanAnswer {
    LocalScanResult scan;
    std::optional<LocalRfidTag> chosenTag; // one of the scan's available tags
    std::optional<Decimal> measure;        // with `base`, for a measurement
    std::optional<Decimal> base;
    std::optional<Decimal> unitPrice; // the typed selling price
    std::optional<Decimal> quantity;  // of a product that is neither weighed nor measured

    friend bool operator==(const ScanAnswer&, const ScanAnswer&) = default;
};

} // namespace valtora
