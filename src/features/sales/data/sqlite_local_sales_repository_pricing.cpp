// Supervisor authorisation, the discount check and line pricing.

#include "features/sales/data/sales_row_values.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"

namespace valtora {

namespace {

using namespace sales_row;

// The employees whose code matches exactly and who hold the function with permission 1 through an
// undeleted grant of an undeleted function. Two rows are read so that a shared code is noticed.
// Supervisor codes are never logged: they are credentials.
const std::string authoriserSql = R"sql(
SELECT e.login_name, e.first_name, e.surname, e.discount
  FROM employee e
 WHERE e.auth_code = ?1 AND e.enabled = 1 AND e.deleted_at IS NULL
   AND EXISTS (SELECT 1
                 FROM user_function uf
                 JOIN pos_function pf ON pf.id = uf.pos_function_id AND pf.deleted_at IS NULL
                WHERE uf.employee_id = e.id AND uf.pos_function_id = ?2 AND uf.permission = 1
                  AND uf.deleted_at IS NULL)
 ORDER BY e.id
 LIMIT 2
)sql";

const std::string zeroVatRateSql = R"sql(
SELECT id, percentage FROM vat WHERE code = 'ZERO' AND deleted_at IS NULL LIMIT 2
)sql";

} // namespace

QString SqliteLocalSalesRepository::checkAuthoriser(int posFunction, const QString& supervisorCode)
{
    const QString code = supervisorCode.trimmed();
    if (code.isEmpty()) throw InvalidSalesAuthoriserException();
    const auto rows = sql_.statement(authoriserSql).query({code.toStdString(), posFunction});
    if (rows.size() != 1) throw InvalidSalesAuthoriserException();
    return text(rows.front()["login_name"]);
}

LocalSalesAuthoriser SqliteLocalSalesRepository::checkDiscountAuthoriser(const Decimal& percentage,
                                                                         const QString& supervisorCode)
{
    const QString code = supervisorCode.trimmed();
    if (code.isEmpty()) throw InvalidSalesAuthoriserException();
    const auto rows = sql_.statement(authoriserSql).query({code.toStdString(), PosFunction::discount});
    if (rows.size() != 1) throw InvalidSalesAuthoriserException();
    const sqlite::Row& row = rows.front();

    // The limit is inclusive: an employee with 10 may grant exactly 10.
    if (percentage > decimal(row["discount"])) throw SalespersonDiscountExceededException();
    return LocalSalesAuthoriser{.name = employeeName(row)};
}

ZeroVatRate SqliteLocalSalesRepository::readZeroVatRate()
{
    const auto rows = sql_.statement(zeroVatRateSql).query();
    if (rows.size() != 1) throw InvalidCheckoutException();
    return ZeroVatRate{.id = integer(rows.front()["id"]), .percentage = decimal(rows.front()["percentage"])};
}

SqliteLocalSalesRepository::AuthorisedLinePrice
SqliteLocalSalesRepository::priceLine(const LocalSaleLine& line, const LocalSaleProduct& storedProduct,
                                      const std::optional<LocalCustomer>& customer,
                                      const std::optional<ZeroVatRate>& zeroVatRate, bool vatBranch)
{
    AuthorisedLinePrice priced;
    // Without a discount the line has no authoriser and its code is not looked at.
    if (line.discountPercentage.signum() > 0) {
        priced.authoriser =
            checkDiscountAuthoriser(line.discountPercentage, line.authorisationCode.value_or(QString()));
    }
    priced.price = LinePricing::price(LinePricingInput{
        .product = storedProduct,
        .quantity = line.quantity,
        .lineUnitPrice = line.unitPrice,
        .discountPercentage = line.discountPercentage,
        .customerDiscountPercentage = customer ? customer->discountPercentage : Decimal(),
        .zeroVatRate = zeroVatRate,
        .vatBranch = vatBranch,
    });
    return priced;
}

QCoro::Task<QString> SqliteLocalSalesRepository::authorise(int posFunction, QString supervisorCode)
{
    co_return checkAuthoriser(posFunction, supervisorCode);
}

QCoro::Task<LocalSalesAuthoriser> SqliteLocalSalesRepository::authoriseDiscount(Decimal percentage,
                                                                                QString supervisorCode)
{
    co_return checkDiscountAuthoriser(percentage, supervisorCode);
}

} // namespace valtora
