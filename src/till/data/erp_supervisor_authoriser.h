#pragma once

#include "core/api/http_client.h"
#include "core/api/http_types.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace valtora {

// The supervisor the ERP confirmed for a code.
struct ErpSupervisor {
    QString code;          // the code as it was sent: the text before its first ",", trimmed
    bool named = false;    // the answer names the employee who authorised ("employee", an object)
    qint64 employeeId = 0; // that employee's "employeeId", else "id", as a whole number; else 0
    // "fullName", else "displayName", else the first name and surname, else "loginName": the
    // first of them that is not blank, trimmed; blank when the answer names no one.
    QString name;

    friend bool operator==(const ErpSupervisor&, const ErpSupervisor&) = default;
};

// Why the ERP's check confirmed no supervisor. Each feature turns it into its own refusal.
enum class ErpSupervisorRefusal {
    blankCode,        // nothing before the first ",": the ERP was not asked
    refused,          // the answer does not confirm the code
    unnamed,          // the answer confirms the code but names no employee, and the caller needs one
    unreadableAnswer, // the answer is no JSON object
};

class ErpSupervisorRefusedException final : public std::runtime_error {
public:
    ErpSupervisorRefusedException(ErpSupervisorRefusal reason, QString message, QString answer,
                                  std::optional<int> statusCode);

    ErpSupervisorRefusal reason() const noexcept { return reason_; }
    // What the ERP said: its "message", else "detail", else "title" (the first that is not null),
    // or a text answer itself; empty when it said nothing.
    const QString& message() const noexcept { return message_; }
    // The whole answer as JSON text, for a caller that shows it when the ERP said nothing.
    const QString& answer() const noexcept { return answer_; }
    // The answer's status; none when the ERP was not asked.
    const std::optional<int>& statusCode() const noexcept { return statusCode_; }

private:
    ErpSupervisorRefusal reason_;
    QString message_;
    QString answer_;
    std::optional<int> statusCode_;
};

// The ERP's supervisor check, which the online actions ask instead of the operational database:
// one POST of "authCode", the code and the POS function number joined by ",". Its answer is read
// here and nowhere else. The ERP answers the transfer functions in the transfers' shape and every
// other function in the sales shape (see readAnswer). A transport failure or an answer outside 2xx
// passes on as HttpFailure, which each caller translates as it does for its other requests.
// Supervisor codes are credentials: they are never logged.
class ErpSupervisorAuthoriser {
public:
    static const QString path;

    explicit ErpSupervisorAuthoriser(HttpClient& client) : client_(client) {}

    // Whether `code` authorises `posFunction`: answers the code as sent, or fails with
    // ErpSupervisorRefusedException.
    QCoro::Task<QString> confirm(QString code, int posFunction,
                                 std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt) const;
    // The same check for a caller that records who authorised: an answer that names no employee
    // is refused as `unnamed`.
    QCoro::Task<ErpSupervisor> identify(QString code, int posFunction) const;

    // The code as the ERP takes it: the text before the first ",", blanks around it dropped.
    static QString codeOf(const QString& typed);

    // What a caller wants of the check: the code confirmed, or also who authorised.
    enum class Wanted { confirmation, identity };

    // The one reading of the check's answer for `posFunction`: the supervisor it confirms, or
    // ErpSupervisorRefusedException; an identity also needs the "employee" object. Texts are
    // trimmed; the code is the caller's to fill in.
    // - The sales shape: each key exactly, else without letter case; only "success" as the JSON
    //   true confirms.
    // - The transfers' shape (PosFunction::sendTransfer and confirmTransfer): keys without "_" and
    //   letter case; a "status" of "ok" (any case) confirms without a "success", a "status" of
    //   "error" or a "success" of false refuses, and "success" confirms as true, 1 or "true".
    static ErpSupervisor readAnswer(const HttpResponse& response, int posFunction, Wanted wanted);

private:
    QCoro::Task<ErpSupervisor> check(QString code, int posFunction, Wanted wanted,
                                     std::optional<std::chrono::milliseconds> receiveTimeout) const;

    HttpClient& client_;
};

} // namespace valtora
