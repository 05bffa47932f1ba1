/*
 * Seeds the fixed rows that barcode tests rely on and inserts products on demand. The constructor
 * runs the seed, so a product added afterwards can point its style, colour and size ids at row 1
 * of each table.
 */
#include "barcode_database.h"

namespace valtora::test {

BarcodeDatabase::BarcodeDatabase()
{
    exec(R"sql(
INSERT INTO pos_function (id, description) VALUES (34, 'Barcode printing');
INSERT INTO employee (id, login_name, branch_id, enabled, auth_code) VALUES (7, 'sipho', 10, 1, '4321');
INSERT INTO user_function (id, employee_id, pos_function_id, permission) VALUES (70, 7, 34, 1);
INSERT INTO style (id, code) VALUES (1, 'SS26');
INSERT INTO colour (id, code) VALUES (1, 'NAVY');
INSERT INTO size (id, code) VALUES (1, 'M');
)sql");
}

void BarcodeDatabase::addProduct(const Product& product)
{
    // Values are bound by position, so the column list and this list must keep the same order and
    // length. An absent style, colour or size id is bound as an empty Value instead of 0.
    execute(R"sql(
INSERT INTO product (id, ean, description, price, promo_price, promo_st_date, promo_en_date, price_l1, price_l3,
                     dfprice, supp_ref, style_id, colour_id, size_id)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
)sql",
            {product.id, product.ean, product.description, product.price, product.promoPrice, product.promoStart,
             product.promoEnd, product.priceL1, product.priceL3, product.dfprice, product.suppRef,
             product.styleId ? sqlite::Value(static_cast<long long>(*product.styleId)) : sqlite::Value(),
             product.colourId ? sqlite::Value(static_cast<long long>(*product.colourId)) : sqlite::Value(),
             product.sizeId ? sqlite::Value(static_cast<long long>(*product.sizeId)) : sqlite::Value()});
}

} // namespace valtora::test
