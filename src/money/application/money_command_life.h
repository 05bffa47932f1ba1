#pragma once

// The life of a money command after it left its page, the same for every money page: taken up
// from the journal at a start, handed in again with only the card charges that still stand, its
// release carried on, and a supervisor's word or release on the card money it holds. Each page
// gives only what is its own: how it reads its command back, how it hands it in, what it prints.
// A step that awaits stops where the page went meanwhile (false or none), as the page's own code
// would.

#include "money/application/held_card_charge.h"
#include "money/domain/local_payment.h"
#include "money/domain/money_journal.h"
#include "money/domain/pending_card_evidence.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace valtora {

class CardOperationRunner;
class SupervisorCheck;

// The money journal's open commands and card operations of the page's till; none when it cannot
// be read (logged as `failureLog`) or the page went meanwhile.
QCoro::Task<std::optional<MoneyJournalContents>> readMoneyPageJournal(QPointer<QObject> page, MoneyJournal& journal,
                                                                      qint64 terminalId, const char* failureLog);

// Keeps `command` whole in the journal before anything of it leaves the till: written as it is,
// or, where the tender dialog already wrote it with its card charges only, given its payload. A
// failure passes on, and the caller sends nothing.
QCoro::Task<> keepMoneyCommand(MoneyJournal& journal, MoneyCommand command);

// The card money the journal holds for the page's `kinds` (see heldUncarriedCardMoney); money to
// check when the journal cannot be read (logged as `failureLog`), never an empty journal that would
// free the section and sign-out.
QCoro::Task<QList<PendingCardEvidence>> readHeldCardMoney(MoneyJournal& journal, qint64 terminalId,
                                                          QList<PendingCardCommandKind> kinds, QString commandUuid,
                                                          CarriedByRecorded carries, const char* failureLog);

// A command a till stopped before its payload was kept, with no card money moved (nothing charged
// or refunded yet, or every attempt declined): nothing left the till and nothing is held, so it
// ends (an approved or unknown card operation is held money for a supervisor instead).
bool stoppedWithoutCardMoney(const MoneyCommand& open, const QList<CardOperation>& operations);

// `tenders` less each approved card tender whose charge no longer stands in the journal (given back
// by a release that did not finish, say): a command is never handed in with card money the
// customer has back.
QList<LocalSalePayment> standingTenders(const MoneyJournalContents& contents, QList<LocalSalePayment> tenders);

// Where an open command the page reads whole stands after a start, as far as the ERP goes.
enum class OpenCommandCourse {
    unsent,  // it never left the till: handed in as it was
    refused, // the ERP refused it: sent again, or its card money released by a supervisor
    unknown, // sent, and the ERP's answer is not known (or not yet written down): asked again under
             // its key, or read back where the ERP knows no key
};

// What a page gives the take-up of its open commands.
struct OpenCommandPage {
    QList<MoneyCommandKind> kinds;
    // Whether the page reads the command's payload whole: the tender dialog writes a command's card
    // charges before the command itself is kept.
    std::function<bool(const MoneyCommand&)> readsPayload;
    // The ERP holds the command (an earlier run marked it recorded): it ends unless card money it
    // does not carry is held.
    std::function<QCoro::Task<>(QString commandKey)> endRecorded;
    // Takes up a command the page reads whole, on its course; false stops the take-up there (a
    // page that holds one command at a time).
    std::function<QCoro::Task<bool>(MoneyCommand open, OpenCommandCourse course)> takeUp;
};

// Takes up the page's open commands of `terminalId` in `contents`, oldest first: a release under
// way is left to be carried on (it is never handed in again), a recorded command ends through
// `endRecorded`, a command whose payload the page cannot read ends where the till stopped before
// any card money moved and is otherwise held money for a supervisor, and every other goes to the
// page on its course. False once the page went.
QCoro::Task<bool> takeUpOpenCommands(QPointer<QObject> page, MoneyJournal& journal, qint64 terminalId,
                                     MoneyJournalContents contents, OpenCommandPage how);

// How the ERP answered a command that was sent, as its page reads what the sending threw.
enum class HandInAnswer {
    refused, // refused by the ERP: sent again, or released
    notSent, // nothing left the till (the ERP out of reach, the terminal not ready, the command not
             // valid): it stands as it stood before, a command the ERP may hold included
    unknown, // the answer was lost: asked again under the command's key, or read back
};

