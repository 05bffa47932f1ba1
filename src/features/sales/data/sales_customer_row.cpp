/*
 * Converts customers from two sources into one LocalCustomer. customer() reads a row by column
 * name, and customerRowFromJson() reshapes an ERP payload into a row of the same columns, so that
 * both sources share one conversion, masking included. A column added to customer() therefore
 * needs its name in the list of customerRowFromJson() and in the SELECT that feeds it.
 */
#include "features/sales/data/sales_customer_row.h"

#include "features/sales/data/sales_row_values.h"
#include "features/sales/domain/customer_names.h"

namespace valtora::sales_row {

LocalCustomer customer(const sqlite::Row& row)
{
    LocalCustomer customer;
    customer.id = integer(row["id"]);
    customer.customerNo = text(row["customer_no"]);
    customer.firstName = maskCustomerName(text(row["first_name"]));
    customer.surname = maskCustomerName(text(row["surname"]));
    customer.company = text(row["company"]);
    // Runs after the two masked names are set, since it is built from them; earlier it would see
    // empty names.
    customer.displayName = customerDisplayName(customer.company, customer.firstName, customer.surname);
    customer.email = text(row["email"]);
    customer.cell = text(row["cell"]);
    customer.discountPercentage = decimal(row["discount"]);
    customer.withoutVat = boolean(row["without_vat"]);
    const QString type = text(row["type"]);
    customer.type = type.isEmpty() ? QStringLiteral("CASH") : type;
    customer.cashOnly = boolean(row["cash_only"]);
    customer.address = text(row["address"]);
    customer.city = text(row["city"]);
    customer.state = text(row["state"]);
    customer.country = text(row["country"]);
    customer.postalCode = text(row["zip_code"]);
    customer.phone = text(row["phone"]);
    customer.vatNo = text(row["vat_no"]);
    customer.crn = text(row["crn"]);
    // No column is read for it; a caller that knows the number fills it in afterwards.
    customer.receiptPassportNumber = QString();
    customer.balance = decimal(row["balance"]);
    customer.creditLimit = decimal(row["credit_limit"]);
    return customer;
}

sqlite::Row customerRowFromJson(const nlohmann::ordered_json& payload)
{
    // Built once and shared by the rows made here. The values below are added in this order, one
    // per name, so that names and values line up by position.
    static const auto names = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
        "id",    "customer_no", "first_name",  "surname", "company",   "email",   "cell",
        "phone", "discount",    "without_vat", "type",    "cash_only", "address", "city",
        "state", "country",     "zip_code",    "vat_no",  "crn",       "balance", "credit_limit"});
    std::vector<sqlite::Value> values;
    values.reserve(names->size());
    for (const std::string& name : *names) {
        const auto it = payload.is_object() ? payload.find(name) : payload.end();
        // A payload that is not an object yields a row of nulls rather than an error.
        if (!payload.is_object() || it == payload.end() || it->is_null()) {
            values.emplace_back(nullptr);
        } else if (it->is_boolean()) {
            values.emplace_back(it->get<bool>());
        } else if (it->is_number_integer()) {
            values.emplace_back(static_cast<long long>(it->get<std::int64_t>()));
        } else if (it->is_number()) {
            // Kept as the number's text, so that an amount is read as the exact decimal written.
            values.emplace_back(it->dump());
        } else if (it->is_string()) {
            values.emplace_back(it->get<std::string>());
        } else {
            values.emplace_back(it->dump());
        }
    }
    return sqlite::Row(names, std::move(values));
}

} // namespace valtora::sales_row
