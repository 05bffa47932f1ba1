#pragma once

// Card money a money page holds: an operation of the card terminal for a command the ERP has not
// recorded, as the money journal keeps it. The customer already holds the money (a refund) or has
// already paid it (a charge) once the terminal approved it, and an operation whose answer was lost
// may have moved money too, so it is shown, and holds the section, until the command is recorded
// or a supervisor releases it.

#include "core/support/decimal.h"
#include "money/domain/money_command.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// Which money section's command carries the card money.
enum class PendingCardCommandKind { normalReturn, debtorPayment, laybyInstalment, laybyRefund };

// "normalReturn" and so on; fromText answers none for anything else.
QString toText(PendingCardCommandKind kind);
std::optional<PendingCardCommandKind> pendingCardCommandKindFromText(const QString& text);
// The journal's kind of command of the section, and back (none for the other sections).
MoneyCommandKind moneyCommandKindOf(PendingCardCommandKind kind);
std::optional<PendingCardCommandKind> pendingCardCommandKindOf(MoneyCommandKind kind);

// One card operation held for a command.
struct PendingCardEvidence {
    PendingCardCommandKind kind = PendingCardCommandKind::normalReturn;
    // The command's transaction UUID: the key the ERP and the journal both know the command by.
    QString commandUuid;
    // The card terminal's own transaction id for this operation (never reused for anything else).
    QString terminalTransactionId;
    // Positive; a refund and a charge are told apart by the kind.
    Decimal amount;
    // What the cashier and the supervisor recognise the command by: a return invoice number, a
    // lay-by number, a debtor's name; may be empty.
    QString reference;
    // The terminal's shift and row, so that only the till that took the money offers it again.
    QString shiftNo;
    qint64 terminalId = 0;
    QDateTime approvedAt;
    // The terminal's answer as it came (approval code, masked card, receipt text); never holds a
    // full card number.
    QString terminalAnswer;
    // The terminal's answer was lost and the terminal could not yet say whether it took the money:
    // the status query, or a supervisor checking the terminal's own journal, settles it.
    bool unsettled = false;
    // The reversal that gives an approved charge back, when its answer was lost and the terminal
    // could not yet say whether it refunded the card: the charge is held and `unsettled`, and the
    // supervisor's word settles this operation rather than the charge.
    QString unsettledReversalId;
    // A journal row that cannot be read: money to check by hand, never released from here.
    bool unreadable = false;
    // Where the journal has the command: none when unknown. While the ERP may hold the command
    // (sent, answer unknown, accepted) its card money is never released.
    std::optional<MoneyCommandState> commandState;

    // A supervisor may release it: readable, and its command refused by the ERP, never sent, or
    // already being released.
    bool releasable() const;
    // An approved card charge held for a command the ERP recorded: the command does not carry it
    // (another tender took its place), so it is given back and the command stays the ERP's.
    bool notCarriedByRecordedCommand() const;

    friend bool operator==(const PendingCardEvidence&, const PendingCardEvidence&) = default;
};

} // namespace valtora
