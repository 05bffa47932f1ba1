#pragma once

// A supervisor's release of a money command, carried on from where the journal shows it: the
// release is written (releasing) before the first card charge of the command is given back, so a
// till stopped half-way, or a release whose last write failed, picks it up at its next start and
// finishes it without a new supervisor's code, giving each charge back once. A releasing command is
// never handed in to the ERP again.

#include "money/domain/card_operation.h"
#include "money/domain/money_journal.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace valtora {

class CardOperationRunner;

// What carrying a release on came to.
struct ReleaseCarriedOn {
    // The command is released now (or was already).
    bool released = false;
    // The command's charges given back on the card terminal, by this call or an earlier attempt.
    QStringList givenBack;
    // Approved refunds recorded as paid out by this call: the money is with the customer; each
    // needs its slip for the shift's cash-up.
    QList<CardOperation> paidOut;
    // An operation the card terminal could not account for (its answer and the status query lost):
    // the release waits for it, or for a supervisor's word on it.
    std::optional<CardOperation> waiting;
};

// Carries the release of the releasing command `commandKey` of terminal `terminalId` on: each
// operation whose answer was lost is asked about by its own id, each approved charge not yet given
// back is reversed (once; a reversal whose answer was lost is asked about first), each approved
// refund is recorded as paid out (with `cashier`, the employee signed in at the till), and once nothing is left the command is released with what was
// given back. A command that is not releasing is answered as it stands, nothing done. A journal or
// terminal failure passes on; what was done stays done.
QCoro::Task<ReleaseCarriedOn> carryOnRelease(MoneyJournal& journal, CardOperationRunner& runner,
                                             std::optional<QString> host, qint64 terminalId, QString commandKey,
                                             QString cashier = {});

// The commands of `terminalId` whose release is under way, oldest first.
QList<MoneyCommand> releasingCommands(const MoneyJournalContents& contents);

// Whether the card charge of that id still stands: approved, and not given back by an approved
// reversal. A command is only ever handed in with the card tenders whose charge stands.
bool cardChargeStands(const MoneyJournalContents& contents, const QString& terminalTransactionId);

} // namespace valtora
