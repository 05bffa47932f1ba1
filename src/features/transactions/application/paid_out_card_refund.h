#pragma once

// A card refund the terminal paid out for a command that a supervisor released (the ERP refused
// it): the money is with the customer and cannot be taken back, so the release records it in the
// money journal and prints its slip ("CARD REFUND PAID OUT") for the shift's cash-up, naming the
// invoice or lay-by, the amount, the card terminal's whole transaction id, the command, the
// supervisor and the reason. Reprints prints the same slip again from the journal.

#include "features/reprints/domain/paid_out_card_refund_slip.h"
#include "features/reprints/domain/reprints.h"
#include "money/domain/pending_card_evidence.h"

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
    // Why the supervisor released the command.
    QString reason;
    QString shiftNo;
    qint64 terminalNo = 0;
    QString branchName;
    QString cashier;
    // Local time.
    QDateTime at;
};

// The slip's content: a lay-by refund names its lay-by, anything else its invoice.
PaidOutCardRefundSlip paidOutCardRefundSlipOf(const PaidOutCardRefund& paidOut);
// The print job of the first print of the slip.
ReprintJob paidOutCardRefundSlip(const PaidOutCardRefund& paidOut);

// Records the refund as paid out in the journal (throws what the journal throws: nothing is then
// released) and prints its slip on `printerName`; answers false when the slip did not print (it
// can be printed again from Reprints). The journal and the printer must outlive the call.
QCoro::Task<bool> recordPaidOutCardRefund(MoneyJournal& journal, ReprintSlipPrinter& printer, PaidOutCardRefund paidOut,
                                          ReprintLabels labels, std::optional<QString> printerName);

// Prints the slip of a refund already recorded as paid out; false when it did not print.
QCoro::Task<bool> printPaidOutCardRefund(ReprintSlipPrinter& printer, PaidOutCardRefund paidOut, ReprintLabels labels,
                                         std::optional<QString> printerName);

} // namespace valtora
