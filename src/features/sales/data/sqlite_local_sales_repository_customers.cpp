// Salespeople and customers. Salespeople are local employees; customers live in the ERP and reach
// the terminal through synchronisation, so the local part here is reading them back, masked.

#include "features/sales/data/sales_customer_row.h"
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

const std::string customerColumns =
    "SELECT id, customer_no, first_name, surname, company, email, cell, phone, discount, without_vat, type, "
    "cash_only, address, city, state, country, zip_code, vat_no, crn, balance, credit_limit FROM customer ";

const std::string synchronisedCustomerSql =
    customerColumns +
    "WHERE id = ?1 AND TRIM(customer_no) = ?2 AND sync_status = 'SYNCED' AND deleted_at IS NULL LIMIT 2";

const std::string createdCustomerSql =
    customerColumns + "WHERE guid_customer = ?1 AND sync_status = 'SYNCED' AND deleted_at IS NULL LIMIT 2";

// The plain repository's answers to what needs the ERP. The ERP's customer search, refresh and
// creation are wired in with the sale session.
QList<LocalCustomer> searchWithoutErp()
{
    throw CustomerLookupException::searchUnavailable();
}

LocalCustomer refreshWithoutErp()
{
    // Selling to an ERP customer needs its current row, which only the ERP's refresh brings down.
    throw CustomerLookupException::synchronizationUnavailable();
}

LocalCustomer createWithoutErp()
{
    // Customers are created in the ERP only, never locally first.
    throw OnlineCustomerCreationException(OnlineCustomerCreationFailure::unavailable);
}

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

std::optional<LocalCustomer> SqliteLocalSalesRepository::readSynchronisedCustomer(qint64 id, const QString& customerNo)
{
    const auto rows =
        sql_.statement(synchronisedCustomerSql).query({static_cast<long long>(id), customerNo.trimmed().toStdString()});
    if (rows.size() != 1) return std::nullopt;
    return sales_row::customer(rows.front());
}

std::optional<LocalCustomer> SqliteLocalSalesRepository::readCreatedCustomer(const CreatedCustomerIdentity& identity)
{
    const auto rows = sql_.statement(createdCustomerSql).query({identity.guidCustomer.toStdString()});
    if (rows.size() != 1) return std::nullopt;
    LocalCustomer customer = sales_row::customer(rows.front());
    if (customer.id != identity.id || customer.customerNo != identity.customerNo.trimmed()) return std::nullopt;
    return customer;
}

QCoro::Task<LocalSalesperson> SqliteLocalSalesRepository::findSalesperson(QString loginName,
                                                                          TerminalRegistration registration)
{
    co_return readSalesperson(loginName, registration);
}

QCoro::Task<QList<LocalCustomer>> SqliteLocalSalesRepository::searchCustomers(QString query)
{
    // An empty query asks nobody, so the picker may clear its list while offline.
    if (query.trimmed().isEmpty()) co_return QList<LocalCustomer>();
    co_return searchWithoutErp();
}

QCoro::Task<LocalCustomer> SqliteLocalSalesRepository::prepareCustomerForSale(LocalCustomer customer,
                                                                              TerminalRegistration registration)
{
    Q_UNUSED(customer);
    Q_UNUSED(registration);
    co_return refreshWithoutErp();
}

QCoro::Task<LocalCustomer> SqliteLocalSalesRepository::createCustomer(LocalCustomerDraft draft,
                                                                      TerminalRegistration registration)
{
    Q_UNUSED(registration);
    checkCustomerDraft(draft);
    co_return createWithoutErp();
}

} // namespace valtora
