// The terminal's side of the shift close: whether everything of the shift has reached the ERP, and
// the local close that records the ERP's figures once the ERP has closed the shift.

#include "features/shift/data/shift_row_values.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/shift/domain/local_shift_exceptions.h"

#include <QLocale>

namespace valtora {

namespace {

// The ERP's end time as en_date: UTC with "Z" when the ERP's time carried a zone, else without one.
std::string endDateText(const QDateTime& closedAt)
{
    if (closedAt.timeSpec() == Qt::LocalTime)
        return QLocale::c().toString(closedAt, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    return closedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

sqlite::Value real(const Decimal& amount)
{
    return amount.toDouble();
}

} // namespace

bool SqliteLocalShiftRepository::canCloseOnline(const LocalShift& shift)
{
    sqlite::Connection& db = connection();
    const std::string shiftNo = shift.shiftNo.toStdString();
    if (db.query(R"sql(
SELECT 1 FROM shift
 WHERE id = ? AND shift_no = ? AND en_date IS NULL AND deleted_at IS NULL AND sync_status = 'SYNCED')sql",
                 {shift.id, shiftNo})
            .empty()) {
        return false;
    }
    // Deleted rows count too: a deletion the ERP has not seen would change the ERP's totals.
    for (const char* table : {"invoice_header", "invoice_payment", "pay_out", "ibt_header"}) {
        const std::string sql = std::string("SELECT 1 FROM ") + table +
                                " WHERE shift_no = ? AND COALESCE(sync_status, 'PENDING') <> 'SYNCED' LIMIT 1";
        if (!db.query(sql, {shiftNo}).empty()) return false;
    }
    if (!db.query(R"sql(
SELECT 1 FROM invoice_detail d JOIN invoice_header h ON h.invoice_no = d.invoice_no
 WHERE h.shift_no = ? AND COALESCE(d.sync_status, 'PENDING') <> 'SYNCED' LIMIT 1)sql",
                  {shiftNo})
             .empty()) {
        return false;
    }
    return db
        .query(R"sql(
SELECT 1 FROM ibt_detail d JOIN ibt_header h ON h.id = d.ibt_header_id
 WHERE h.shift_no = ? AND COALESCE(d.sync_status, 'PENDING') <> 'SYNCED' LIMIT 1)sql",
               {shiftNo})
        .empty();
}

QCoro::Task<ShiftCloseResult> SqliteLocalShiftRepository::closeShift(ShiftActuals actuals, LocalEmployee employee,
                                                                     ServerShiftClosure closure, LocalShift shift)
{
    co_return recordClose(actuals, employee, closure, shift);
}

ShiftCloseResult SqliteLocalShiftRepository::recordClose(const ShiftActuals& actuals, const LocalEmployee& employee,
                                                         const ServerShiftClosure& closure, const LocalShift& shift)
{
    if (!actuals.allValid()) throw ShiftNotOpenException();
    sqlite::Connection& db = connection();
    return db.immediateTransaction([&]() -> ShiftCloseResult {
        if (!isStillOpen(shift)) throw ShiftNotOpenException();
        const std::string now = shift_row::localTimestamp(clock_.nowUtc()).toStdString();
        const ShiftTotals& totals = closure.totals;
        // The ERP's counted amounts are stored, not the ones entered: the ERP's close is the record.
        const std::int64_t changed = db.execute(
            R"sql(
UPDATE shift
   SET en_date = ?, cash_received = ?, cc_received = ?, cheque_received = ?, voucher_received = ?,
       cn_received = ?, eft_received = ?, payout_received = ?, debtor_sales = ?,
       actual_cash = ?, actual_cc = ?, actual_cheque = ?, actual_voucher = ?, actual_cn = ?, actual_eft = ?,
       actual_pay_out = ?, actual_debtor = ?, difference = ?, updated_at = ?, updated_by = ?,
       sync_status = 'SYNCED', sync_version = sync_version + 1, last_modified_source = 'SYNC',
       last_synced_at = ?, sync_error = NULL
 WHERE id = ? AND en_date IS NULL AND deleted_at IS NULL)sql",
            {endDateText(closure.closedAt), real(totals.cash), real(totals.card), real(totals.cheque),
             real(totals.voucher), real(totals.creditNote), real(totals.eft), real(totals.payouts),
             real(totals.debtor), real(totals.actuals.cash), real(totals.actuals.card), real(totals.actuals.cheque),
             real(totals.actuals.voucher), real(totals.actuals.creditNote), real(totals.actuals.eft),
             real(totals.actuals.payout), real(totals.actuals.debtor), real(totals.difference), now,
             employee.loginName.toStdString(), now, shift.id});
        if (changed != 1) throw ShiftNotOpenException();
        return ShiftCloseResult{.shift = shift.copyWith(closure.closedAt), .totals = totals};
    });
}

} // namespace valtora
