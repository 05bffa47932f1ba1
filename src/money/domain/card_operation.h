#pragma once

// One purchase, refund or reversal sent to the card terminal, as the journal keeps it: written
// with its own terminal transaction id before it is sent, so that a lost answer is settled by
// asking the terminal about that same id and the id is never used for anything else.

#include "core/support/decimal.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// A reversal is a refund that gives back an earlier approved purchase of the same command.
enum class CardOperationKind { purchase, refund, reversal };

// pending: written, its answer not yet known. unknown: its answer was lost and the terminal could
// not be asked yet. heldForSupervisor: the terminal could not say; a supervisor checks the
// terminal's own journal and says whether it was approved or declined.
enum class CardOperationState { pending, approved, declined, unknown, heldForSupervisor };

QString toText(CardOperationKind kind);
QString toText(CardOperationState state);
std::optional<CardOperationKind> cardOperationKindFromText(const QString& text);
std::optional<CardOperationState> cardOperationStateFromText(const QString& text);

// Whether the operation's money is settled either way.
inline bool isSettled(CardOperationState state)
{
    return state == CardOperationState::approved || state == CardOperationState::declined;
}

// Money a supervisor's release could not take back (an approved card refund of a command the ERP
// refused): recorded for the shift's cash-up, never forgotten.
struct CardMoneyPaidOut {
    QString supervisor;
    QDateTime at;
    // The employee signed in at the till when it was recorded, as its slip names them.
    QString cashier;

    friend bool operator==(const CardMoneyPaidOut&, const CardMoneyPaidOut&) = default;
};

struct CardOperation {
    // The card terminal's transaction id: the key, never reused.
    QString terminalTransactionId;
    // The command it belongs to.
    QString commandKey;
    CardOperationKind kind = CardOperationKind::purchase;
    // Above zero.
    Decimal amount;
    // For a reversal: the terminal transaction id of the purchase it gives back.
    std::optional<QString> reverses;
    CardOperationState state = CardOperationState::pending;
    // The terminal's answer as it came (approval code, masked card, receipt text); never a full
    // card number.
    QString terminalAnswer;
    qint64 terminalId = 0;
    QString shiftNo;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<CardMoneyPaidOut> paidOut;

    friend bool operator==(const CardOperation&, const CardOperation&) = default;
};

} // namespace valtora
