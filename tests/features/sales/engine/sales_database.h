#pragma once

// An operational database for the sales repository tests: the real schema asset copied into a
// temporary folder and opened through the same factory as the application, seeded with one
// company, one branch ("MAIN", id 10), its terminal 2 (row id 20) and the `config` row naming it.
// Tests add the products, tags, employees and pay types they need with plain SQL.

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "till/terminal_registration.h"

#include <QTemporaryDir>

#include <memory>
#include <string_view>

namespace valtora::test {

class SalesDatabase {
public:
    static constexpr qint64 branchId = 10;
    static constexpr qint64 terminalRowId = 20;
    static constexpr qint64 terminalNo = 2;

    SalesDatabase();

    OperationalDatabase& database() { return *database_; }
    sqlite::Connection& connection() { return database_->connection(); }

    // Runs seeding SQL (one or more statements without parameters).
    void exec(std::string_view sql);
    void execute(std::string_view sql, const sqlite::Params& params);

    // The registration of the seeded terminal.
    static TerminalRegistration registration();

private:
    QTemporaryDir folder_;
    std::unique_ptr<OperationalDatabase> database_;
};

} // namespace valtora::test
