/*
 * Builds a seeded database in a temporary folder and offers short ways to run SQL on it. The
 * constructor copies the schema file, opens the copy, switches the foreign keys off and then seeds
 * it, in that order. The seeded ids repeat the class constants, which addEmployee and registration
 * rely on, so both must change together.
 */
#include "access_database.h"

#include "support/schema_fixture.h"

#include <crypt.h>

#include <cstring>
#include <stdexcept>

namespace valtora::test {

AccessDatabase::AccessDatabase()
{
    // QTemporaryDir does not throw when it cannot create its folder, so the failure is raised here
    // before anything is copied.
    if (!folder_.isValid()) throw std::runtime_error("no temporary folder");
    // filePath() repeats this file name; the two must stay the same.
    const QString file = copyInto(schemaAssetFile(), folder_, QStringLiteral("valtora_pos.sqlite3"));
    database_ = OperationalDatabaseFactory(file).open();
    // Downloads bring reference rows in any order, so the seeds do not keep the foreign keys either.
    exec("PRAGMA foreign_keys = OFF");
    // The branch name is stored with blanks round it, while registration() expects "Main Street"
    // without them.
    exec(R"sql(
INSERT INTO company (id, company_name) VALUES (1, 'Valtora Retail');
INSERT INTO branch (id, branch_code, branch_name, company_id) VALUES (10, ' JHB ', ' Main Street ', 1);
INSERT INTO branch_terminal (id, branch_id, terminal_no, activated, current_shift, guid_branch_terminal,
                             use_debtor, use_lay_buy, use_refund, sync_version, updated_at, updated_by)
VALUES (20, 10, 2, 1, 41, 'bt-20', 1, 0, 1, 4, '2000-01-01 00:00:00', 'ERP');
INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, terminal_no,
                    updated_at)
VALUES (1, 1, 'refresh', 'device', 'tenant', 'localhost', 5432, 10, 2, '2000-01-01 00:00:00');
)sql");
}

void AccessDatabase::exec(std::string_view sql)
{
    connection().exec(sql);
}

void AccessDatabase::execute(std::string_view sql, const sqlite::Params& params)
{
    connection().execute(sql, params);
}

sqlite::Value AccessDatabase::value(std::string_view sql, const sqlite::Params& params)
{
    const auto rows = connection().query(sql, params);
    // No row and several rows both throw. Further columns of the one row are ignored.
    if (rows.size() != 1) throw std::runtime_error("expected exactly one row from: " + std::string(sql));
    return rows.front().at(0);
}

void AccessDatabase::addEmployee(qint64 id, std::string_view loginName, const sqlite::Value& hash)
{
    execute("INSERT INTO employee (id, login_name, password, branch_id, enabled) VALUES (?, ?, ?, ?, 1)",
            {id, loginName, hash, branchId});
}

// The flags mirror the seeded terminal row: 1, 0 and 1 become true, false and true.
TerminalRegistration AccessDatabase::registration()
{
    return TerminalRegistration{.id = terminalRowId,
                                .branchId = branchId,
                                .branchName = QStringLiteral("Main Street"),
                                .terminalNo = terminalNo,
                                .useDebtor = true,
                                .useLayBuy = false,
                                .useRefund = true};
}

QByteArray bcryptHash(const QByteArray& password, int cost)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes passed in, the library draws the salt itself, so two hashes of one
    // password differ. The cost is an exponent: 4 means 16 rounds.
    if (crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting) == nullptr) {
        throw std::runtime_error("crypt_gensalt_rn failed");
    }
    crypt_data work;
    // The library expects its work area to be zeroed before the first use.
    std::memset(&work, 0, sizeof work);
    const char* hashed = crypt_rn(password.constData(), setting, &work, sizeof work);
    // A failure can come back as null or as a string that starts with an asterisk.
    if (hashed == nullptr || hashed[0] == '*') throw std::runtime_error("crypt_rn failed");
    // The result points into the local work area, so it is copied before that goes away.
    return QByteArray(hashed);
}

} // namespace valtora::test
