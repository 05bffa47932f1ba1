// Supervisor authorisation, the discount check and line pricing.

#include "features/sales/data/sales_row_values.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/local_sales_exception.h"
#include "till/data/sqlite_supervisor_authoriser.h"

namespace valtora {

namespace {

using namespace sales_row;

// Two rows are requested although one is wanted, so that readZeroVatRate can tell a single live
// ZERO rate from a duplicated one.
const std::string zeroVatRateSql = R"sql(
SELECT id, percentage FROM vat WHERE code = 'ZERO' AND deleted_at IS NULL LIMIT 2
)sql";

} // namespace

// Supervisor codes are never logged: they are credentials. The check's statement is kept with the
// repository's others, since posting checks it again for every discounted line.
Supervisor SqliteLocalSalesRepository::checkSupervisor(int posFunction, const QString& supervisorCode)
{
    try {
        // The callback fetches the prepared statement from sql_ when the authoriser asks for it.
        // Only a refusal is translated below; other exceptions, such as a database failure, pass
        // through unchanged.
        return SqliteSupervisorAuthoriser::authoriseWith(
            [this]() -> sqlite::Statement& { return sql_.statement(SqliteSupervisorAuthoriser::query()); },
            supervisorCode, posFunction);
    } catch (const SupervisorRefusedException&) {
        throw InvalidSalesAuthoriserException();
    }
}

QString SqliteLocalSalesRepository::checkAuthoriser(int posFunction, const QString& supervisorCode)
{
    return checkSupervisor(posFunction, supervisorCode).loginName.trimmed();
}

LocalSalesAuthoriser SqliteLocalSalesRepository::checkDiscountAuthoriser(const Decimal& percentage,
                                                                         const QString& supervisorCode)
{
    const Supervisor supervisor = checkSupervisor(PosFunction::discount, supervisorCode);
    // The limit is inclusive: an employee with 10 may grant exactly 10.
    if (percentage > supervisor.discountLimit) throw SalespersonDiscountExceededException(supervisor.discountLimit);
    // Blank name parts are skipped so that a lone surname gets no stray space; with both blank,
    // the login name stands in.
    QStringList names;
    for (const QString& name : {supervisor.firstName.trimmed(), supervisor.surname.trimmed()}) {
        if (!name.isEmpty()) names.append(name);
    }
    return LocalSalesAuthoriser{.name = names.isEmpty() ? supervisor.loginName.trimmed() : names.join(u' ')};
}

// Throws unless exactly one row is found, so a missing or duplicated rate stops the checkout
// instead of one being picked.
ZeroVatRate SqliteLocalSalesRepository::readZeroVatRate()
{
    const auto rows = sql_.statement(zeroVatRateSql).query();
    if (rows.size() != 1) throw InvalidCheckoutException();
    return ZeroVatRate{.id = integer(rows.front()["id"]), .percentage = decimal(rows.front()["percentage"])};
}

// Authorisation comes before pricing, so a refused code or an exceeded limit throws and no price
// is worked out.
SqliteLocalSalesRepository::AuthorisedLinePrice
SqliteLocalSalesRepository::priceLine(const LocalSaleLine& line, const LocalSaleProduct& storedProduct,
                                      const std::optional<LocalCustomer>& customer,
                                      const std::optional<ZeroVatRate>& zeroVatRate, bool vatBranch)
{
    AuthorisedLinePrice priced;
    // Without a discount the line has no authoriser and its code is not looked at.
    if (line.discountPercentage.signum() > 0) {
        // A missing code is passed on as an empty string, which leaves the decision to the
        // supervisor check.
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

// Parameters are taken by value so that the coroutine frame owns them. An exception from the check
// reaches the caller when the task is awaited.
QCoro::Task<QString> SqliteLocalSalesRepository::authorise(int posFunction, QString supervisorCode)
{
    co_return checkAuthoriser(posFunction, supervisorCode);
}

// This approval is not stored here: priceLine runs the same check again with the code on the line.
QCoro::Task<LocalSalesAuthoriser> SqliteLocalSalesRepository::authoriseDiscount(Decimal percentage,
                                                                                QString supervisorCode)
{
    co_return checkDiscountAuthoriser(percentage, supervisorCode);
}

} // namespace valtora
