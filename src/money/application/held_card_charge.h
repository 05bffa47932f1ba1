#pragma once

// The card money the money pages hold, read from the money journal, and how a supervisor's release
// settles it before the command is let go: a charge is given back on the card terminal through
// the journal (once, under its own durable id; a lost answer settled by the status query), an
// operation whose answer was lost is asked about again, and a refund already paid out is left to
// be recorded as such.

#include "money/domain/local_payment.h"
#include "money/domain/money_journal.h"
#include "money/domain/pending_card_evidence.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace valtora {

class CardOperationRunner;

// Every section's kind of command that holds card money.
const QList<PendingCardCommandKind>& everyCardMoneyKind();

// The card money the journal holds for commands of `kinds` (of the one command when
// `commandUuid` is given), oldest first: every approved charge or refund of an open command not
// given back, and every operation whose answer is not settled. Rows that cannot be read come
// with every kind, as money to check, after all the others.
QList<PendingCardEvidence> heldCardMoney(const MoneyJournalContents& contents, const QList<PendingCardCommandKind>& kinds,
                                         const QString& commandUuid = QString());

// Whether a command the ERP recorded carries the card operation of that id as one of its tenders,
// as the section reads it from the command the journal holds.
using CarriedByRecorded = std::function<bool(const MoneyCommand& recorded, const QString& terminalTransactionId)>;

// Whether one of the tenders is the card operation of that id, approved on the card terminal.
bool tendersCarry(const QList<LocalSalePayment>& tenders, const QString& terminalTransactionId);

// heldCardMoney, less what a command the ERP recorded carries: a charge whose answer was lost while
// the cashier took another tender in its place is still the customer's money, held until it is
// given back.
QList<PendingCardEvidence> heldUncarriedCardMoney(const MoneyJournalContents& contents,
                                                  const QList<PendingCardCommandKind>& kinds,
                                                  const QString& commandUuid, const CarriedByRecorded& carries);

// A command the ERP holds (`justRecorded`: brought to recorded first; otherwise an earlier run
// marked it so) ends unless card money it does not carry is still held. Answers that money, empty
// when the command ended (money to check when the journal cannot be read), or none when the journal
// does not show the command recorded (its write failed): it stays as it stood, and the next start
// asks the ERP again.
QCoro::Task<std::optional<QList<PendingCardEvidence>>> endRecordedCommand(MoneyJournal& journal, qint64 terminalId,
                                                                          QString commandUuid, bool justRecorded,
                                                                          QList<PendingCardCommandKind> kinds,
                                                                          CarriedByRecorded carries);

// What a page holds when the journal cannot be read at all: one entry of money to check, never an
// empty journal that would free the section and sign-out.
PendingCardEvidence unreadableJournal();

// The card terminal did not give an approved card charge back, or could not say what became of
// an operation: the terminal has no host, did not approve, or its answer is still unknown.
struct HeldChargeRefundRefused {};

// What settling one held operation came to.
enum class HeldChargeSettlement {
    givenBack,  // an approved charge was refunded on the terminal (now or by an earlier attempt)
    neverTaken, // the terminal says the operation took no money
    paidOut,    // an approved refund: the money is with the customer and cannot be taken back
};

// Settles one held operation for a release; throws HeldChargeRefundRefused when it cannot. The
// runner and the journal must outlive the call.
QCoro::Task<HeldChargeSettlement> settleHeldCharge(CardOperationRunner& runner, MoneyJournal& journal,
                                                   std::optional<QString> host, PendingCardEvidence held);

// A supervisor's word on a held operation the card terminal could not account for, given after
// checking the terminal's own journal: whether the terminal approved it (for a charge whose
// reversal went unanswered, the reversal: whether the card was refunded). The terminal is asked
// once more first, and an answer it gives stands instead. Answers the operation as the
// journal now holds it; throws HeldChargeRefundRefused for one that cannot be read or is unknown.
// A declined operation took no money; an approved one is money the release rules then settle.
QCoro::Task<CardOperation> settleHeldOperationBySupervisor(CardOperationRunner& runner, MoneyJournal& journal,
                                                           std::optional<QString> host, PendingCardEvidence held,
                                                           bool approved);

// After a supervisor's word on a held operation: an approved charge that its command does not carry
// (`uncarried`: the ERP recorded the command without it, or the command to be sent has another
// tender in its place) is the customer's money and is given back at once. Answers whether it was;
// throws HeldChargeRefundRefused when the terminal did not give it back (it stays held as such).
QCoro::Task<bool> giveBackUncarriedCharge(CardOperationRunner& runner, MoneyJournal& journal,
                                          std::optional<QString> host, PendingCardEvidence held, CardOperation said,
                                          bool uncarried);

// The commands whose held money a release settled, each once: those the ERP recorded, which are
// not released (with the charges they do not carry given back, they end as the ERP's), and the
// others, which the release lets go.
struct ReleasedCommands {
    QStringList released;
    QStringList recorded;

    void add(const PendingCardEvidence& settled);
    // Only charges of recorded commands were given back: nothing was released.
    bool onlyGivenBack() const { return released.isEmpty() && !recorded.isEmpty(); }
};

// The first held operation the card terminal could not account for, which a supervisor's word
// settles; none when there is none.
std::optional<PendingCardEvidence> awaitingSupervisorWord(const QList<PendingCardEvidence>& held);

// After a supervisor's word that an operation was declined: the command took no money through it.
// When no card money of the command is held any more and the ERP never had the command (prepared,
// card operations) or refused it, nothing is left to settle: the command is released for the
// supervisor, nothing given back. Otherwise it is left as it is. Failures are logged, never passed
// on: the command then still holds its section.
QCoro::Task<> releaseWhenNothingIsHeld(MoneyJournal& journal, qint64 terminalId, QString commandUuid,
                                       QString supervisor, QDateTime at);

// Brings the journal's command to `state`. A command the journal does not hold open is left as it
// is; a failure is logged, never passed on: the journal's row still holds the section.
QCoro::Task<> noteMoneyCommand(MoneyJournal& journal, QString commandUuid, MoneyCommandState state);

// Brings the journal's command to `state` just before it is sent. A command the journal does not
// hold open is left as it is; any other failure passes on, and the caller sends nothing: a command
// the journal cannot show as sent would come back after a restart where it stood before (refused,
// say), and its money could be released although the ERP holds the command.
QCoro::Task<> noteSending(MoneyJournal& journal, QString commandUuid, MoneyCommandState state);

// Whether no other held operation belongs to the command.
bool lastChargeOfCommand(const QList<PendingCardEvidence>& remaining, const QString& commandUuid);

} // namespace valtora
