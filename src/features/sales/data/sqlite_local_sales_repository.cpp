/*
 * Answers scans and barcode searches from the operational database, and wires the posting and
 * online-customer helpers to one statement cache, `sql_`. Both lookups refuse or return early on
 * blank input, then read the terminal's configuration and the matching rows in a single read
 * snapshot.
 */
#include "features/sales/data/sqlite_local_sales_repository.h"

#include "features/sales/data/sales_online_customers.h"
#include "features/sales/data/sales_posting_rows.h"
#include "features/sales/domain/local_sales_exception.h"

#include <QUuid>

namespace valtora {

namespace {

const SystemClock systemClock;

QString randomUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

SqliteLocalSalesRepository::SqliteLocalSalesRepository(OperationalDatabase& database)
    : SqliteLocalSalesRepository(database, systemClock, {})
{
}

// An empty `newUuid`, as the delegating constructor passes, falls back to `randomUuid`. The
// helpers take the member `newUuid_` because the parameter may already have been moved from.
SqliteLocalSalesRepository::SqliteLocalSalesRepository(OperationalDatabase& database, const Clock& clock,
                                                       UuidSource newUuid)
    : clock_(clock), newUuid_(newUuid ? std::move(newUuid) : UuidSource(randomUuid)), sql_(database), scans_(sql_),
      rows_(std::make_unique<SalesPostingRows>(sql_, newUuid_)),
      customers_(std::make_unique<SalesOnlineCustomers>(sql_, OnlineCustomerHooks{}, newUuid_))
{
}

SqliteLocalSalesRepository::~SqliteLocalSalesRepository() = default;

std::unique_ptr<SqliteLocalSalesRepository>
SqliteLocalSalesRepository::withOnlineCustomerCreation(OnlineCustomerHooks hooks) const
{
    auto copy = std::make_unique<SqliteLocalSalesRepository>(sql_.database(), clock_, newUuid_);
    // Replaces the hookless helper built by the constructor. It is bound to the copy's own `sql_`,
    // so it does not depend on this repository's statements.
    copy->customers_ = std::make_unique<SalesOnlineCustomers>(copy->sql_, std::move(hooks), copy->newUuid_);
    return copy;
}

// ---- Scans ----

QCoro::Task<LocalScanResult> SqliteLocalSalesRepository::resolveScan(QString code, TerminalRegistration registration)
{
    // A blank scan fails as such before anything is read.
    if (code.trimmed().isEmpty()) throw ProductNotFoundException();
    // The configuration is read inside the snapshot, so branch and price list match the rows
    // resolved. A refusal thrown here rolls back a transaction the snapshot began, then reaches
    // the caller.
    co_return sql_.inReadSnapshot([&] { return scans_.resolveCode(code, readConfiguration(registration)); });
}

QCoro::Task<QList<LocalSaleProduct>> SqliteLocalSalesRepository::searchBarcodes(QString query,
                                                                                 TerminalRegistration registration)
{
    // An empty query reads nothing at all.
    if (query.trimmed().isEmpty()) co_return QList<LocalSaleProduct>();
    co_return sql_.inReadSnapshot([&] { return scans_.findSuggestions(query, readConfiguration(registration)); });
}

} // namespace valtora
