#pragma once

// What a scanned code resolves to for a transfer, and the lines the creation tab prepares from it.

#include "core/support/decimal.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// A product as the ERP resolves it for a transfer at one branch.
struct IbtProduct {
    qint64 id = 0; // always positive
    QString ean;   // the product's EAN, else its internal EAN; never empty
    QString description;
    Decimal cost;    // the last cost, else the price
    Decimal price;   // the price, else the last cost
    Decimal vatPerc; // 15 means 15 %
    std::optional<qint64> vatId;
    bool decimalQuantity = false;

    bool operator==(const IbtProduct&) const = default;
};

// An RFID tag as the ERP resolves it.
struct IbtRfidTag {
    qint64 id = 0; // the ERP's tag row id, always positive
    QString tagId; // 24 characters, upper case
    qint64 productId = 0;
    QString ean; // may be empty

    bool operator==(const IbtRfidTag&) const = default;
};

struct IbtScanResult {
    IbtProduct product; // at the source branch
    std::optional<IbtRfidTag> tag;
    // Tags to pick from for a scanned EAN; the ERP client always leaves it empty.
    QList<IbtRfidTag> candidateTags;
};

struct IbtDraftLine {
    IbtProduct product;
    Decimal quantity;
    std::optional<IbtRfidTag> tag;

    IbtDraftLine copyWith(Decimal newQuantity) const { return IbtDraftLine{product, std::move(newQuantity), tag}; }

    bool operator==(const IbtDraftLine&) const = default;
};

} // namespace valtora
