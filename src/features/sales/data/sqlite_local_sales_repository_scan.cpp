// Scan resolution and barcode suggestions: what a scanned or typed code is, and which product,
// tag, quantity and bill of entry it brings to the sale.

#include "features/sales/data/sales_product_projection.h"
#include "features/sales/data/sales_row_values.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/bill_of_entry_barcode.h"
#include "features/sales/domain/codes/weighted_barcode.h"
#include "features/sales/domain/local_sales_exception.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

namespace {

using namespace sales_row;

constexpr int priceListCount = 7;
constexpr qsizetype rfidTagLength = 24;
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

// A free tag of this branch with its product, in one read. Should the ERP hold the same code twice,
// the newest row is taken.
const auto productByTagSql = perPriceList([](int list) {
    return "SELECT " + sales_product::columns(list) +
           ", r.id AS tag_row_id, r.tag_id, r.ean AS tag_ean, r.boe_ref, r.boe_line"
           " FROM rfid_tag r JOIN product p ON p.id = r.product_id AND p.deleted_at IS NULL" +
           std::string(sales_product::vatJoin) +
           "WHERE r.tag_id = ? AND r.branch_id = ? AND r.enabled = 1 AND r.disabled = 0 AND r.sold_date IS NULL"
           " AND r.deleted_at IS NULL ORDER BY r.id DESC LIMIT 1";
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

std::optional<SqliteLocalSalesRepository::StoredProduct> SqliteLocalSalesRepository::readProduct(qint64 productId,
                                                                                                 int priceList)
{
    const auto rows = statement(pick(productByIdSql, priceList)).query({static_cast<long long>(productId)});
    if (rows.empty()) return std::nullopt;
    return sales_product::fromRow(rows.front());
}

void SqliteLocalSalesRepository::checkSaleable(const StoredProduct& stored, qint64 branchId)
{
    if (stored.obsolete) throw ProductObsoleteException();
    if (stored.brandId <= 0) return;
    const auto rows =
        statement(brandAllocatedSql).query({static_cast<long long>(branchId), static_cast<long long>(stored.brandId)});
    if (rows.empty()) throw ProductNotAllocatedException();
}

QList<LocalRfidTag> SqliteLocalSalesRepository::readFreeTags(qint64 productId,
                                                             const TerminalSalesConfiguration& configuration)
{
    enum Column : int { id, tagId, tagProductId, ean, boeRef, boeLine };
    struct Found {
        std::optional<std::string> storedCode; // the code as stored, for the order
        LocalRfidTag tag;
    };
    std::vector<Found> found;
    {
        SteppedRead row(statement(freeTagsSql),
                        {static_cast<long long>(productId), static_cast<long long>(configuration.branchId)});
        Q_ASSERT(row.statement().columnName(boeLine) == "boe_line" && row.statement().columnName(tagId) == "tag_id");
        while (row.step()) {
            const sqlite::Value code = row[tagId];
            LocalRfidTag tag{.id = integer(row[id]),
                             .tagId = text(code),
                             .productId = integer(row[tagProductId]),
                             .ean = text(row[ean]),
                             .boeRef = std::nullopt,
                             .boeLine = std::nullopt};
            tagBillOfEntry(row[boeRef], row[boeLine], configuration.vatBranch, tag.boeRef, tag.boeLine);
            found.push_back(Found{code.toText(), std::move(tag)});
        }
    }
    // The stored codes compared byte by byte, as SQL's own ORDER BY would (a missing code first).
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.storedCode < b.storedCode; });
    QList<LocalRfidTag> tags;
    tags.reserve(static_cast<qsizetype>(found.size()));
    for (Found& each : found)
        tags.append(std::move(each.tag));
    return tags;
}

LocalScanResult SqliteLocalSalesRepository::resolveBarcode(const QString& barcode,
                                                           const TerminalSalesConfiguration& configuration,
                                                           bool mustBeWeighted)
{
    std::optional<StoredProduct> stored;
    {
        SteppedRead row(statement(pick(productByBarcodeSql, configuration.priceList)), {barcode.toStdString()});
        if (row.step()) {
            stored = sales_product::fromRow(row);
            // A code shared by two products (the EAN of one, the internal EAN of another) sells neither.
            if (row.step()) stored.reset();
        }
    }
    if (!stored) throw ProductNotFoundException();
    checkSaleable(*stored, configuration.branchId);
    if (mustBeWeighted && !stored->product.weighted) throw InvalidMeasurementException();

    LocalScanResult result{.product = std::move(stored->product)};
    if (configuration.useRfid) result.availableTags = readFreeTags(result.product.id, configuration);
    return result;
}

LocalScanResult SqliteLocalSalesRepository::resolveTag(const QString& tagCode,
                                                       const TerminalSalesConfiguration& configuration)
{
    const auto rows = statement(pick(productByTagSql, configuration.priceList))
                          .query({tagCode.toStdString(), static_cast<long long>(configuration.branchId)});
    if (rows.empty()) throw RfidTagNotSaleableException();
    const sqlite::Row& row = rows.front();
    const StoredProduct stored = sales_product::fromRow(row);
    checkSaleable(stored, configuration.branchId);

    LocalRfidTag tag{.id = integer(row["tag_row_id"]),
                     .tagId = text(row["tag_id"]),
                     .productId = stored.product.id,
                     .ean = text(row["tag_ean"]),
                     .boeRef = std::nullopt,
                     .boeLine = std::nullopt};
    tagBillOfEntry(row, configuration.vatBranch, tag.boeRef, tag.boeLine);

    LocalScanResult result;
    result.product = stored.product;
    result.boeRef = tag.boeRef;
    result.boeLine = tag.boeLine;
    result.rfidTag = std::move(tag);
    return result;
}

LocalScanResult SqliteLocalSalesRepository::resolveCode(const QString& scannedCode,
                                                        const TerminalRegistration& registration)
{
    const QString code = scannedCode.trimmed();
    if (code.isEmpty()) throw ProductNotFoundException();
    const TerminalSalesConfiguration configuration = readConfiguration(registration);

    // At a VAT branch "600-BOE77-3" is an ordinary barcode; only duty-free goods carry a bill of entry.
    if (!configuration.vatBranch) {
        if (const auto billOfEntry = BillOfEntryBarcode::parse(code)) {
            LocalScanResult result = resolveBarcode(billOfEntry->barcode, configuration, false);
            result.boeRef = billOfEntry->boeRef;
            result.boeLine = billOfEntry->boeLine;
            return result;
        }
    }
    if (const auto weighed = WeightedBarcode::parse(code)) {
        LocalScanResult result = resolveBarcode(weighed->barcode, configuration, true);
        result.quantity = weighed->quantity;
        result.temporaryBarcode = weighed->text;
        return result;
    }
    // Tag codes are never product barcodes, so a 24-character code that is not a free tag fails.
    if (code.size() == rfidTagLength) return resolveTag(code, configuration);
    return resolveBarcode(code, configuration, false);
}

QList<LocalSaleProduct> SqliteLocalSalesRepository::findSuggestions(const QString& rawQuery,
                                                                    const TerminalRegistration& registration)
{
    const QString query = rawQuery.trimmed();
    if (query.isEmpty()) return {};
    const TerminalSalesConfiguration configuration = readConfiguration(registration);
    const auto rows = statement(pick(suggestionsSql, configuration.priceList))
                          .query({query.toStdString(), static_cast<long long>(configuration.branchId)});
    QList<LocalSaleProduct> products;
    products.reserve(static_cast<qsizetype>(rows.size()));
    for (const sqlite::Row& row : rows)
        products.append(sales_product::fromRow(row).product);
    return products;
}

QCoro::Task<LocalScanResult> SqliteLocalSalesRepository::resolveScan(QString code, TerminalRegistration registration)
{
    // A blank scan fails as such before anything is read.
    if (code.trimmed().isEmpty()) throw ProductNotFoundException();
    co_return inReadSnapshot([&] { return resolveCode(code, registration); });
}

QCoro::Task<QList<LocalSaleProduct>> SqliteLocalSalesRepository::searchBarcodes(QString query,
                                                                                TerminalRegistration registration)
{
    // An empty query reads nothing at all.
    if (query.trimmed().isEmpty()) co_return QList<LocalSaleProduct>();
    co_return inReadSnapshot([&] { return findSuggestions(query, registration); });
}

} // namespace valtora