// The journal could not show the command as sent, or its release is under way: nothing was sent.
class MoneyCommandUnsentException final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shows the command as `sentState` (see noteSending) and answers the state it stood in before; none
// for a command the journal does not hold open. Throws MoneyCommandUnsentException when the journal
// cannot be read or written, and for a command whose release is under way: it never goes again.
QCoro::Task<std::optional<MoneyCommandState>> markSending(MoneyJournal& journal, QString commandKey,
                                                          MoneyCommandState sentState);

// The journal's state of a command the ERP answered so, `before` being where it stood before it was
// sent; none where nothing is to be written.
std::optional<MoneyCommandState> stateAfter(HandInAnswer answer, std::optional<MoneyCommandState> before);

// Hands the command `commandKey` in through `send`: the journal shows it as `sentState` first (sent
// where the ERP knows the command by its key, outcomeUnknown where a lost answer can only be read
// back), and nothing goes while it cannot (MoneyCommandUnsentException). Then the journal is
// brought to where the ERP's answer leaves the command, whatever became of the page meanwhile:
// accepted (the page records it and ends it), refused, outcome unknown, or, where nothing left the
// till, back where it stood before; what `send` threw then passes on. `answerOf` reads what `send`
// threw (called inside the handler that caught it). An empty key is a command that is not in the
// journal: it is only sent. `send` runs once the journal is written, whatever became of the page by
// then: it borrows only what outlives the page (the workflow), never the page itself.
template <typename Result>
QCoro::Task<Result> sendMoneyCommand(MoneyJournal& journal, QString commandKey, MoneyCommandState sentState,
                                     std::function<QCoro::Task<Result>()> send, std::function<HandInAnswer()> answerOf)
{
    std::optional<MoneyCommandState> before;
    if (!commandKey.isEmpty()) before = co_await markSending(journal, commandKey, sentState);
    std::optional<Result> accepted;
    std::exception_ptr failure;
    std::optional<MoneyCommandState> answered = MoneyCommandState::accepted;
    try {
        accepted = co_await send();
    } catch (...) {
        failure = std::current_exception();
        answered = stateAfter(answerOf(), before);
    }
    if (!commandKey.isEmpty() && answered) co_await noteMoneyCommand(journal, commandKey, *answered);
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*accepted);
}

// Whether a supervisor may release the command as the journal holds it now (see releasableIn):
// false where the ERP may hold it, or the journal cannot say.
QCoro::Task<bool> releasableNow(MoneyJournal& journal, QString commandKey);

// What became of a command the ERP was asked about again by reading back what it holds (where it
// knows the command by no key).
enum class ReadBackEnd {
    recorded,    // booked: the ERP's now (it ends unless card money it does not carry is held)
    handInAgain, // not booked, and to be handed in again as it was
    ended,       // not booked, and nothing of it is held: it ends
    held,        // not booked, and card money of it waits for a supervisor
};

// Brings the command `commandKey` of `terminalId` where the read-back leaves it: `booked`, it ends
// through `endRecorded`; not booked where card money moved for it or the page sends it again
// (`handInAgain`), it stays as it is, sent, to go again: card money that moved is never given back
// while the ERP may still take it, and a restart before it goes reads it back again; otherwise the
// ERP refused it in effect, and it ends where none of its card money is held. A journal write that
// fails is logged and leaves the command holding its section.
QCoro::Task<ReadBackEnd> endReadBack(MoneyJournal& journal, qint64 terminalId, QString commandKey, bool booked,
                                     bool handInAgain, std::function<QCoro::Task<>(QString)> endRecorded);

// A supervisor's code that does not grant a step on held money.
struct HeldMoneyCodeRefused {};

// How a supervisor's step on held money failed: called inside the catch handler that caught it.
enum class HeldMoneyFailure { codeRefused, chargeRefundRefused, other };
HeldMoneyFailure caughtHeldMoneyFailure();

// What a page's steps on held card money borrow, and what tells its own apart; the collaborators
// outlive the page.
struct HeldMoneyDesk {
    SupervisorCheck& supervisors;
    MoneyJournal& journal;
    CardOperationRunner& cardOperations;
    int posFunction = 0;         // the function a supervisor's code must grant (see PosFunction)
    std::optional<QString> host; // the card terminal's
    const char* section = "";    // the page's operations as the log names them
    std::function<QDateTime()> utcNow;
    qint64 terminalId = 0; // the till's row: only its own commands are carried on
    QString cashier;       // the signed-in employee's name, as a slip of money paid out names them
};

