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

    bool requiresRfidSelection() const { return !availableTags.isEmpty(); }

    friend bool operator==(const LocalScanResult&, const LocalScanResult&) = default;
};

} // namespace valtora
