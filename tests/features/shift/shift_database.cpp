/*
 * Fills a seeded terminal database with shifts, invoices, tenders and payouts by direct SQL, and
 * reads a shift back through SqliteLocalShiftRepository. Documents are tied to a shift by its
 * number and not by its row id, so they must be given the same shiftNo. Branch 10, terminal 2 and
 * employee 5 are fixed in the statements, and a null date argument is bound as SQL NULL.
 */
#include "features/shift/shift_database.h"

#include "features/shift/data/sqlite_local_shift_repository.h"

namespace valtora::test {

ShiftDatabase::ShiftDatabase()
{
    addStaff();
    // Id 1 is the currency addTender writes on its rows.
    exec("INSERT INTO curr_code (id, code) VALUES (1, 'ZAR')");
}

qint64 ShiftDatabase::addShift(const QString& shiftNo, const char* enDate)
{
    execute(R"sql(
INSERT INTO shift (shift_no, st_date, en_date, branch_id, terminal_no, employee_id, sync_status, sync_version)
VALUES (?, '2024-03-01T08:00:00.000', ?, 10, 2, 5, 'SYNCED', 1))sql",
            {shiftNo.toStdString(), enDate ? sqlite::Value(enDate) : sqlite::Value()});
    // Must directly follow the insert, since a later one would change it. The id is what shift()
    // takes.
    return connection().lastInsertRowId();
}

LocalShift ShiftDatabase::shift(qint64 id)
{
    SqliteLocalShiftRepository repository(database());
    return repository.readShift(id);
}

void ShiftDatabase::addInvoice(const QString& shiftNo, const char* type, const char* total, const char* vat,
                               const char* discount, const char* balance, int isVoid, const char* status,
                               const char* deletedAt)
{
    // Gives each invoice its own number within this database: INV1, INV2 and so on.
    ++documents_;
    execute(R"sql(
INSERT INTO invoice_header (invoice_no, type, status, shift_no, total_at, vat, discount, balance, void, deleted_at,
                            sync_status)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'SYNCED'))sql",
            {"INV" + std::to_string(documents_), type, status, shiftNo.toStdString(), total, vat, discount, balance,
             isVoid, deletedAt ? sqlite::Value(deletedAt) : sqlite::Value()});
}

void ShiftDatabase::addTender(const QString& shiftNo, const char* payType, const char* amount, const char* deletedAt)
{
    execute(R"sql(
INSERT INTO invoice_payment (referrence, amount, pay_type, shift_no, branch_id, date, curr_code_id, deleted_at,
                             sync_status)
VALUES ('ref', ?, ?, ?, 10, '2024-03-01T09:00:00.000', 1, ?, 'SYNCED'))sql",
            {amount, payType, shiftNo.toStdString(), deletedAt ? sqlite::Value(deletedAt) : sqlite::Value()});
}

void ShiftDatabase::addPayoutRow(const QString& shiftNo, const char* amount, const char* deletedAt)
{
    // The payout number is the same on each row, so tell rows apart by shift or amount.
    execute(R"sql(
INSERT INTO pay_out (pay_out_no, type, amount, shift_no, branch_id, terminal, deleted_at, sync_status)
VALUES ('POT', 'EXPENSE', ?, ?, 10, 2, ?, 'SYNCED'))sql",
            {amount, shiftNo.toStdString(), deletedAt ? sqlite::Value(deletedAt) : sqlite::Value()});
}

} // namespace valtora::test