// The login name of the supervisor whose code grants the desk's function; HeldMoneyCodeRefused
// for a code that grants nothing.
QCoro::Task<QString> authoriseHeldMoneyStep(HeldMoneyDesk desk, QString supervisorCode);

// A supervisor's word on `held` (see settleHeldOperationBySupervisor), whether the terminal approved
// it. An approved charge that its command does not carry (the ERP recorded the command, or
// `uncarried`: the page's pending command has another tender in its place) is given back at once.
// A declined one of a command the page does not carry on (`carriedOn`) and the ERP never recorded
// lets the command go when nothing else of it is held. Answers whether a charge was given back,
// none once the page went; throws HeldMoneyCodeRefused, HeldChargeRefundRefused or what the
// journal threw. A command the ERP recorded then ends through `endRecorded` unless card money it
// does not carry is still held.
QCoro::Task<std::optional<bool>> settleHeldByWord(QPointer<QObject> page, HeldMoneyDesk desk, PendingCardEvidence held,
                                                  QString supervisorCode, bool approved, bool carriedOn, bool uncarried,
                                                  std::function<QCoro::Task<>(QString)> endRecorded);

// What a supervisor's release of a page's held money came to.
struct HeldMoneyRelease {
    QString supervisor;
    // The charges given back (the card terminal's ids) and the commands the settled money belonged to.
    QStringList reversed;
    ReleasedCommands commands;
};

// What a page gives a supervisor's release of its held money.
struct HeldMoneyReleasePage {
    // Why the commands go, in the journal's words.
    QString reason;
    // When, in UTC.
    QDateTime at;
    // Takes each settled operation on the page's own terms (a refund paid out gets its slip); false
    // stops the release.
    std::function<QCoro::Task<bool>(PendingCardEvidence settled, HeldChargeSettlement came, QString supervisor)>
        settled;
    // Tells the page what is still held after each operation.
    std::function<void()> shown;
    // Ends a command the ERP recorded once the charges it does not carry are given back.
    std::function<QCoro::Task<>(QString commandKey)> endRecorded;
    // Commands released with the held money although none of it is theirs (the page's refused
    // command whose card money was all declined, say).
    QStringList alsoReleased;
};

// A supervisor's release of the page's held money `held` (kept on the page, emptied as each
// operation is settled), once the code grants the desk's function: one operation at a time, in the
// order held, each settled through settleHeldCharge under its own id kept in the journal, so that a
// charge given back is never given back again, not even after a restart. The release is written to
// each command to be released before its first operation is settled: from then on the command is
// releasing, and a till stopped half-way carries the release on at its next start instead of
// handing the command in again. A command the ERP recorded is not released: with the charges it did
// not carry given back, it ends as the ERP's. The others are then released with what was given
// back. Throws HeldMoneyCodeRefused, HeldChargeRefundRefused or what the journal threw; none once
// the page went.
QCoro::Task<std::optional<HeldMoneyRelease>> releaseHeldMoney(QPointer<QObject> page, HeldMoneyDesk desk,
                                                              QString supervisorCode, QList<PendingCardEvidence>& held,
                                                              HeldMoneyReleasePage how);

// Carries on each release of the page's `kinds` that a till stopped half-way, or whose last write
// failed (see carryOnRelease): the supervisor who began it already gave their word, so no code is
// asked again. `paidOut` takes each refund recorded as paid out on the way, for its slip. A release
// that cannot go on (the card terminal cannot say, the journal fails) is logged and stays
// releasing: it holds the till, and its money is shown for a supervisor's release or word. False
// once the page went.
QCoro::Task<bool> carryOnReleases(QPointer<QObject> page, HeldMoneyDesk desk, QList<MoneyCommandKind> kinds,
                                  std::function<QCoro::Task<>(MoneyCommand, CardOperation)> paidOut);

// Lets each of `commandUuids` go in the journal under `release`; one the journal holds final is
// left as it is. False once the page went.
QCoro::Task<bool> releaseInJournal(QPointer<QObject> page, MoneyJournal& journal, QStringList commandUuids,
                                   MoneyCommandRelease release);

} // namespace valtora
