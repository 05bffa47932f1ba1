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
    customer.receiptPassportNumber = QString();
    customer.balance = decimal(row["balance"]);
    customer.creditLimit = decimal(row["credit_limit"]);
    return customer;
}

} // namespace valtora::sales_row
