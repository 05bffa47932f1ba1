// Shift totals and the reconciliation of closed shifts: one calculation over a shift's documents,
// tenders, payouts and the counted amounts stored at its close.
//
// The amounts are read row by row and summed as exact decimals: SQLite would sum them as binary
// floating point, and a shift's cash-up must come out to the cent.
//
// A lay-by is posted open (status 'E', 'L' once laid away) and stays so until its last instalment,
// so its deposit counts while it is open: with issued documents only, the lay-by total of every
// shift read 0.00 whatever was paid down.

#include "core/database/schema_fingerprint.h"
#include "features/shift/data/shift_row_values.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/shift/domain/local_shift_exceptions.h"
#include "till/pos_functions.h"

#include <string_view>

namespace valtora {

namespace {

// The four reads of the calculation, prepared once and used for every shift of a list.
class ShiftTotalsReader {
public:
    explicit ShiftTotalsReader(sqlite::Connection& db)
        : documents_(db.prepare(R"sql(
SELECT type, total_at, vat, discount, balance FROM invoice_header
 WHERE shift_no = ? AND void = 0 AND deleted_at IS NULL
   AND (status = 'I' OR (type = 'LBY' AND status IN ('E', 'L'))))sql")),
          tenders_(db.prepare("SELECT pay_type, amount FROM invoice_payment WHERE shift_no = ? AND deleted_at IS NULL")),
          payouts_(db.prepare("SELECT amount FROM pay_out WHERE shift_no = ? AND deleted_at IS NULL")),
          actuals_(db.prepare(R"sql(
SELECT actual_cash, actual_cc, actual_cheque, actual_voucher, actual_cn, actual_eft, actual_pay_out, actual_debtor
  FROM shift WHERE shift_no = ? AND deleted_at IS NULL LIMIT 1)sql"))
    {
    }

    ShiftTotals totals(const QString& shiftNo)
    {
        const sqlite::Params params{shiftNo.toStdString()};
        ShiftTotals totals;

        totals.actuals = actuals(params);

        for (const auto& row : documents_.query(params)) {
            const std::string type = row["type"].toText().value_or(std::string());
            const Decimal total = shift_row::amount(row["total_at"]);
            totals.vat = totals.vat + shift_row::amount(row["vat"]);
            totals.discount = totals.discount + shift_row::amount(row["discount"]);
            if (type == "INV" || type == "RFD" || type == "DRS" || type == "CNT") {
                totals.sales = totals.sales + total;
                ++totals.invoiceCount;
            }
            if (type == "RFD") totals.returns = totals.returns + total;
            if (type == "DRS") totals.debtor = totals.debtor + total;
            if (type == "LBY") totals.layBy = totals.layBy + (total - shift_row::amount(row["balance"]));
        }

        for (const auto& row : tenders_.query(params)) {
            Decimal* tender = tenderOf(&totals, row["pay_type"].toText().value_or(std::string()));
            // Other pay-type codes are counted nowhere.
            if (tender) *tender = *tender + shift_row::amount(row["amount"]);
        }

        for (const auto& row : payouts_.query(params))
            totals.payouts = totals.payouts + shift_row::amount(row["amount"]);

        totals.difference = ShiftTotals::differenceOf(totals.actuals, totals.sales, totals.voucher, totals.debtor);
        return totals;
    }

    // The difference alone, as totals() computes it: the list of closed shifts shows nothing else,
    // so of each shift it sums only the sales, debtor sales and voucher tenders the difference is
    // made of, straight from the statements' rows.
    Decimal difference(const QString& shiftNo)
    {
        const sqlite::Params params{shiftNo.toStdString()};
        const ShiftActuals counted = actuals(params);

        Decimal sales;
        Decimal debtor;
        stepOver(documents_, params, [&] {
            const std::string type = documents_.column(0).toText().value_or(std::string());
            if (type != "INV" && type != "RFD" && type != "DRS" && type != "CNT") return;
            const Decimal total = shift_row::amount(documents_.column(1));
            sales = sales + total;
            if (type == "DRS") debtor = debtor + total;
        });

        Decimal voucher;
        stepOver(tenders_, params, [&] {
            if (tenders_.column(0).toText().value_or(std::string()) == "VCR")
                voucher = voucher + shift_row::amount(tenders_.column(1));
        });

        return ShiftTotals::differenceOf(counted, sales, voucher, debtor);
    }

private:
    // The counted amounts stored at the close; an open shift's are still NULL and read as 0.
    ShiftActuals actuals(const sqlite::Params& params)
    {
        const auto actualRows = actuals_.query(params);
        if (actualRows.empty()) throw ShiftNotOpenException();
        const sqlite::Row& stored = actualRows.front();
        return ShiftActuals{.cash = shift_row::amount(stored["actual_cash"]),
                            .card = shift_row::amount(stored["actual_cc"]),
                            .cheque = shift_row::amount(stored["actual_cheque"]),
                            .voucher = shift_row::amount(stored["actual_voucher"]),
                            .creditNote = shift_row::amount(stored["actual_cn"]),
                            .eft = shift_row::amount(stored["actual_eft"]),
                            .payout = shift_row::amount(stored["actual_pay_out"]),
                            .debtor = shift_row::amount(stored["actual_debtor"])};
    }

    template <typename Read>
    static void stepOver(sqlite::Statement& statement, const sqlite::Params& params, Read read)
    {
        statement.reset();
        statement.clearBindings();
        statement.bindAll(params);
        while (statement.step()) read();
        statement.reset();
    }

    static Decimal* tenderOf(ShiftTotals* totals, std::string_view payType)
    {
        if (payType == "CA") return &totals->cash;
        if (payType == "CC") return &totals->card;
        if (payType == "CQ") return &totals->cheque;
        if (payType == "VCR") return &totals->voucher;
        if (payType == "CN") return &totals->creditNote;
        if (payType == "EFT") return &totals->eft;
        return nullptr;
    }

    sqlite::Statement documents_;
    sqlite::Statement tenders_;
    sqlite::Statement payouts_;
    sqlite::Statement actuals_;
};

} // namespace

QCoro::Task<ShiftTotals> SqliteLocalShiftRepository::loadShiftTotals(LocalShift shift)
{
    co_return shiftTotals(shift.shiftNo);
}

ShiftTotals SqliteLocalShiftRepository::shiftTotals(const QString& shiftNo)
{
    ShiftTotalsReader reader(connection());
    return reader.totals(shiftNo);
}

QCoro::Task<QList<ClosedShiftSummary>> SqliteLocalShiftRepository::loadClosedShifts(QString authoriserCode,
                                                                                    TerminalRegistration terminal)
{
    co_return closedShifts(authoriserCode, terminal);
}

QList<ClosedShiftSummary> SqliteLocalShiftRepository::closedShifts(const QString& authoriserCode,
                                                                   const TerminalRegistration& terminal)
{
    authoriserLogin(authoriserCode, PosFunction::reconcileShifts);
    ShiftTotalsReader reader(connection());
    QList<ClosedShiftSummary> summaries;
    for (const LocalShift& shift : readClosedShifts(terminal)) {
        summaries.append(ClosedShiftSummary{.shiftNo = shift.shiftNo,
                                            .endTime = shift.endTime.value_or(QDateTime()),
                                            .difference = reader.difference(shift.shiftNo)});
    }
    return summaries;
}

QCoro::Task<ShiftReconciliation> SqliteLocalShiftRepository::reconcileShift(QString shiftNo,
                                                                            TerminalRegistration terminal)
{
    co_return reconciliation(shiftNo, terminal);
}

ShiftReconciliation SqliteLocalShiftRepository::reconciliation(const QString& shiftNo,
                                                               const TerminalRegistration& terminal)
{
    const QList<LocalShift> shifts = readClosedShiftsNumbered(shiftNo, terminal);
    if (shifts.isEmpty()) throw ShiftNotOpenException();
    // Two closed shifts under one number is a broken store, not a choice to make here.
    if (shifts.size() > 1) throw StateError("Several closed shifts carry the number " + shiftNo.toStdString() + ".");
    return ShiftReconciliation{.shift = shifts.front(), .totals = shiftTotals(shiftNo)};
}

} // namespace valtora
