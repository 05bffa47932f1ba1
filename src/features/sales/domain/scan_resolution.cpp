#include "features/sales/domain/scan_resolution.h"

#include "features/sales/domain/bill_of_entry_barcode.h"
#include "features/sales/domain/codes/weighted_barcode.h"
#include "features/sales/domain/local_sales_exception.h"

#include <utility>

namespace valtora {

namespace {

constexpr qsizetype rfidTagLength = 24;

// The newest row of the scanned tag that is free, with a product, or none.
const ScannedTagRow* freeTagRow(const ScanReads& reads)
{
    for (const ScannedTagRow& row : reads.tagRows) {
        if (row.tag.isFree() && row.product) return &row;
    }
    return nullptr;
}

} // namespace

void throwScanRefusal(ScanRefusal refusal)
{
    switch (refusal) {
    case ScanRefusal::productNotFound:
        throw ProductNotFoundException();
    case ScanRefusal::productObsolete:
        throw ProductObsoleteException();
    case ScanRefusal::productNotAllocated:
        throw ProductNotAllocatedException();
    case ScanRefusal::invalidMeasurement:
        throw InvalidMeasurementException();
    case ScanRefusal::tagNotSaleable:
        throw RfidTagNotSaleableException();
    }
    throw ProductNotFoundException();
}

ScannedCode ScanResolution::classify(QStringView code, bool vatBranch)
{
    using Kind = ScannedCode::Kind;
    // At a VAT branch "600-BOE77-3" is an ordinary barcode; only duty-free goods carry a bill of entry.
    if (!vatBranch) {
        if (auto billOfEntry = BillOfEntryBarcode::parse(code)) {
            return ScannedCode{.kind = Kind::billOfEntry,
                               .lookup = std::move(billOfEntry->barcode),
                               .boeRef = std::move(billOfEntry->boeRef),
                               .boeLine = billOfEntry->boeLine};
        }
    }
    if (auto weighed = WeightedBarcode::parse(code)) {
        return ScannedCode{.kind = Kind::weighedLabel,
                           .lookup = std::move(weighed->barcode),
                           .quantity = std::move(weighed->quantity),
                           .temporaryBarcode = std::move(weighed->text)};
    }
    // Tag codes are never product barcodes, so a 24-character code that is not a free tag fails.
    return ScannedCode{.kind = code.size() == rfidTagLength ? Kind::rfidTag : Kind::barcode, .lookup = code.toString()};
}

ScanStep ScanResolution::saleability(const StoredSaleProduct& stored, std::optional<bool> brandAllocated)
{
    if (stored.obsolete) return ScanStep::refuse(ScanRefusal::productObsolete);
    if (stored.brandId <= 0) return ScanStep::sell();
    if (!brandAllocated) return ScanStep::readBrandAllocation(stored.brandId);
    return *brandAllocated ? ScanStep::sell() : ScanStep::refuse(ScanRefusal::productNotAllocated);
}

ScanStep ScanResolution::next(const ScannedCode& code, const ScanReads& reads, const ScanBranch& branch)
{
    const bool isTag = code.kind == ScannedCode::Kind::rfidTag;
    const StoredSaleProduct* stored = nullptr;
    if (isTag) {
        const ScannedTagRow* row = freeTagRow(reads);
        if (!row) return ScanStep::refuse(ScanRefusal::tagNotSaleable);
        stored = &*row->product;
    } else {
        // A code shared by two products (the EAN of one, the internal EAN of another) sells neither.
        if (reads.products.size() != 1) return ScanStep::refuse(ScanRefusal::productNotFound);
        stored = &reads.products.front();
    }

    if (const ScanStep saleable = saleability(*stored, reads.brandAllocated); saleable.kind != ScanStep::Kind::sell)
        return saleable;
    if (code.kind == ScannedCode::Kind::weighedLabel && !stored->product.weighted)
        return ScanStep::refuse(ScanRefusal::invalidMeasurement);
    // A scanned tag is the item itself; any other code of a product with free tags at an RFID
    // branch leaves the cashier to pick one.
    if (!isTag && branch.useRfid && !reads.freeTags) return ScanStep::readFreeTags(stored->product.id);
    return ScanStep::sell();
}

LocalScanResult ScanResolution::result(ScannedCode code, ScanReads reads, const ScanBranch& branch)
{
    LocalScanResult result;
    switch (code.kind) {
    case ScannedCode::Kind::rfidTag: {
        const ScannedTagRow* row = freeTagRow(reads);
        Q_ASSERT(row);
        LocalRfidTag tag = row->tag.saleable(branch.vatBranch);
        result.product = row->product->product;
        result.boeRef = tag.boeRef;
        result.boeLine = tag.boeLine;
        result.rfidTag = std::move(tag);
        return result;
    }
    case ScannedCode::Kind::weighedLabel:
        result.quantity = std::move(code.quantity);
        result.temporaryBarcode = std::move(code.temporaryBarcode);
        break;
    case ScannedCode::Kind::billOfEntry:
        result.boeRef = std::move(code.boeRef);
        result.boeLine = code.boeLine;
        break;
    case ScannedCode::Kind::barcode:
        break;
    }
    Q_ASSERT(reads.products.size() == 1);
    result.product = std::move(reads.products.front().product);
    if (reads.freeTags) {
        result.availableTags.reserve(reads.freeTags->size());
        for (const StoredRfidTag& tag : *reads.freeTags)
            result.availableTags.append(tag.saleable(branch.vatBranch));
    }
    return result;
}

} // namespace valtora
