#pragma once

#include "features/access/domain/local_employee.h"
#include "features/access/domain/terminal_registration.h"
#include "features/shift/domain/local_shift.h"

#include <QCoro/QCoroTask>

namespace valtora {

// The terminal's shift data. Shifts belong to the terminal: while one is open on a branch and
// terminal number, everyone who signs in there works in it, until it is closed with the ERP.
class LocalShiftRepository {
public:
    virtual ~LocalShiftRepository() = default;

    // The shift open on the terminal, whoever opened it; otherwise a new shift opened by `employee`,
    // numbered from the terminal's shift counter, which moves on by one. ShiftConfigurationException
    // when the branch or the activated terminal row is missing or the branch code is blank; any
    // failure leaves nothing written.
    virtual QCoro::Task<LocalShift> ensureOpenShift(LocalEmployee employee, TerminalRegistration terminal) = 0;
};

} // namespace valtora
