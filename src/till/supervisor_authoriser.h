#pragma once

#include "core/support/decimal.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace valtora {

// The employee whose supervisor code authorised an action, as stored: the texts are neither trimmed
// nor joined, since each action names its authoriser in its own way.
struct Supervisor {
    qint64 id = 0;
    QString loginName;
    QString firstName;
    QString middleName;
    QString surname;
    Decimal discountLimit; // the percentage the supervisor may grant off; unreadable counts as 0

    friend bool operator==(const Supervisor&, const Supervisor&) = default;
};

// Why a supervisor code authorised nothing. Each feature turns it into its own refusal.
enum class SupervisorRefusal {
    blankCode, // nothing but blanks: the database was not asked
    noOne,     // no enabled employee holds the function under that code
    shared,    // two employees hold it under the same code: neither can be told to have authorised
};

class SupervisorRefusedException final : public std::runtime_error {
public:
    explicit SupervisorRefusedException(SupervisorRefusal reason)
        : std::runtime_error("The supervisor code authorises nothing."), reason_(reason)
    {
    }
    SupervisorRefusal reason() const noexcept { return reason_; }

private:
    SupervisorRefusal reason_;
};

// The terminal's own supervisor check. Supervisor codes are credentials: they are never logged.
class SupervisorAuthoriser {
public:
    virtual ~SupervisorAuthoriser() = default;

    // The one enabled, undeleted employee whose code is `code` (blanks around it are not part of the
    // code) and who holds `posFunction` (see PosFunction) with permission 1 through an undeleted grant
    // of an undeleted function. SupervisorRefusedException otherwise; nothing is written.
    virtual Supervisor authorise(const QString& code, int posFunction) = 0;
};

// The same check as the money pages await it before they settle or let go of money held. The
// sales repository answers it; the pages know nothing else of supervisors.
class SupervisorCheck {
public:
    virtual ~SupervisorCheck() = default;

    // The login name, trimmed, of the supervisor whose code (trimmed) authorises `posFunction`. A
    // code that authorises nothing fails with the implementation's own refusal, which the pages'
    // failure values already tell.
    virtual QCoro::Task<QString> authorise(int posFunction, QString supervisorCode) = 0;
};

} // namespace valtora
