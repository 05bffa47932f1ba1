#pragma once

#include "core/database/operational/operational_database.h"
#include "core/database/sqlite.h"
#include "features/access/domain/local_access_repository.h"
#include "till/local_employee.h"
#include "till/terminal_registration.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// The access repository on the operational database. It borrows the one operational connection and
// never opens, closes or configures it. Every step is a synchronous statement except the password
// check, which runs on a worker thread of the global pool so that the UI thread stays free while
// bcrypt works through its rounds.
class SqliteLocalAccessRepository final : public LocalAccessRepository {
public:
    // The blocking check of a password (UTF-8) against a stored hash; it runs on a worker thread.
    using PasswordCheck = bool (*)(const QByteArray& passwordUtf8, const QByteArray& storedHash);

    // `passwordCheck` is bcrypt unless a test puts a recording check in its place.
    explicit SqliteLocalAccessRepository(OperationalDatabase& database, PasswordCheck passwordCheck = nullptr);

    SqliteLocalAccessRepository(const SqliteLocalAccessRepository&) = delete;
    SqliteLocalAccessRepository& operator=(const SqliteLocalAccessRepository&) = delete;

    QCoro::Task<std::optional<TerminalRegistration>> loadTerminalRegistration() override;
    QCoro::Task<TerminalRegistration> registerTerminal(qint64 branchId, qint64 terminalNo) override;
    QCoro::Task<LocalEmployee> authenticateEmployee(QString loginName, QString password) override;
    QCoro::Task<bool> hasLocalLoginData(qint64 branchId) override;

    // ---- Synchronous steps (they never yield) ----

    std::optional<TerminalRegistration> readTerminalRegistration();
    TerminalRegistration recordRegistration(qint64 branchId, qint64 terminalNo);
    bool readHasLocalLoginData(qint64 branchId);

private:
    // The sign-in candidate that passed every check short of the password itself.
    struct Candidate {
        LocalEmployee employee;
        QByteArray storedHash;
        QByteArray passwordUtf8;
    };

    // Steps of the sign-in before bcrypt: the one matching employee, a supported hash and a password
    // of at most 72 bytes. InvalidLocalCredentialsException otherwise.
    Candidate findCandidate(const QString& loginName, const QString& password);

    sqlite::Connection& connection();

    OperationalDatabase& database_;
    PasswordCheck passwordCheck_;
};

} // namespace valtora
