#pragma once

// A card refund the terminal paid out for a command that a supervisor released (the ERP refused
// it): the money is with the customer and cannot be taken back, so the release records it in the
// money journal and prints a slip for the shift's cash-up, naming the amount, the card terminal's
// transaction, the command and the supervisor. It is printed as a payout slip of the shift.

#include "features/reprints/domain/reprints.h"
#include "features/transactions/domain/pending_card_evidence.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace valtora {

class MoneyJournal;

struct PaidOutCardRefund {
    PendingCardEvidence refund;
    QString supervisor;
    QString shiftNo;
    qint64 terminalNo = 0;
    QString cashier;
    // Local time.
    QDateTime at;
};

// The slip: a payout of the refund's amount, numbered by the terminal's transaction id, its
// reference the command and its payee the supervisor who released it.
ReprintJob paidOutCardRefundSlip(const PaidOutCardRefund& paidOut);

// Records the refund as paid out in the journal (throws what the journal throws: nothing is then
// released) and prints its slip on `printerName`; answers false when the slip did not print. The
// journal and the printer must outlive the call.
QCoro::Task<bool> recordPaidOutCardRefund(MoneyJournal& journal, ReprintSlipPrinter& printer, PaidOutCardRefund paidOut,
                                          ReprintLabels labels, std::optional<QString> printerName);

} // namespace valtora
