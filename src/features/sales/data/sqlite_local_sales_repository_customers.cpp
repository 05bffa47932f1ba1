// Salespeople and customers. Salespeople are local employees; customers live in the ERP and reach
// the terminal through synchronisation (SalesOnlineCustomers).

#include "features/sales/data/sales_online_customers.h"
#include "features/sales/data/sales_row_values.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"

namespace valtora {

namespace {

using namespace sales_row;

// Employees of the branch, or of no branch; two rows are read so that a shared login name is
// noticed. Login names are compared without their surrounding blanks, as every reader trims them.
const std::string salespersonSql = R"sql(
SELECT id, login_name, first_name, surname, discount
  FROM employee
 WHERE TRIM(login_name) = ?1 COLLATE NOCASE AND enabled = 1 AND deleted_at IS NULL
   AND (branch_id = ?2 OR branch_id IS NULL OR branch_id = 0)
 ORDER BY id
 LIMIT 2
)sql";

} // namespace

LocalSalesperson SqliteLocalSalesRepository::readSalesperson(const QString& rawLoginName,
                                                             const TerminalRegistration& registration)
{
    const QString loginName = rawLoginName.trimmed();
    if (loginName.isEmpty()) throw InvalidSalespersonException();
    const auto rows =
        sql_.statement(salespersonSql).query({loginName.toStdString(), static_cast<long long>(registration.branchId)});
    if (rows.size() != 1) throw InvalidSalespersonException();
    const sqlite::Row& row = rows.front();

    LocalSalesperson salesperson;
    salesperson.id = integer(row["id"]);
    salesperson.loginName = text(row["login_name"]);
    salesperson.displayName = employeeName(row);
    salesperson.discountLimit = decimal(row["discount"]);
    return salesperson;
}

QCoro::Task<LocalSalesperson> SqliteLocalSalesRepository::findSalesperson(QString loginName,
                                                                          TerminalRegistration registration)
{
    co_return readSalesperson(loginName, registration);
}

QCoro::Task<QList<LocalCustomer>> SqliteLocalSalesRepository::searchCustomers(QString query)
{
    co_return co_await customers_->search(std::move(query));
}

QCoro::Task<LocalCustomer> SqliteLocalSalesRepository::prepareCustomerForSale(LocalCustomer customer,
                                                                              TerminalRegistration registration)
{
    co_return co_await customers_->prepareForSale(std::move(customer), std::move(registration));
}

QCoro::Task<LocalCustomer> SqliteLocalSalesRepository::createCustomer(LocalCustomerDraft draft,
                                                                      TerminalRegistration registration)
{
    checkCustomerDraft(draft);
    // Customers are created in the ERP only, never locally first.
    if (!customers_->createsOnline()) throw OnlineCustomerCreationException(OnlineCustomerCreationFailure::unavailable);
    co_await loadConfiguration(registration);
    co_return co_await customers_->create(std::move(draft), std::move(registration));
}

} // namespace valtora
