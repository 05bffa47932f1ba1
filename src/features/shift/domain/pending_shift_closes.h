#pragma once

#include "features/shift/domain/shift_close.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// The very shift a pending close was kept for. The results outlive the database they were kept
// for, and a fresh database numbers its shifts from the start again: a result is only ever taken
// for the same installation, terminal and shift row, never for another shift under the same number.
struct PendingShiftCloseKey {
    QString deviceId;      // the config row's device_id; empty when none is known
    qint64 branchId = 0;   // branch_terminal.branch_id
    qint64 terminalId = 0; // branch_terminal.id
    qint64 terminalNo = 0;
    qint64 shiftId = 0; // shift.id
    QString shiftNo;
    QDateTime shiftStart; // shift.st_date

    static PendingShiftCloseKey of(QString deviceId, const TerminalRegistration& terminal, const LocalShift& shift)
    {
        return PendingShiftCloseKey{std::move(deviceId), terminal.branchId, terminal.id, terminal.terminalNo, shift.id,
                                    shift.shiftNo,       shift.startTime};
    }

    // The start compares as a moment, whatever zone it was read in.
    friend bool operator==(const PendingShiftCloseKey&, const PendingShiftCloseKey&) = default;
};

// The ERP's close results of shifts the ERP has closed and the terminal has not yet closed locally.
// A result is put before the local close and removed after it, so a repeated close of the shift
// repeats only the local close with the ERP's first figures and asks the ERP nothing.
class PendingShiftCloses {
public:
    virtual ~PendingShiftCloses() = default;

    virtual std::optional<ServerShiftClosure> find(const PendingShiftCloseKey& key) const = 0;
    virtual void put(const PendingShiftCloseKey& key, const ServerShiftClosure& closure) = 0;
    virtual void remove(const PendingShiftCloseKey& key) = 0;
};

} // namespace valtora
