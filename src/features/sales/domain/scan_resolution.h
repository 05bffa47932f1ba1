#pragma once

// The scan's decision tree, apart from the reads it needs. A scanned text is first classified
// (barcode, weighed label, bill-of-entry barcode or RFID tag code); the repository then reads the
// candidates the code names and asks next() what to do: read one more thing, refuse, or sell. The
// reads a decision needs are asked for only once the decisions before them are made, so a scan
// reads no more than it must: a product without a brand never reads a brand allocation, and a
// product that is refused never reads its free tags.
//
// Everything here is pure: the same code, settings and reads always give the same answer.

#include "core/support/decimal.h"
#include "features/sales/domain/local_rfid_tag.h"
#include "features/sales/domain/local_scan_result.h"
#include "features/sales/domain/stored_rfid_tag.h"
#include "features/sales/domain/stored_sale_product.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace valtora {

// What a scanned text is, judged from the text and the branch alone, before anything is read.
struct ScannedCode {
    enum class Kind {
        barcode,      // an EAN or internal EAN, as scanned or typed
        weighedLabel, // a scale label: a weighted product's barcode and its quantity
        billOfEntry,  // a duty-free item's barcode with its bill of entry (duty-free branches only)
        rfidTag,      // a 24-character tag code, never a product barcode
    };
    Kind kind = Kind::barcode;
    QString lookup;                          // the barcode, or the tag code, the reads look for
    std::optional<Decimal> quantity;         // weighed label
    std::optional<QString> temporaryBarcode; // weighed label: the whole label, trimmed
    std::optional<QString> boeRef;           // bill-of-entry barcode
    std::optional<qint64> boeLine;

    friend bool operator==(const ScannedCode&, const ScannedCode&) = default;
};

// A row of a scanned tag code at this branch, with its product unless that has been deleted.
struct ScannedTagRow {
    StoredRfidTag tag;
    std::optional<StoredSaleProduct> product;

    friend bool operator==(const ScannedTagRow&, const ScannedTagRow&) = default;
};

// What the repository has read for one scan so far.
struct ScanReads {
    // A barcode: the undeleted products whose EAN or internal EAN it is. Two already make it
    // ambiguous, so no more than two need be read.
    std::vector<StoredSaleProduct> products;
    // A tag code: its rows at this branch, newest first.
    std::vector<ScannedTagRow> tagRows;
    // Read when next() asks: whether the product's brand is allocated to the branch.
    std::optional<bool> brandAllocated;
    // Read when next() asks: the product's free tags at the branch, ordered by tag code.
    std::optional<QList<StoredRfidTag>> freeTags;

    friend bool operator==(const ScanReads&, const ScanReads&) = default;
};

// The branch settings the decisions depend on.
struct ScanBranch {
    bool vatBranch = true; // false: a duty-free branch
    bool useRfid = false;
};

// Why a scan (or a product at posting) is refused; each is one exception of
// local_sales_exception.h, thrown by throwScanRefusal().
enum class ScanRefusal {
    productNotFound,     // ProductNotFoundException
    productObsolete,     // ProductObsoleteException
    productNotAllocated, // ProductNotAllocatedException
    invalidMeasurement,  // InvalidMeasurementException
    tagNotSaleable,      // RfidTagNotSaleableException
};

[[noreturn]] void throwScanRefusal(ScanRefusal refusal);

// What the scan does next.
struct ScanStep {
    enum class Kind {
        readBrandAllocation, // read whether `brandId` is allocated to the branch, then ask again
        readFreeTags,        // read the free tags of `productId` at the branch, then ask again
        refuse,              // the scan fails with `refusal`
        sell,                // everything is read: result() gives what the sale gets
    };
    Kind kind = Kind::sell;
    qint64 brandId = 0;
    qint64 productId = 0;
    ScanRefusal refusal = ScanRefusal::productNotFound;

    static ScanStep readBrandAllocation(qint64 brandId)
    {
        return {.kind = Kind::readBrandAllocation, .brandId = brandId};
    }
    static ScanStep readFreeTags(qint64 productId) { return {.kind = Kind::readFreeTags, .productId = productId}; }
    static ScanStep refuse(ScanRefusal why) { return {.kind = Kind::refuse, .refusal = why}; }
    static ScanStep sell() { return {}; }

    friend bool operator==(const ScanStep&, const ScanStep&) = default;
};

class ScanResolution {
public:
    ScanResolution() = delete;

    // What the trimmed, non-blank scanned text is. At a duty-free branch a bill-of-entry barcode
    // comes first; then a weighed label; then a 24-character tag code; anything else, a weighed
    // label or bill of entry that does not parse included, is a barcode.
    static ScannedCode classify(QStringView code, bool vatBranch);

    // The next step once `reads` holds the candidates of `code` (its products, or its tag rows).
    // The refusals come in a fixed order: no single product (or no free tag), obsolete, brand not
    // allocated, then a weighed label of a product not sold by weight.
    static ScanStep next(const ScannedCode& code, const ScanReads& reads, const ScanBranch& branch);

    // What the sale gets, once next() answers sell: the product, with what the code carried (a
    // quantity, a bill of entry, the tag and its bill of entry) and the free tags on offer.
    static LocalScanResult result(ScannedCode code, ScanReads reads, const ScanBranch& branch);

    // Whether a product may be sold at the branch: refuse when obsolete, then ask for the brand's
    // allocation when it has a brand (`brandAllocated` absent) and refuse when it is not allocated;
    // sell otherwise. Posting checks every line again by the same rule.
    static ScanStep saleability(const StoredSaleProduct& stored, std::optional<bool> brandAllocated);
};

} // namespace valtora
