#pragma once

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "core/support/clock.h"
#include "features/shift/domain/local_shift_repository.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <string>

namespace valtora {

// The shift repository on the operational database. It borrows the one operational connection and
// never opens, closes or configures it. Times it writes come from the clock as local wall-clock
// text; shift identities come from the UUID source (random version 4 UUIDs in the application).
class SqliteLocalShiftRepository final : public LocalShiftRepository {
public:
    using UuidSource = std::function<QUuid()>;

    // The system clock and random (version 4) UUIDs.
    explicit SqliteLocalShiftRepository(OperationalDatabase& database);
    // `clock` must outlive the repository.
    SqliteLocalShiftRepository(OperationalDatabase& database, const Clock& clock, UuidSource newUuid);

    SqliteLocalShiftRepository(const SqliteLocalShiftRepository&) = delete;
    SqliteLocalShiftRepository& operator=(const SqliteLocalShiftRepository&) = delete;

    QCoro::Task<LocalShift> ensureOpenShift(LocalEmployee employee, TerminalRegistration terminal) override;
    QCoro::Task<LocalPayout> createPayout(TerminalRegistration terminal, LocalEmployee employee, LocalShift shift,
                                          PayoutType type, Decimal amount, QString reference, QString supplier,
                                          QString authoriserCode) override;
    QCoro::Task<PayoutSummary> loadPayoutSummary(QString shiftNo) override;
    QCoro::Task<ShiftTotals> loadShiftTotals(LocalShift shift) override;
    QCoro::Task<QList<ClosedShiftSummary>> loadClosedShifts(QString authoriserCode,
                                                            TerminalRegistration terminal) override;
    QCoro::Task<ShiftReconciliation> reconcileShift(QString shiftNo, TerminalRegistration terminal) override;
    QCoro::Task<ShiftCloseResult> closeShift(ShiftActuals actuals, LocalEmployee employee, ServerShiftClosure closure,
                                             LocalShift shift) override;

    // ---- Synchronous steps (they never yield) ----

    // ensureOpenShift's whole work, in one BEGIN IMMEDIATE transaction.
    LocalShift openOrReuseShift(const LocalEmployee& employee, const TerminalRegistration& terminal);

    // The terminal's open shift: the latest start time, then the highest id, when several are open.
    std::optional<LocalShift> readOpenShift(const TerminalRegistration& terminal);
    // The undeleted shift with this row id; a StateError when there is none.
    LocalShift readShift(qint64 id);
    // The terminal's undeleted closed shifts with this number, by id (one is expected).
    QList<LocalShift> readClosedShiftsNumbered(const QString& shiftNo, const TerminalRegistration& terminal);
    // The terminal's undeleted closed shifts, the latest end first (then the highest id).
    QList<LocalShift> readClosedShifts(const TerminalRegistration& terminal);

    // createPayout's whole work: the checks before the transaction, then one BEGIN IMMEDIATE
    // transaction.
    LocalPayout recordPayout(const TerminalRegistration& terminal, const LocalEmployee& employee,
                             const LocalShift& shift, PayoutType type, const Decimal& amount, QString reference,
                             QString supplier, QString authoriserCode);
    PayoutSummary payoutSummary(const QString& shiftNo);

    // The totals of a shift number; ShiftNotOpenException when no live shift row has it.
    ShiftTotals shiftTotals(const QString& shiftNo);
    QList<ClosedShiftSummary> closedShifts(const QString& authoriserCode, const TerminalRegistration& terminal);
    ShiftReconciliation reconciliation(const QString& shiftNo, const TerminalRegistration& terminal);

    // The local close in one BEGIN IMMEDIATE transaction.
    ShiftCloseResult recordClose(const ShiftActuals& actuals, const LocalEmployee& employee,
                                 const ServerShiftClosure& closure, const LocalShift& shift);

    // Whether the shift row and all its documents are synchronised, so the ERP can close it.
    bool canCloseOnline(const LocalShift& shift);

    // The slip printer named on the terminal's row, as stored (untrimmed); none without a row or
    // when the column is NULL. The slip printer decides what a blank name means.
    std::optional<QString> loadSlipPrinter(const TerminalRegistration& terminal);

    // A fresh random (version 4) UUID.
    static QUuid randomUuid();

private:
    // The one shape of every shift read, with the caller's condition (always joined with
    // `s.deleted_at IS NULL`) and order.
    QList<LocalShift> queryShifts(const std::string& condition, const std::string& orderAndLimit,
                                  const sqlite::Params& params);

    sqlite::Connection& connection();

    // The one undeleted, enabled employee whose authoriser code is `code` and who holds the POS
    // function with permission; InvalidShiftAuthoriserException otherwise. Answers the login name.
    QString authoriserLogin(const QString& code, int posFunction);
    // Whether the shift row is still open on its branch and terminal number.
    bool isStillOpen(const LocalShift& shift);

    OperationalDatabase& database_;
    const Clock& clock_;
    UuidSource newUuid_;
};

} // namespace valtora
