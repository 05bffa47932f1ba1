#pragma once

// A registered terminal's operational database for the repository tests: the real schema asset
// copied into a temporary folder and opened through the same factory as the application, seeded
// with one company, branch 10, its activated terminal 2 (row id 20, known to the ERP as "bt-20")
// and the `config` row naming it. Tests add what they need besides with plain SQL, or the branch's
// staff with addStaff().

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "till/local_employee.h"
#include "till/terminal_registration.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>
#include <string_view>

namespace valtora::test {

// The two branches the tests are written against; both are named " Main Street " with its blanks.
// `jhb`: code " JHB ", the terminal's shift counter at 41, debtor sales and returns switched on.
// `main`: code " MAIN ", a VAT branch without RFID or salespeople, the terminal selling in
// currency 7 ("USD"; "ZAR" is 3), the company with its VAT and registration numbers.
enum class SeededBranch { jhb, main };

class TerminalDatabase {
public:
    static constexpr qint64 branchId = 10;
    static constexpr qint64 terminalRowId = 20;
    static constexpr qint64 terminalNo = 2;

    explicit TerminalDatabase(SeededBranch branch = SeededBranch::jhb);

    // The company, branch, terminal and config rows alone, on a connection the caller opened (a
    // file of its own, as a crash child's). Foreign keys are left off: downloads bring reference
    // rows in any order, so the seeds do not keep them either.
    static void seed(sqlite::Connection& connection, SeededBranch branch);
    // The registration of the seeded terminal.
    static TerminalRegistration registration(SeededBranch branch = SeededBranch::jhb);

    // The branch's staff: the cashier "thandi.n" (5), the supervisor "sipho" (7, code 4321, POS
    // functions 16 "Payouts" and 17 "Reconciliation") and the manager "lerato" (8, code 5555,
    // function 16 only), all enabled.
    void addStaff();
    static LocalEmployee cashier();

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

private:
    QTemporaryDir folder_;
    std::unique_ptr<OperationalDatabase> database_;
};

// A bcrypt hash of `password` ($2b$, random salt) at a low cost, so tests stay quick.
QByteArray bcryptHash(const QByteArray& password, int cost = 4);

} // namespace valtora::test
