#pragma once

// Card money the terminal approved for a command the ERP has not recorded yet. The customer already
// holds the money (a refund) or has already paid it (a charge) once the card terminal says
// "approved", so the approval must outlive a refusal, a change of section and a restart: it is kept
// in the encrypted recovery database until the command that carries it is recorded, or until a
// supervisor releases the command after the charges were refunded.

#include "core/support/decimal.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

// Which money section's command carries the card money.
enum class PendingCardCommandKind { normalReturn, debtorPayment, laybyInstalment, laybyRefund };

// "normalReturn" and so on, as stored; fromText answers none for anything else.
QString toText(PendingCardCommandKind kind);
std::optional<PendingCardCommandKind> pendingCardCommandKindFromText(const QString& text);

// One approval of the card terminal.
struct PendingCardEvidence {
    PendingCardCommandKind kind = PendingCardCommandKind::normalReturn;
    // The command's transaction UUID: the key the ERP and the store both know the command by.
    QString commandUuid;
    // The card terminal's own transaction id for this approval (never reused for another purchase).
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
    // The terminal's answer as it came (approval code, masked card, receipt text), kept for the
    // retry that sends the same evidence again; never holds a full card number.
    QString terminalAnswer;

    friend bool operator==(const PendingCardEvidence&, const PendingCardEvidence&) = default;
};

class PendingCardEvidenceStore {
public:
    virtual ~PendingCardEvidenceStore() = default;

    // Keeps an approval; keeping the same (commandUuid, terminalTransactionId) again replaces it.
    // Completes only once the approval is durable.
    virtual QCoro::Task<> keep(PendingCardEvidence evidence) = 0;
    // Every approval still pending for that terminal, oldest first.
    virtual QCoro::Task<QList<PendingCardEvidence>> pending(qint64 terminalId) = 0;
    // Forgets every approval of the command: it was recorded, or a supervisor released it.
    virtual QCoro::Task<> release(QString commandUuid) = 0;
};

} // namespace valtora
