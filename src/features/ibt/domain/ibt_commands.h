#pragma once

// The branches a transfer may go to, the request to send one and what sending and confirming answer.

#include "features/ibt/domain/ibt_record.h"
#include "features/ibt/domain/ibt_scan.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

struct IbtBranch {
    qint64 id = 0;
    QString code;
    QString name;

    bool operator==(const IbtBranch&) const = default;
};

struct CreateIbtCommand {
    TerminalRegistration terminal; // row id, branch (the source) and terminal number are used
    LocalEmployee employee;        // id and login name are used
    LocalShift shift;
    qint64 destinationBranchId = 0;
    QString authoriserCode; // as entered
    QList<IbtDraftLine> lines;
    QString reference; // trimmed before use
    QString remarks;   // trimmed before use
    std::optional<qint64> ownerBranchId;
};

struct CreatedIbt {
    IbtRecord record; // as read back from the local copy
    std::optional<QString> printerName;
};

struct IbtConfirmationResult {
    QString ibtNo;
};

} // namespace valtora
