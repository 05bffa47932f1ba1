#include "features/sales/data/sales_scan_reader.h"

#include "features/sales/data/sales_product_projection.h"
#include "features/sales/data/sales_row_values.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/scan_resolution.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

namespace {

using namespace sales_row;

constexpr int priceListCount = 7;
constexpr int suggestionLimit = 20;

// One prepared text per price list for each product read; built once.
template <typename Build> std::array<std::string, priceListCount> perPriceList(Build build)
{
    std::array<std::string, priceListCount> texts;
    for (int list = 0; list < priceListCount; ++list)
        texts[static_cast<std::size_t>(list)] = build(list);
    return texts;
}

const std::string& pick(const std::array<std::string, priceListCount>& texts, int priceList)
{
    return texts[static_cast<std::size_t>(priceList >= 0 && priceList < priceListCount ? priceList : 0)];
}

// Exact code match on the EAN or the internal EAN. Both columns have plain indexes, which SQLite
// combines with a multi-index OR; two rows are read so that an ambiguous code is noticed. There is
// no ORDER BY: only a single match is ever used, and sorting would cost the scan a temporary b-tree.
const auto productByBarcodeSql = perPriceList([](int list) {
    return "SELECT " + sales_product::columns(list) + " FROM product p" + std::string(sales_product::vatJoin) +
           "WHERE (p.ean = ?1 OR p.int_ean = ?1) AND p.deleted_at IS NULL LIMIT 2";
});

const auto productByIdSql = perPriceList([](int list) {
    return "SELECT " + sales_product::columns(list) + " FROM product p" + std::string(sales_product::vatJoin) +
           "WHERE p.id = ? AND p.deleted_at IS NULL LIMIT 1";
});

// Every row of a tag code at this branch, newest first, with its state and its product unless that is
// deleted: the scan takes the newest free one (should the ERP hold the same code twice). The state
// columns are the comparisons a free-tag read makes, so that a stored value of another type than
// declared (a missing flag, say) counts as it always has.
const auto tagRowsSql = perPriceList([](int list) {
    return "SELECT " + sales_product::columns(list) +
           ", r.id AS tag_row_id, r.tag_id, r.product_id AS tag_product_id, r.ean AS tag_ean, r.boe_ref, r.boe_line,"
           " r.enabled IS 1 AS tag_enabled, r.disabled IS NOT 0 AS tag_disabled, r.sold_date IS NOT NULL AS tag_sold,"
           " r.deleted_at IS NOT NULL AS tag_deleted"
           " FROM rfid_tag r LEFT JOIN product p ON p.id = r.product_id AND p.deleted_at IS NULL" +
           std::string(sales_product::vatJoin) + "WHERE r.tag_id = ? AND r.branch_id = ? ORDER BY r.id DESC";
});

// Barcode suggestions: a substring search cannot use an index, so it is bounded by the limit.
const auto suggestionsSql = perPriceList([](int list) {
    return "SELECT " + sales_product::columns(list) + " FROM product p" + std::string(sales_product::vatJoin) +
           R"sql(WHERE (instr(p.ean, ?1) > 0 OR instr(p.int_ean, ?1) > 0)
  AND TRIM(p.ean) <> '' AND p.deleted_at IS NULL AND COALESCE(p.obsolete, 0) = 0
  AND (COALESCE(p.brand_id, 0) <= 0
       OR EXISTS (SELECT 1 FROM branch_brands bb JOIN brand br ON br.id = bb.brand_id AND br.deleted_at IS NULL
                   WHERE bb.branch_id = ?2 AND bb.brand_id = p.brand_id AND bb.deleted_at IS NULL))
ORDER BY CASE WHEN p.ean = ?1 OR p.int_ean = ?1 THEN 0
              WHEN instr(p.ean, ?1) = 1 OR instr(p.int_ean, ?1) = 1 THEN 1
              ELSE 2 END,
         p.ean, p.id
LIMIT )sql" +
           std::to_string(suggestionLimit);
});

const std::string brandAllocatedSql = R"sql(
SELECT 1
  FROM branch_brands bb
  JOIN brand br ON br.id = bb.brand_id AND br.deleted_at IS NULL
 WHERE bb.branch_id = ? AND bb.brand_id = ? AND bb.deleted_at IS NULL
 LIMIT 1
)sql";

// Sorted by tag code here rather than in SQL: a product has a handful of tags, and an ORDER BY
// would open a sorter on every scan.
const std::string freeTagsSql = R"sql(
SELECT id, tag_id, product_id, ean, boe_ref, boe_line
  FROM rfid_tag
 WHERE product_id = ? AND branch_id = ? AND enabled = 1 AND disabled = 0 AND sold_date IS NULL
   AND deleted_at IS NULL
)sql";

} // namespace

std::optional<StoredSaleProduct> SalesScanReader::readProduct(qint64 productId, int priceList)
{
    const auto rows = sql_.statement(pick(productByIdSql, priceList)).query({static_cast<long long>(productId)});
    if (rows.empty()) return std::nullopt;
    return sales_product::fromRow(rows.front());
}

bool SalesScanReader::readBrandAllocated(qint64 branchId, qint64 brandId)
{
    return !sql_.statement(brandAllocatedSql)
                .query({static_cast<long long>(branchId), static_cast<long long>(brandId)})
                .empty();
}

