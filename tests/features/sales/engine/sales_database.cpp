/*
 * Sets up a temporary database with one company, branch and terminal. The constructor copies the
 * schema file, opens the copy and inserts the rows; exec() and execute() then let a test add its
 * own through the same connection. The object from registration() describes the seeded terminal.
 */
#include "sales_database.h"

#include "support/schema_fixture.h"

#include <stdexcept>

namespace valtora::test {

SalesDatabase::SalesDatabase()
{
    if (!folder_.isValid()) throw std::runtime_error("no temporary folder");
    // Working on a copy keeps the schema file unchanged and the rows of one instance out of
    // another.
    const QString file = copyInto(schemaAssetFile(), folder_, QStringLiteral("valtora_pos.sqlite3"));
    database_ = OperationalDatabaseFactory(file).open();
    // Synchronisation downloads reference rows in any order (a terminal may name a currency that has
    // not arrived yet), so the seeds do not keep the foreign keys either. The repository only reads.
    exec("PRAGMA foreign_keys = OFF");
    // Several texts are stored with blanks around them, such as ' Main Street ', while
    // registration() gives the name without.
    exec(R"sql(
INSERT INTO company (id, company_name, vat_no, crn) VALUES (1, 'Valtora Retail', ' 4001234567 ', ' 2001/000001/07 ');
INSERT INTO curr_code (id, code, description) VALUES (3, 'ZAR', 'Rand'), (7, 'USD', 'Dollar');
INSERT INTO branch (id, branch_code, branch_name, company_id, vat_branch, use_rfid, use_salesperson)
VALUES (10, ' MAIN ', ' Main Street ', 1, 1, 0, 0);
INSERT INTO branch_terminal (id, branch_id, terminal_no, activated, curr_code_id, guid_branch_terminal)
VALUES (20, 10, 2, 1, 7, 'bt-20');
INSERT INTO config (id, company_id, refresh_token, device_id, db_name, db_host, db_port, branch_id, terminal_no)
VALUES (1, 1, 'refresh', 'device', 'tenant', 'localhost', 5432, 10, 2);
)sql");
}

void SalesDatabase::exec(std::string_view sql)
{
    connection().exec(sql);
}

void SalesDatabase::execute(std::string_view sql, const sqlite::Params& params)
{
    connection().execute(sql, params);
}

TerminalRegistration SalesDatabase::registration()
{
    // These constants must equal the literals 20, 10 and 2 in the inserted rows.
    return TerminalRegistration{.id = terminalRowId,
                                .branchId = branchId,
                                .branchName = QStringLiteral("Main Street"),
                                .terminalNo = terminalNo,
                                .useDebtor = false,
                                .useLayBuy = false,
                                .useRefund = false};
}

} // namespace valtora::test
