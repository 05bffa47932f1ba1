#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// The terminal's shift, as built from a `shift` row. Shifts belong to the terminal, not to the
// cashier: everyone who signs in while it is open works in it.
struct LocalShift {
    qint64 id = 0;                    // shift.id
    QString shiftNo;                  // shift.shift_no, the value of every document's shift_no
    QDateTime startTime;              // shift.st_date, local time
    std::optional<QDateTime> endTime; // shift.en_date; none while the shift is open
    qint64 branchId = 0;              // shift.branch_id
    QString branchName;               // the branch's name, trimmed; empty when there is none
    qint64 terminalNo = 0;            // shift.terminal_no
    std::optional<qint64> employeeId; // the employee who opened the shift
    QString cashierName;              // the opening employee's first name and surname, else login

    // The same shift with only its end time replaced, as the local close records it.
    LocalShift copyWith(std::optional<QDateTime> newEndTime) const
    {
        LocalShift copy = *this;
        copy.endTime = std::move(newEndTime);
        return copy;
    }

    friend bool operator==(const LocalShift&, const LocalShift&) = default;
};

} // namespace valtora
