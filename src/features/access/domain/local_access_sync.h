#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

namespace valtora {

// The two ERP downloads the access flow needs before anyone can sign in. Both wait for a running
// synchronisation and then run exclusively; any failure is passed on to the caller.
class LocalAccessSync {
public:
    virtual ~LocalAccessSync() = default;

    // Brings the company, branches, currency codes and branch terminals the device may be
    // registered as.
    virtual QCoro::Task<void> bootstrapTerminalSetup(QString deviceId) = 0;

    // Brings the employees of the registered branch (a full synchronisation run whose downloads are
    // limited to employees). `terminalId` is the `branch_terminal` row id, not the terminal number.
    virtual QCoro::Task<void> synchronizeSelectedTerminal(qint64 branchId, qint64 terminalId) = 0;
};

} // namespace valtora
