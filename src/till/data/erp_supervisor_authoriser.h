#pragma once

#include "core/api/erp_answer.h"
#include "core/api/http_client.h"
#include "core/api/http_types.h"

#include <QCoro/QCoroTask>
#include <QList>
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
    // That employee's "employeeId", else "id": a whole number as sent, another number cut to its
    // whole part, a text that reads as a whole number; else 0.
    qint64 employeeId = 0;
    // The first of the caller's names (ErpSupervisorRules::names) that is not blank, trimmed;
    // blank when the answer names no one.
    QString name;

    friend bool operator==(const ErpSupervisor&, const ErpSupervisor&) = default;
};

// Why the ERP's check confirmed no supervisor. Each feature turns it into its own refusal.
enum class ErpSupervisorRefusal {
    blankCode,        // nothing before the first ",": the ERP was not asked
    denied,           // the answer says no: its "success" is the JSON false
    refused,          // the answer does not confirm the code otherwise
    unnamed,          // the answer confirms the code but names no employee, and the caller needs one
    unreadableAnswer, // the answer is no JSON object
};

class ErpSupervisorRefusedException final : public std::runtime_error {
public:
    ErpSupervisorRefusedException(ErpSupervisorRefusal reason, QString message, QString answer,
                                  std::optional<int> statusCode);

    ErpSupervisorRefusal reason() const noexcept { return reason_; }
    // What the ERP said, in the words the caller's rules take (ErpSupervisorRules::said); empty
    // when it said nothing.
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

// A name the answer's "employee" may give.
enum class ErpSupervisorName {
    fullName,        // "fullName"
    displayName,     // "displayName"
    firstAndSurname, // "firstName", a blank and "surname", trimmed
    loginName,       // "loginName"
};

// What confirms a code.
enum class ErpSupervisorConfirmation {
    success,         // "success" read as true by the reading's boolean rule
    successOrStatus, // the transfers' shape: a "status" of "error" or a "success" of the JSON false
                     // refuses; otherwise a "status" of "ok" (any case) or a true "success" confirms
};

// How one caller reads the check's answer. Each caller takes its set by name; the request and the
// reader are the same for all.
struct ErpSupervisorRules {
    ErpAnswerReading reading;          // keys, flags, numbers and texts of the answer
    bool exactKeys = false;            // "success" and "employee" only by their exact keys
    ErpSupervisorConfirmation confirmation = ErpSupervisorConfirmation::success;
    QList<ErpSupervisorName> names;    // where the authoriser's name is looked for, in order
    ErpSaid said = ErpSaid::firstOfMessageDetailTitle; // the words a refusal carries

    // Returns: exact "success" and "employee"; true or a whole 1 ("true" is no); the name from
    // "fullName", "displayName", "loginName"; every word of the answer.
    static ErpSupervisorRules returns();
    // Lay-bys: keys without case; only the JSON true; the name from "fullName", else the first name
    // and surname; "message", else "detail".
    static ErpSupervisorRules laybys();
    // Payments on account: exact keys; only the JSON true; the first of "message", "detail", "title".
    static ErpSupervisorRules debtorPayments();
    // Online reprints: keys without case; only the JSON true.
    static ErpSupervisorRules reprints();
    // Transfers: keys without "_" and case; the transfers' shape; "message".
    static ErpSupervisorRules transfers();

    friend bool operator==(const ErpSupervisorRules&, const ErpSupervisorRules&) = default;
};

// The ERP's supervisor check, which the online actions ask instead of the operational database:
// one POST of "authCode", the code and the POS function number joined by ",". Its answer is read
// here and nowhere else, by the rules of the caller that asks. A transport failure or an answer outside 2xx
// passes on as HttpFailure, which each caller translates as it does for its other requests.
// Supervisor codes are credentials: they are never logged.
class ErpSupervisorAuthoriser {
public:
    static const QString path;

    explicit ErpSupervisorAuthoriser(HttpClient& client) : client_(client) {}

    // Whether `code` authorises `posFunction`: answers the code as sent, or fails with
    // ErpSupervisorRefusedException.
    QCoro::Task<QString> confirm(QString code, int posFunction, ErpSupervisorRules rules,
                                 std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt) const;
    // The same check for a caller that records who authorised: an answer that names no employee
    // is refused as `unnamed`.
    QCoro::Task<ErpSupervisor> identify(QString code, int posFunction, ErpSupervisorRules rules) const;

    // The code as the ERP takes it: the text before the first ",", blanks around it dropped.
    static QString codeOf(const QString& typed);

    // What a caller wants of the check: the code confirmed, or also who authorised.
    enum class Wanted { confirmation, identity };

    // The one reading of the check's answer, by the caller's rules: the supervisor it confirms, or
    // ErpSupervisorRefusedException; an identity also needs the "employee" object. An empty body
    // reads as an empty object. Texts are trimmed; the code is the caller's to fill in.
    static ErpSupervisor readAnswer(const HttpResponse& response, const ErpSupervisorRules& rules, Wanted wanted);

private:
    QCoro::Task<ErpSupervisor> check(QString code, int posFunction, ErpSupervisorRules rules, Wanted wanted,
                                     std::optional<std::chrono::milliseconds> receiveTimeout) const;

    HttpClient& client_;
};

} // namespace valtora
