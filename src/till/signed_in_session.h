#pragma once

#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

namespace valtora {

// Who works where and in which shift: what every signed-in screen is opened with. All three are
// known once the sign-in has opened or reused the terminal's shift.
struct SignedInSession {
    TerminalRegistration terminal;
    LocalEmployee employee;
    LocalShift shift;

    friend bool operator==(const SignedInSession&, const SignedInSession&) = default;
};

} // namespace valtora
