#pragma once

// An operational database for the access and shift repository tests: the real schema asset copied
// into a temporary folder and opened through the same factory as the application, seeded with one
// company, the branch "JHB" (id 10, named " Main Street " with its blanks), its activated terminal 2
// (row id 20, known to the ERP as "bt-20", shift counter 41) and the `config` row naming it. Tests
// add employees and change the seeds with plain SQL.

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "till/terminal_registration.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>
#include <string_view>

namespace valtora::test {

class AccessDatabase {
public:
    static constexpr qint64 branchId = 10;
    static constexpr qint64 terminalRowId = 20;
    static constexpr qint64 terminalNo = 2;

    AccessDatabase();

    OperationalDatabase& database() { return *database_; }
    // The database file, for a second process to open.
    QString filePath() const { return folder_.filePath(QStringLiteral("valtora_pos.sqlite3")); }
    // The temporary folder the file lives in (removed with the fixture).
    QString folderPath() const { return folder_.path(); }
    sqlite::Connection& connection() { return database_->connection(); }

    // Runs seeding SQL (one or more statements without parameters).
    void exec(std::string_view sql);
    void execute(std::string_view sql, const sqlite::Params& params);
    // The single value of a one-row, one-column query.
    sqlite::Value value(std::string_view sql, const sqlite::Params& params = {});

    // An enabled, undeleted employee of the branch whose password hash is `hash`.
    void addEmployee(qint64 id, std::string_view loginName, const sqlite::Value& hash);

    // The registration of the seeded terminal.
    static TerminalRegistration registration();

private:
    QTemporaryDir folder_;
    std::unique_ptr<OperationalDatabase> database_;
};

// A bcrypt hash of `password` ($2b$, random salt) at a low cost, so tests stay quick.
QByteArray bcryptHash(const QByteArray& password, int cost = 4);

} // namespace valtora::test
