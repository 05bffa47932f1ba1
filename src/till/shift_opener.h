#pragma once

#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>

namespace valtora {

// What the sign-in needs of the shift: the terminal's open shift, opened first when there is none.
// The shift repository implements it; the sign-in knows nothing else of shifts.
class ShiftOpener {
public:
    virtual ~ShiftOpener() = default;

    // The shift open on the terminal, whoever opened it; otherwise a new shift opened by `employee`,
    // numbered from the terminal's shift counter, which moves on by one. Any failure leaves nothing
    // written.
    virtual QCoro::Task<LocalShift> ensureOpenShift(LocalEmployee employee, TerminalRegistration terminal) = 0;
};

} // namespace valtora
