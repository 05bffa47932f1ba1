#include "features/sales/data/sqlite_local_sales_repository.h"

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

SqliteLocalSalesRepository::SqliteLocalSalesRepository(OperationalDatabase& database, const Clock& clock,
                                                       UuidSource newUuid)
    : database_(database), clock_(clock), newUuid_(newUuid ? std::move(newUuid) : UuidSource(randomUuid))
{
}

SqliteLocalSalesRepository::~SqliteLocalSalesRepository() = default;

std::unique_ptr<SqliteLocalSalesRepository>
SqliteLocalSalesRepository::withOnlineCustomerCreation(OnlineCustomerHooks hooks) const
{
    auto copy = std::make_unique<SqliteLocalSalesRepository>(database_, clock_, newUuid_);
    copy->hooks_ = std::move(hooks);
    return copy;
}

sqlite::Connection& SqliteLocalSalesRepository::connection()
{
    // Throws once the start-up gate has closed the database, before a kept statement is touched.
    return database_.connection();
}

sqlite::Statement& SqliteLocalSalesRepository::statement(const std::string& sql)
{
    sqlite::Connection& db = connection();
    auto found = statements_.find(sql);
    if (found == statements_.end()) found = statements_.emplace(sql, db.prepare(sql)).first;
    return found->second;
}

void SqliteLocalSalesRepository::endReadSnapshotQuietly() noexcept
{
    try {
        if (connection().inTransaction()) statement("ROLLBACK").execute();
    } catch (...) {
        // Nothing was written; a read transaction that cannot end is closed with the connection.
    }
}

} // namespace valtora
