#pragma once

#include "features/shift/domain/shift_close.h"
#include "features/shift/domain/shift_totals.h"
#include "till/local_shift.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace valtora {

// The ERP's side of the shift close.
class OnlineShiftGateway {
public:
    virtual ~OnlineShiftGateway() = default;

    // Asks the ERP to close the shift with the counted amounts. None when the ERP could not be
    // reached; OnlineShiftCloseException when it refused or did not confirm the close.
    virtual QCoro::Task<std::optional<ServerShiftClosure>> closeShift(ShiftActuals actuals, LocalShift shift) = 0;
    // The ERP's slip data of a closed shift; none when it is unavailable or does not hold up.
    virtual QCoro::Task<std::optional<ServerShiftSlip>> loadCloseSlip(QString shiftNo) = 0;
};

} // namespace valtora
