#include "features/sales/data/sales_product_projection.h"

#include "features/sales/data/sales_row_values.h"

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

SqliteLocalSalesRepository::StoredProduct fromRow(const sqlite::Row& row)
{
    using namespace sales_row;
    SqliteLocalSalesRepository::StoredProduct stored;
    LocalSaleProduct& product = stored.product;
    product.id = integer(row["product_id"]);
    product.ean = text(row["ean"]);
    product.description = text(row["description"]);
    product.price = decimal(row["sale_price"]);
    product.basePrice = decimal(row["base_price"]);
    product.lastCost = decimal(row["last_cost"]);
    product.vatId = integer(row["vat_id"]);
    product.vatPercentage = decimal(row["vat_percentage"]);
    product.onHand = decimal(row["on_hand"]);
    product.weighted = boolean(row["weighted"]);
    product.decimalQuantity = boolean(row["decqty"]) || product.weighted;
    product.manualPricing = boolean(row["manual_pricing"]);
    product.inventory = boolean(row["inventory"]);
    stored.brandId = integer(row["brand_id"]);
    stored.obsolete = boolean(row["obsolete"]);
    return stored;
}

} // namespace valtora::sales_product
