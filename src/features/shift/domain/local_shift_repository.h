#pragma once

#include "features/shift/domain/local_payout.h"
#include "features/shift/domain/shift_close.h"
#include "features/shift/domain/shift_totals.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/shift_opener.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace valtora {

// The terminal's shift data. Shifts belong to the terminal: while one is open on a branch and
// terminal number, everyone who signs in there works in it, until it is closed with the ERP.
// The sign-in reaches it only as a ShiftOpener: `ensureOpenShift` hands back the open shift, or opens one;
// ShiftConfigurationException when the branch or the activated terminal row is missing or the branch
// code is blank.
class LocalShiftRepository : public ShiftOpener {
public:
    // Records a payout against the open shift, authorised by a holder of POS function 16, numbered
    // from the terminal's payout counter. InvalidPayoutException, ShiftNotOpenException,
    // InvalidShiftAuthoriserException or ShiftConfigurationException; nothing is written then.
    virtual QCoro::Task<LocalPayout> createPayout(TerminalRegistration terminal, LocalEmployee employee,
                                                  LocalShift shift, PayoutType type, Decimal amount,
                                                  QString reference, QString supplier, QString authoriserCode) = 0;
    virtual QCoro::Task<PayoutSummary> loadPayoutSummary(QString shiftNo) = 0;

    // The totals of the shift's number; ShiftNotOpenException when no live shift row has it.
    virtual QCoro::Task<ShiftTotals> loadShiftTotals(LocalShift shift) = 0;
    // The terminal's closed shifts, newest first, for a holder of POS function 17.
    virtual QCoro::Task<QList<ClosedShiftSummary>> loadClosedShifts(QString authoriserCode,
                                                                    TerminalRegistration terminal) = 0;
    // A closed shift of the terminal with its totals; ShiftNotOpenException when there is none.
    virtual QCoro::Task<ShiftReconciliation> reconcileShift(QString shiftNo, TerminalRegistration terminal) = 0;

    // The local close after the ERP closed the shift: the ERP's figures on the shift row, which is
    // then synchronised. ShiftNotOpenException when the row is no longer open.
    virtual QCoro::Task<ShiftCloseResult> closeShift(ShiftActuals actuals, LocalEmployee employee,
                                                     ServerShiftClosure closure, LocalShift shift) = 0;
};

} // namespace valtora
