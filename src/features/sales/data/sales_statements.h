#pragma once

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"

#include <string>
#include <unordered_map>

namespace valtora {

// The sales engine's statements on the one operational connection: each SQL text is prepared once
// and kept for reuse. The statements are finalized with this object, which must therefore not
// outlive the database handle.
class SalesStatements {
public:
    explicit SalesStatements(OperationalDatabase& database) : database_(database) {}
    SalesStatements(const SalesStatements&) = delete;
    SalesStatements& operator=(const SalesStatements&) = delete;

    // The connection, checked to be open (it throws once the start-up gate has closed the database,
    // before a kept statement is touched).
    sqlite::Connection& connection() { return database_.connection(); }
    OperationalDatabase& database() const { return database_; }
    // The prepared statement for `sql`, prepared on first use.
    sqlite::Statement& statement(const std::string& sql);

    // Runs `read` in one read transaction, so that its statements see one snapshot of the file and
    // take the file's read lock once rather than once each. Inside a transaction `read` just runs.
    template <typename F> auto inReadSnapshot(F&& read) -> decltype(read());

private:
    void endReadSnapshotQuietly() noexcept;

    OperationalDatabase& database_;
    std::unordered_map<std::string, sqlite::Statement> statements_;
};

template <typename F> auto SalesStatements::inReadSnapshot(F&& read) -> decltype(read())
{
    if (connection().inTransaction()) return read();
    statement("BEGIN").execute();
    try {
        auto result = read();
        statement("COMMIT").execute();
        return result;
    } catch (...) {
        endReadSnapshotQuietly();
        throw;
    }
}

} // namespace valtora
