#pragma once

// The state the dashboard opens with after a sign-in at the Sandton City branch's terminal 3 with
// an open shift; the dashboard tests and the dashboard captures both start from it.

#include "features/access/domain/local_access_state.h"

#include <QString>

namespace valtora::test {

inline LocalAccessState signedInDashboardState(const QString& loginName, bool useDebtor, bool useLayBuy, bool useRefund)
{
    LocalAccessState state;
    state.stage = LocalAccessStage::dashboard;
    TerminalRegistration terminal;
    terminal.id = 31;
    terminal.branchId = 7;
    terminal.branchName = QStringLiteral("Sandton City");
    terminal.terminalNo = 3;
    terminal.useDebtor = useDebtor;
    terminal.useLayBuy = useLayBuy;
    terminal.useRefund = useRefund;
    state.terminal = terminal;
    state.employee = LocalEmployee{11, loginName, QStringLiteral("Thandi Nkosi")};
    LocalShift shift;
    shift.id = 5;
    shift.shiftNo = QStringLiteral("SHF-7-3-000042");
    shift.branchId = 7;
    shift.terminalNo = 3;
    state.shift = shift;
    return state;
}

} // namespace valtora::test
