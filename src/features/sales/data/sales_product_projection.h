#pragma once

// The product projection: the one shape in which the sales engine reads a product, with its
// selling price by the terminal's price list and any current promotion. Shared by the scan, the
// barcode suggestions and posting, so that a line is posted at the price it was scanned at.

#include "core/database/sqlite.h"
#include "features/sales/data/sales_row_values.h"
#include "features/sales/data/sqlite_local_sales_repository.h"

#include <string>
#include <string_view>

namespace valtora::sales_product {

// The select list over `product p` and `vat v`. The price-list column comes from a fixed table by
// number (0 and unknown numbers: the product's own price), never from data.
std::string columns(int priceList);

// The VAT join every product read uses with columns().
inline constexpr std::string_view vatJoin = " LEFT JOIN vat v ON v.id = p.vat_id AND v.deleted_at IS NULL ";

// The number of columns of columns(); a select list may add its own after them.
inline constexpr int columnCount = 15;

// A row of columns() as a product, with the columns the saleability checks need. The columns are
// taken by position, so the row must begin with columns().
SqliteLocalSalesRepository::StoredProduct fromRow(const sqlite::Row& row);
// The same from the row a hand-stepped read stands on.
SqliteLocalSalesRepository::StoredProduct fromRow(const sales_row::SteppedRead& row);

} // namespace valtora::sales_product
