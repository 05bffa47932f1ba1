#pragma once

// The store of transfers the ERP has posted: the terminal's copies, written as already
// synchronised rows, each save in one transaction.

#include "features/ibt/domain/ibt_commands.h"
#include "features/ibt/domain/ibt_record.h"
#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace valtora {

class PostedIbtStore {
public:
    virtual ~PostedIbtStore() = default;

    // `command` carries the authorised code and the lines as resolved again at sending; `erpRecord`
    // is present only when the ERP's read-back agreed. Answers the stored copy.
    virtual QCoro::Task<IbtRecord> saveSentIbt(CreateIbtCommand command, QString ibtNo,
                                               std::optional<IbtRecord> erpRecord) = 0;
    virtual QCoro::Task<> saveConfirmedIbt(LocalEmployee employee, QString ibtNo, LocalShift shift,
                                           TerminalRegistration terminal) = 0;
    // A transfer to this terminal's branch, with its lines; answers the stored copy.
    virtual QCoro::Task<IbtRecord> saveDownloadedIbt(IbtRecord record, TerminalRegistration terminal) = 0;

    // Whether the tag's live row at the branch holds a change not yet synchronised (its
    // sync_status is not 'SYNCED'). Sending the tag away deletes that row, and the change with it.
    virtual QCoro::Task<bool> rfidTagPendingSync(QString tagId, qint64 branchId) = 0;
};

} // namespace valtora
