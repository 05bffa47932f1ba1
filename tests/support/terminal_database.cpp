/*
 * Builds the operational database a test works on: the constructor copies the schema asset into
 * its own temporary folder, opens the copy through the factory and seeds it on that connection.
 * The static seed() does the same inserts for a connection opened elsewhere, and registration()
 * and cashier() give the values a test expects to read back, so they must change together with the
 * SQL. The instance helpers run on the one connection that database_ owns. bcryptHash() stands
 * apart and makes password hashes that addEmployee() can store.
 */
#include "support/terminal_database.h"

#include "support/schema_fixture.h"

#include <crypt.h>

#include <cstring>
#include <stdexcept>

namespace valtora::test {

TerminalDatabase::TerminalDatabase(SeededBranch branch)
{
    // An invalid folder is caught here, before its path is used to build the database file's name.
    if (!folder_.isValid()) throw std::runtime_error("no temporary folder");
    const QString file = copyInto(schemaAssetFile(), folder_, QStringLiteral("valtora_pos.sqlite3"));
    database_ = OperationalDatabaseFactory(file).open();
    // seed() needs the opened database: connection() dereferences database_, which is null until
    // the line above has run.
    seed(connection(), branch);
}

void TerminalDatabase::seed(sqlite::Connection& connection, SeededBranch branch)
{
    connection.exec("PRAGMA foreign_keys = OFF");
    switch (branch) {
    case SeededBranch::jhb:
        connection.exec(R"sql(
INSERT INTO company (id, company_name) VALUES (1, 'Valtora Retail');
INSERT INTO branch (id, branch_code, branch_name, company_id) VALUES (10, ' JHB ', ' Main Street ', 1);
INSERT INTO branch_terminal (id, branch_id, terminal_no, activated, current_shift, guid_branch_terminal,
                             use_debtor, use_lay_buy, use_refund, sync_version, updated_at, updated_by)
VALUES (20, 10, 2, 1, 41, 'bt-20', 1, 0, 1, 4, '2000-01-01 00:00:00', 'ERP');
INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, terminal_no,
                    updated_at)
VALUES (1, 1, 'refresh', 'device', 'tenant', 'localhost', 5432, 10, 2, '2000-01-01 00:00:00');
)sql");
        return;
    case SeededBranch::main:
        connection.exec(R"sql(
INSERT INTO company (id, company_name, vat_no, crn) VALUES (1, 'Valtora Retail', ' 4001234567 ', ' 2001/000001/07 ');
INSERT INTO curr_code (id, code, description) VALUES (3, 'ZAR', 'Rand'), (7, 'USD', 'Dollar');
INSERT INTO branch (id, branch_code, branch_name, company_id, vat_branch, use_rfid, use_salesperson)
VALUES (10, ' MAIN ', ' Main Street ', 1, 1, 0, 0);
INSERT INTO branch_terminal (id, branch_id, terminal_no, activated, curr_code_id, guid_branch_terminal)
VALUES (20, 10, 2, 1, 7, 'bt-20');
INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, terminal_no)
VALUES (1, 1, 'refresh', 'device', 'tenant', 'localhost', 5432, 10, 2);
)sql");
        return;
    }
    // Reached only by a value outside the enumeration, since both cases return. The switch has no
    // default, which lets the compiler warn when a new branch is left out.
    throw std::invalid_argument("no such seeded branch");
}

TerminalRegistration TerminalDatabase::registration(SeededBranch branch)
{
    // Mirrors the seeded rows: `jhb` stores use_debtor 1, use_lay_buy 0 and use_refund 1, while
    // `main` names none of these columns and is expected to read as false for all three. The
    // branch name is stored as " Main Street " but expected without its blanks.
    const bool jhb = branch == SeededBranch::jhb;
    return TerminalRegistration{.id = terminalRowId,
                                .branchId = branchId,
                                .branchName = QStringLiteral("Main Street"),
                                .terminalNo = terminalNo,
                                .useDebtor = jhb,
                                .useLayBuy = false,
                                .useRefund = jhb};
}

void TerminalDatabase::addStaff()
{
    // The rows carry fixed ids and refer to the seeded branch 10. The cashier has no code and no
    // function, so she cannot stand in for a supervisor.
    exec(R"sql(
INSERT INTO employee (id, login_name, first_name, surname, branch_id, enabled, auth_code)
VALUES (5, 'thandi.n', 'Thandi', 'Nkosi', 10, 1, NULL),
       (7, 'sipho', 'Sipho', 'Dlamini', 10, 1, '4321'),
       (8, 'lerato', 'Lerato', 'Mokoena', 10, 1, '5555');
INSERT INTO pos_function (id, description) VALUES (16, 'Payouts'), (17, 'Reconciliation');
INSERT INTO user_function (id, employee_id, pos_function_id, permission)
VALUES (1, 7, 16, 1), (2, 7, 17, 1), (3, 8, 16, 1);
)sql");
}

LocalEmployee TerminalDatabase::cashier()
{
    return LocalEmployee{
        .id = 5, .loginName = QStringLiteral("thandi.n"), .displayName = QStringLiteral("Thandi Nkosi")};
}

void TerminalDatabase::exec(std::string_view sql)
{
    connection().exec(sql);
}

void TerminalDatabase::execute(std::string_view sql, const sqlite::Params& params)
{
    connection().execute(sql, params);
}

sqlite::Value TerminalDatabase::value(std::string_view sql, const sqlite::Params& params)
{
    const auto rows = connection().query(sql, params);
    // No row and several rows both throw, with the SQL in the message, so a wrong query does not
    // pass for a value.
    if (rows.size() != 1) throw std::runtime_error("expected exactly one row from: " + std::string(sql));
    return rows.front().at(0);
}

void TerminalDatabase::addEmployee(qint64 id, std::string_view loginName, const sqlite::Value& hash)
{
    execute("INSERT INTO employee (id, login_name, password, branch_id, enabled) VALUES (?, ?, ?, ?, 1)",
            {id, loginName, hash, branchId});
}

QByteArray bcryptHash(const QByteArray& password, int cost)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes handed over, libxcrypt draws the salt from the system itself. The cost
    // is a power of two: 4 means 16 rounds.
    if (crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting) == nullptr) {
        throw std::runtime_error("crypt_gensalt_rn failed");
    }
    crypt_data work;
    // crypt_rn expects its work area zeroed before the first use.
    std::memset(&work, 0, sizeof work);
    const char* hashed = crypt_rn(password.constData(), setting, &work, sizeof work);
    // Failure can come back as null or as a string starting with "*", which no real hash does;
    // both must be caught before the text is stored as a hash.
    if (hashed == nullptr || hashed[0] == '*') throw std::runtime_error("crypt_rn failed");
    // `hashed` points into `work`, which ends with this function, so the text is copied out.
    return QByteArray(hashed);
}

} // namespace valtora::test
