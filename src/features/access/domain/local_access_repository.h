#pragma once

#include "till/local_employee.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// What decides who may use the terminal: the branch terminal this installation is registered as,
// and the employee who signs in. The branch, terminal and employee rows arrive from the ERP through
// synchronisation; this port only reads them, except that registering marks the chosen terminal row
// for upload and records it in the `config` row.
class LocalAccessRepository {
public:
    virtual ~LocalAccessRepository() = default;

    // The terminal named by the `config` row, when that row, its undeleted terminal row and the
    // terminal's undeleted branch all exist; none otherwise.
    virtual QCoro::Task<std::optional<TerminalRegistration>> loadTerminalRegistration() = 0;

    // Records this installation as terminal `terminalNo` of branch `branchId` and answers the new
    // registration. InvalidTerminalRegistrationException when a number is not positive or the
    // branch has no such terminal known to the ERP; BranchNotAvailableException when the branch is
    // missing. Without a `config` row nothing is written and a StateError is raised.
    virtual QCoro::Task<TerminalRegistration> registerTerminal(qint64 branchId, qint64 terminalNo) = 0;

    // The one enabled employee whose login name (trimmed, any letter case) is `loginName` and whose
    // bcrypt hash accepts `password` (taken as typed); InvalidLocalCredentialsException otherwise.
    // The password check runs off the calling thread.
    virtual QCoro::Task<LocalEmployee> authenticateEmployee(QString loginName, QString password) = 0;

    // Whether at least one enabled, undeleted employee of the branch could sign in; false for a
    // branch id below 1, without asking the database.
    virtual QCoro::Task<bool> hasLocalLoginData(qint64 branchId) = 0;
};

} // namespace valtora
