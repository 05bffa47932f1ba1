#pragma once

// A money command of the till as the journal keeps it: written before anything of it leaves the
// till, and carried from state to state until it is done or a supervisor released it, so that a
// lost answer, a refusal or a restart never loses or doubles its money.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// Which money section the command belongs to.
enum class MoneyCommandKind {
    sale,            // the sale screen's card tenders
    normalReturn,    // a return of a cash sale
    debtorReturn,    // a return against a debtor's invoice
    debtorPayment,   // a payment on account
    laybyInstalment, // a lay-by payment
    laybyRefund,     // a lay-by refund or expiry
};

// prepared -> cardOperations -> sent -> outcomeUnknown | refused | accepted -> recorded ->
// refreshed -> done; or releasing -> released by a supervisor. done and released are final. A
// releasing command is on its way out: the supervisor's release is written before the first card
// charge is given back, so that a till stopped half-way goes on releasing after its restart and
// never hands the command in again with charges already given back.
enum class MoneyCommandState {
    prepared,
    cardOperations,
    sent,
    outcomeUnknown,
    refused,
    accepted,
    recorded,
    refreshed,
    done,
    releasing,
    released,
};

// "normalReturn", "outcomeUnknown" and so on, as stored; fromText answers none for anything else.
QString toText(MoneyCommandKind kind);
QString toText(MoneyCommandState state);
std::optional<MoneyCommandKind> moneyCommandKindFromText(const QString& text);
std::optional<MoneyCommandState> moneyCommandStateFromText(const QString& text);

// Whether the command still holds its section: anything but done and released.
bool isOpen(MoneyCommandState state);
// Whether the command never left the till in that state: prepared, or with card operations only.
bool neverSent(MoneyCommandState state);
// Whether a supervisor's release may let a command in that state go: the ERP refused it, it never
// left the till, or its release is under way. In any other state the ERP may hold it.
bool releasableIn(MoneyCommandState state);

// A supervisor's release of a command whose ERP answer is a refusal (or that moved no card money).
struct MoneyCommandRelease {
    QString supervisor; // the supervisor's name or login, never their code
    QDateTime at;
    QString reason;
    // What was reversed on the card terminal before the release, in words for the shift's cash-up.
    QString reversed;

    friend bool operator==(const MoneyCommandRelease&, const MoneyCommandRelease&) = default;
};

struct MoneyCommand {
    MoneyCommandKind kind = MoneyCommandKind::normalReturn;
    // The command's transaction UUID, or the key the ERP knows it by.
    QString key;
    // The terminal's row and shift, so that only the till that holds the money offers it again.
    qint64 terminalId = 0;
    QString shiftNo;
    // What the cashier and the supervisor recognise it by: an invoice number, a lay-by number, a
    // debtor's name; may be empty.
    QString reference;
    // What the command asks for (lines, amounts, customer, lay-by, tenders) as a JSON object.
    QString payloadJson;
    MoneyCommandState state = MoneyCommandState::prepared;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<MoneyCommandRelease> release;

    friend bool operator==(const MoneyCommand&, const MoneyCommand&) = default;
};

} // namespace valtora
