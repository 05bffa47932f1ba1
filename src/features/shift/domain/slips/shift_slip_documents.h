#pragma once

#include "features/shift/domain/local_payout.h"
#include "features/shift/domain/shift_totals.h"
#include "features/shift/domain/slips/shift_slip_labels.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace valtora {

// The slip printed after a payout was recorded.
struct PayoutSlipDocument {
    LocalPayout payout;
    LocalShift shift;
    TerminalRegistration terminal; // also selects the slip printer
    LocalEmployee employee;        // the cashier
    QString reference;
    QString supplier;
    QDateTime printedAt; // local time
    ShiftSlipLabels labels;

    friend bool operator==(const PayoutSlipDocument&, const PayoutSlipDocument&) = default;
};

// The shift-close slip, printed from the slip data the ERP answers when it has closed the shift.
struct ShiftCloseSlipDocument {
    QJsonObject payload; // as received; its keys are compared without regard to case
    ShiftSlipLabels labels;
    int copies = 1; // the printer keeps it within 1 to 5
    // The terminal's own count of card refunds paid out by releases, which the ERP's slip data
    // cannot hold; none when the terminal could not tell.
    std::optional<PaidOutCardRefundTotals> cardRefundsPaidOut = std::nullopt;

    friend bool operator==(const ShiftCloseSlipDocument&, const ShiftCloseSlipDocument&) = default;
};

} // namespace valtora
