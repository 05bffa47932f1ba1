#include "features/sales/data/sales_product_projection.h"

#include "features/sales/data/sales_row_values.h"

#include <QtGlobal>

#include <array>

namespace valtora::sales_product {

namespace {

constexpr std::array<std::string_view, 7> priceListColumns = {
    "p.price", "p.price_l1", "p.price_l2", "p.price_l3", "p.price_l4", "p.price_l5", "p.dfprice",
};

// Promotion dates arrive from the ERP as "YYYY-MM-DD HH:MM:SS" or in ISO form with a "T"; compared
// as plain text a "T" sorts after the blank, which would start a promotion late and end it late on
// its boundary days. datetime() brings both to one form; text it cannot read is compared as it is.
constexpr std::string_view promotionIsCurrent =
    "p.promo_price > 0"
    " AND (NULLIF(TRIM(p.promo_st_date), '') IS NULL"
    "      OR COALESCE(datetime(p.promo_st_date), p.promo_st_date) <= datetime('now', 'localtime'))"
    " AND (NULLIF(TRIM(p.promo_en_date), '') IS NULL"
    "      OR COALESCE(datetime(p.promo_en_date), p.promo_en_date) >= datetime('now', 'localtime'))";

} // namespace

std::string columns(int priceList)
{
    const std::string_view listColumn = priceList >= 0 && priceList < static_cast<int>(priceListColumns.size())
                                            ? priceListColumns[priceList]
                                            : priceListColumns[0];
    std::string sql = "p.id AS product_id, p.ean, p.description, p.brand_id, p.price AS base_price, CASE WHEN ";
    sql += promotionIsCurrent;
    sql += " THEN p.promo_price WHEN ";
    sql += listColumn;
    sql += " > 0 THEN ";
    sql += listColumn;
    sql += " ELSE p.price END AS sale_price, p.last_cost, p.vat_id,"
           " COALESCE(v.percentage, p.vat_perc, 0) AS vat_percentage, p.weighted, p.decqty, p.manual_pricing,"
           " p.inventory, p.obsolete, 0 AS on_hand";
    return sql;
}

namespace {

// The positions of the select list of columns(), in its order.
enum Column : int {
    productId,
    ean,
    description,
    brandId,
    basePrice,
    salePrice,
    lastCost,
    vatId,
    vatPercentage,
    weighted,
    decqty,
    manualPricing,
    inventory,
    obsolete,
    onHand,
};
static_assert(onHand + 1 == columnCount);

// The names SQLite reports for those positions; a debug build checks every statement against
// them, so that the select list and the positions cannot drift apart unnoticed.
[[maybe_unused]] constexpr std::array<std::string_view, columnCount> columnNames = {
    "product_id",     "ean",      "description", "brand_id",       "base_price", "sale_price", "last_cost", "vat_id",
    "vat_percentage", "weighted", "decqty",      "manual_pricing", "inventory",  "obsolete",   "on_hand",
};

// Built in place: a product default-made and then assigned would make each of its decimals twice.
template <typename Read> SqliteLocalSalesRepository::StoredProduct productFrom(Read column)
{
    using namespace sales_row;
    const bool isWeighted = boolean(column(weighted));
    return SqliteLocalSalesRepository::StoredProduct{
        .product = LocalSaleProduct{.id = integer(column(productId)),
                                    .ean = text(column(ean)),
                                    .description = text(column(description)),
                                    .price = decimal(column(salePrice)),
                                    .basePrice = decimal(column(basePrice)),
                                    .lastCost = decimal(column(lastCost)),
                                    .vatId = integer(column(vatId)),
                                    .vatPercentage = decimal(column(vatPercentage)),
                                    .onHand = decimal(column(onHand)),
                                    .weighted = isWeighted,
                                    .decimalQuantity = boolean(column(decqty)) || isWeighted,
                                    .manualPricing = boolean(column(manualPricing)),
                                    .inventory = boolean(column(inventory))},
        .brandId = integer(column(brandId)),
        .obsolete = boolean(column(obsolete))};
}

} // namespace

SqliteLocalSalesRepository::StoredProduct fromRow(const sqlite::Row& row)
{
#ifndef QT_NO_DEBUG
    for (int i = 0; i < columnCount; ++i)
        Q_ASSERT(row.names().at(static_cast<std::size_t>(i)) == columnNames[static_cast<std::size_t>(i)]);
#endif
    return productFrom([&row](int i) -> const sqlite::Value& { return row.at(static_cast<std::size_t>(i)); });
}

SqliteLocalSalesRepository::StoredProduct fromRow(const sales_row::SteppedRead& row)
{
#ifndef QT_NO_DEBUG
    for (int i = 0; i < columnCount; ++i)
        Q_ASSERT(row.statement().columnName(i) == columnNames[static_cast<std::size_t>(i)]);
#endif
    return productFrom([&row](int i) { return row[i]; });
}

} // namespace valtora::sales_product
