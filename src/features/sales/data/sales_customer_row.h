#pragma once

// A `customer` row as the sales engine reads it, names masked.

#include "core/database/sqlite.h"
#include "features/sales/domain/local_customer.h"

#include <nlohmann/json.hpp>

namespace valtora::sales_row {

// The row's columns by their `customer` names (id, customer_no, first_name, surname, company, email,
// cell, phone, discount, without_vat, type, cash_only, address, city, state, country, zip_code,
// vat_no, crn, balance, credit_limit), each by the sales row conversions. The first name and surname
// are masked, the display name is the company or the masked names, the type "CASH" when empty, and
// the receipt passport number empty.
LocalCustomer customer(const sqlite::Row& row);

// A customer payload of the ERP (its members named as the `customer` columns above) as a row that
// customer() reads: numbers and texts as they are, flags as 0 or 1, anything missing as null.
sqlite::Row customerRowFromJson(const nlohmann::ordered_json& payload);

} // namespace valtora::sales_row