void SalesScanReader::checkSaleable(const StoredSaleProduct& stored, qint64 branchId)
{
    ScanStep step = ScanResolution::saleability(stored, std::nullopt);
    if (step.kind == ScanStep::Kind::readBrandAllocation)
        step = ScanResolution::saleability(stored, readBrandAllocated(branchId, step.brandId));
    if (step.kind == ScanStep::Kind::refuse) throwScanRefusal(step.refusal);
}

QList<StoredRfidTag> SalesScanReader::readFreeTags(qint64 productId, qint64 branchId)
{
    enum Column : int { id, tagId, tagProductId, ean, boeRef, boeLine };
    struct Found {
        std::optional<std::string> storedCode; // the code as stored, for the order
        StoredRfidTag tag;
    };
    std::vector<Found> found;
    {
        SteppedRead row(sql_.statement(freeTagsSql), {static_cast<long long>(productId), static_cast<long long>(branchId)});
        Q_ASSERT(row.statement().columnName(boeLine) == "boe_line" && row.statement().columnName(tagId) == "tag_id");
        while (row.step()) {
            const sqlite::Value code = row[tagId];
            found.push_back(Found{code.toText(), StoredRfidTag{.id = integer(row[id]),
                                                               .tagId = text(code),
                                                               .productId = integer(row[tagProductId]),
                                                               .ean = text(row[ean]),
                                                               .boeRef = text(row[boeRef]),
                                                               .boeLine = text(row[boeLine])}});
        }
    }
    // The stored codes compared byte by byte, as SQL's own ORDER BY would (a missing code first).
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.storedCode < b.storedCode; });
    QList<StoredRfidTag> tags;
    tags.reserve(static_cast<qsizetype>(found.size()));
    for (Found& each : found)
        tags.append(std::move(each.tag));
    return tags;
}

std::vector<StoredSaleProduct> SalesScanReader::readBarcodeProducts(const QString& barcode, int priceList)
{
    std::vector<StoredSaleProduct> products;
    SteppedRead row(sql_.statement(pick(productByBarcodeSql, priceList)), {barcode.toStdString()});
    while (row.step())
        products.push_back(sales_product::fromRow(row));
    return products;
}

std::vector<ScannedTagRow> SalesScanReader::readTagRows(const QString& tagCode,
                                                                   const TerminalSalesConfiguration& configuration)
{
    const auto rows = sql_.statement(pick(tagRowsSql, configuration.priceList))
                          .query({tagCode.toStdString(), static_cast<long long>(configuration.branchId)});
    std::vector<ScannedTagRow> tagRows;
    tagRows.reserve(rows.size());
    for (const sqlite::Row& row : rows) {
        ScannedTagRow& tagRow =
            tagRows.emplace_back(ScannedTagRow{.tag = StoredRfidTag{.id = integer(row["tag_row_id"]),
                                                                    .tagId = text(row["tag_id"]),
                                                                    .productId = integer(row["tag_product_id"]),
                                                                    .ean = text(row["tag_ean"]),
                                                                    .boeRef = text(row["boe_ref"]),
                                                                    .boeLine = text(row["boe_line"]),
                                                                    .enabled = boolean(row["tag_enabled"]),
                                                                    .disabled = boolean(row["tag_disabled"]),
                                                                    .sold = boolean(row["tag_sold"]),
                                                                    .deleted = boolean(row["tag_deleted"])},
                                               .product = std::nullopt});
        // The product join found nothing: the tag's product is deleted or missing.
        if (!row["product_id"].isNull()) tagRow.product = sales_product::fromRow(row);
    }
    return tagRows;
}

LocalScanResult SalesScanReader::resolveCode(const QString& scannedCode,
                                             const TerminalSalesConfiguration& configuration)
{
    const QString text = scannedCode.trimmed();
    if (text.isEmpty()) throw ProductNotFoundException();
    const ScanBranch branch{.vatBranch = configuration.vatBranch, .useRfid = configuration.useRfid};
    ScannedCode code = ScanResolution::classify(text, branch.vatBranch);

    // The candidates first; then whatever the decisions on them ask for, one read at a time.
    ScanReads reads;
    if (code.kind == ScannedCode::Kind::rfidTag) {
        reads.tagRows = readTagRows(code.lookup, configuration);
    } else {
        reads.products = readBarcodeProducts(code.lookup, configuration.priceList);
    }
    for (;;) {
        const ScanStep step = ScanResolution::next(code, reads, branch);
        switch (step.kind) {
        case ScanStep::Kind::readBrandAllocation:
            reads.brandAllocated = readBrandAllocated(configuration.branchId, step.brandId);
            break;
        case ScanStep::Kind::readFreeTags:
            reads.freeTags = readFreeTags(step.productId, configuration.branchId);
            break;
        case ScanStep::Kind::refuse:
            throwScanRefusal(step.refusal);
        case ScanStep::Kind::sell:
            return ScanResolution::result(std::move(code), std::move(reads), branch);
        }
    }
}

QList<LocalSaleProduct> SalesScanReader::findSuggestions(const QString& rawQuery,
                                                         const TerminalSalesConfiguration& configuration)
{
    const QString query = rawQuery.trimmed();
    if (query.isEmpty()) return {};
    const auto rows = sql_.statement(pick(suggestionsSql, configuration.priceList))
                          .query({query.toStdString(), static_cast<long long>(configuration.branchId)});
    QList<LocalSaleProduct> products;
    products.reserve(static_cast<qsizetype>(rows.size()));
    for (const sqlite::Row& row : rows)
        products.append(sales_product::fromRow(row).product);
    return products;
}

} // namespace valtora
