#pragma once

// The transfer port the transfer screen works with. Every operation fails with the transfer
// exceptions (local_ibt_exceptions.h); other errors, a database error among them, pass through.

#include "features/ibt/domain/ibt_commands.h"
#include "features/ibt/domain/ibt_record.h"
#include "features/ibt/domain/ibt_scan.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace valtora {

class LocalIbtRepository {
public:
    virtual ~LocalIbtRepository() = default;

    virtual QCoro::Task<IbtScanResult> resolveScan(QString code, qint64 destinationBranchId,
                                                   TerminalRegistration terminal) = 0;
    virtual QCoro::Task<CreatedIbt> createIbt(CreateIbtCommand command) = 0;
    virtual QCoro::Task<IbtConfirmationResult> confirmIbt(QString authoriserCode, LocalEmployee employee, QString ibtNo,
                                                          LocalShift shift, TerminalRegistration terminal) = 0;
    // The transfers the terminal's branch sent, without lines.
    virtual QCoro::Task<QList<IbtRecord>> loadHistory(TerminalRegistration terminal) = 0;
    virtual QCoro::Task<std::optional<IbtRecord>> findById(qint64 id) = 0;
    // The transfers to the terminal's branch not yet confirmed.
    virtual QCoro::Task<QList<IbtRecord>> loadPendingReceipts(TerminalRegistration terminal) = 0;
    virtual QCoro::Task<QList<IbtBranch>> loadDestinationBranches(LocalEmployee employee,
                                                                  TerminalRegistration terminal) = 0;
    virtual QCoro::Task<QList<IbtBranch>> loadOwnerBranches(qint64 destinationBranchId) = 0;
};

} // namespace valtora
