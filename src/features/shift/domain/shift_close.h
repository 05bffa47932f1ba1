#pragma once

#include "features/shift/domain/shift_totals.h"
#include "till/local_shift.h"

#include <QDateTime>
#include <QJsonObject>

namespace valtora {

// The ERP's answer to a shift close: its totals (with the counted amounts it recorded) and the end
// time it gave the shift.
struct ServerShiftClosure {
    ShiftTotals totals;
    QDateTime closedAt; // UTC when the ERP's time carried a zone, local time otherwise

    friend bool operator==(const ServerShiftClosure&, const ServerShiftClosure&) = default;
};

// The shift as the local close recorded it, with the ERP's totals.
struct ShiftCloseResult {
    LocalShift shift;
    ShiftTotals totals;

    friend bool operator==(const ShiftCloseResult&, const ShiftCloseResult&) = default;
};

// The ERP's data for the shift-close slip.
struct ServerShiftSlip {
    QJsonObject payload;
    int copies = 1; // 1 to 5

    friend bool operator==(const ServerShiftSlip&, const ServerShiftSlip&) = default;
};

enum class ShiftCloseSlipStatus { printed, unavailable, failed };
enum class ShiftCloseBankBatchStatus { notConfigured, closed, failed };

struct ShiftCloseOutcome {
    ShiftCloseResult result;
    ShiftCloseSlipStatus slipStatus = ShiftCloseSlipStatus::unavailable;
    ShiftCloseBankBatchStatus bankBatchStatus = ShiftCloseBankBatchStatus::notConfigured;

    friend bool operator==(const ShiftCloseOutcome&, const ShiftCloseOutcome&) = default;
};

} // namespace valtora
