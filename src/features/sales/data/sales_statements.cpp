#include "features/sales/data/sales_statements.h"

namespace valtora {

sqlite::Statement& SalesStatements::statement(const std::string& sql)
{
    sqlite::Connection& db = connection();
    auto found = statements_.find(sql);
    if (found == statements_.end()) found = statements_.emplace(sql, db.prepare(sql)).first;
    return found->second;
}

void SalesStatements::endReadSnapshotQuietly() noexcept
{
    try {
        if (connection().inTransaction()) statement("ROLLBACK").execute();
    } catch (...) {
        // Nothing was written; a read transaction that cannot end is closed with the connection.
    }
}

} // namespace valtora
